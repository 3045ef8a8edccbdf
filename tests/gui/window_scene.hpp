// A station window drawn in a headless harness the way the window shell draws it: the app's
// theme first, then the window's content, for an app built in a fresh working directory.
//
//     struct ReceptionScene : WindowScene<draw_reception_window> {
//         ReceptionScene() : WindowScene(ImVec2(320, 700)) {}
//     };
//     ReceptionScene s;
//     s.frame();
//     s.h.click(s.first_run("ATT")->rect.center(), s.draw());
//
// A window whose draw function takes more than the app derives from StationWindowScene and
// passes the rest in content().
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "gui/windows/theme.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"

namespace talvane::gui {

class StationWindowScene {
public:
    // `prepare` adjusts the fixture (its sound cards, its serial ports) before the app is built.
    explicit StationWindowScene(ImVec2 display,
                                const std::function<void(test::AppFixture&)>& prepare = {})
        : app(build(prepare)), h(display) {}
    virtual ~StationWindowScene() = default;
    StationWindowScene(const StationWindowScene&) = delete;
    StationWindowScene& operator=(const StationWindowScene&) = delete;

    test::AppFixture fx;
    StationApp app;
    ImGuiHarness h;

    // What one frame draws, for the harness's gestures.
    std::function<void()> draw() {
        return [this] {
            apply_theme(build_theme_style(app.selected_theme));
            content();
        };
    }
    void frame() { h.frame(draw()); }
    // Two frames: scroll areas and lists take their size from the frame before.
    void settle() { h.frames(2, draw()); }
    void click_at(ImVec2 at) { h.click(at, draw()); }

    // The drawn runs of exactly `text` in the last frame.
    std::size_t count(std::string_view text) const { return h.texts_equal(text).size(); }
    std::optional<DrawnText> first_run(std::string_view text) const {
        const auto runs = h.texts_equal(text);
        if (runs.empty()) {
            return std::nullopt;
        }
        return runs.front();
    }
    // The run drawn last, which lies on top: an open list is drawn after the window's texts.
    std::optional<DrawnText> last_run(std::string_view text) const {
        const auto runs = h.texts_equal(text);
        if (runs.empty()) {
            return std::nullopt;
        }
        return *std::max_element(runs.begin(), runs.end(),
                                 [](const auto& a, const auto& b) { return a.order < b.order; });
    }

protected:
    // The window's content, drawn after the theme in every frame.
    virtual void content() = 0;

private:
    StationApp build(const std::function<void(test::AppFixture&)>& prepare) {
        if (prepare) {
            prepare(fx);
        }
        return fx.build();
    }
};

// The scene of a window drawn from the app alone.
template <void (*Draw)(StationApp&)>
class WindowScene : public StationWindowScene {
public:
    using StationWindowScene::StationWindowScene;

protected:
    void content() override { Draw(app); }
};

} // namespace talvane::gui
