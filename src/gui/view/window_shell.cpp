/*
 * Shows one station window in its own native viewport through WindowHost and runs that window's
 * per-frame work. The request is built from the window's WindowInfo: windows that store no
 * geometry always open at their default inner size, and others take a pending stored placement
 * when there is one. Inside the frame callback, the theme and tip placement are applied first. The
 * observed position, size, focus and close request then go to observe_window, and any notice it
 * returns is printed. Next the content is drawn in a full-window panel, and the tuning input is
 * gathered before End. The window's tune hook runs after End, and finish_window closes the frame
 * with the same observation.
 */
#include "gui/view/window_shell.hpp"

#include <SDL2/SDL_scancode.h>
#include <cstdio>

#include "gui/platform/panel_background.hpp"
#include "gui/view/hover_tip_window.hpp"
#include "station/window_rules.hpp"

namespace talvane::gui {

namespace {

// An empty optional stays empty; otherwise the vector's x and y become the pair's first and
// second.
std::optional<std::pair<float, float>> pair_of(const std::optional<ImVec2>& v) {
    if (!v) {
        return std::nullopt;
    }
    return std::pair<float, float>{v->x, v->y};
}

// Only the four arrows and space map to tuning keys; any other scancode gives nullopt, and
// tuning_input drops that event.
std::optional<TuningKey> tuning_key(int scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LEFT:
        return TuningKey::Left;
    case SDL_SCANCODE_RIGHT:
        return TuningKey::Right;
    case SDL_SCANCODE_UP:
        return TuningKey::Up;
    case SDL_SCANCODE_DOWN:
        return TuningKey::Down;
    case SDL_SCANCODE_SPACE:
        return TuningKey::Space;
    default:
        return std::nullopt;
    }
}

// Copies the frame's wheel, hover and focus state. It keeps only the key events tuning_key
// recognises, in their order, with their pressed and repeat flags. widget_has_keyboard comes from
// ImGui's WantTextInput for the current context.
TuningInput tuning_input(const ViewportFrame& frame) {
    TuningInput input;
    input.wheel_y = frame.wheel_y;
    input.hovered = frame.hovered;
    input.focused = frame.focused;
    input.widget_has_keyboard = ImGui::GetIO().WantTextInput;
    for (const KeyEvent& e : frame.keys) {
        if (auto key = tuning_key(e.scancode)) {
            input.keys.push_back(TuningKeyEvent{*key, e.pressed, e.repeat});
        }
    }
    return input;
}

} // namespace

void show_window_viewport(WindowKind kind, WindowHost& host, const UiContextHandle& ui,
                          StationApp& app, const ThemeVisuals& visuals, bool main_closing) {
    const WindowInfo& info = window_info(kind);
    ViewportRequest request;
    request.id = viewport_id(kind);
    request.title = window_title(kind);
    if (info.min_size) {
        request.min_inner_size = ImVec2(info.min_size->first, info.min_size->second);
    }
    request.default_inner_size = ImVec2(info.default_geometry.width, info.default_geometry.height);
    // When geometry is stored but no placement is pending, the request leaves position and inner
    // size unset.
    if (!stores_geometry(kind)) {
        request.inner_size = ImVec2(info.default_geometry.width, info.default_geometry.height);
    } else if (auto placement = pending_placement(app, kind)) {
        request.position = ImVec2(placement->x, placement->y);
        request.inner_size = ImVec2(placement->width, placement->height);
    }

    host.show_viewport(request, [&](ViewportFrame& frame) {
        apply_theme(visuals);
        set_tip_placement(tip_placement_of(frame, false));
        // Built once per frame, so observe_window and finish_window both see the same values.
        const WindowObservation seen{pair_of(frame.outer_position), pair_of(frame.inner_size),
                                     frame.focused, frame.close_requested};
        if (auto notice = observe_window(app, kind, seen, main_closing)) {
            std::printf("%s\n", notice->c_str());
            std::fflush(stdout);
        }

        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
            paint_panel_background();
        // Begin's result only gates the content; the border is painted and End is called either
        // way, as ImGui requires after every Begin.
        const bool open = ImGui::Begin("##content", nullptr, flags);
        paint_panel_border(flags);
        if (open) {
            draw_window_content(kind, app, host, ui);
        }
        // Gathered while the content window is still open; the tune hook itself runs after End.
        const TuningInput input = tuning_input(frame);
        ImGui::End();

        // Only windows whose info sets a tune hook get tuning.
        if (info.tune != nullptr) {
            info.tune(app, *ui, input);
        }
        finish_window(app, kind, seen);
    });
}

} // namespace talvane::gui
