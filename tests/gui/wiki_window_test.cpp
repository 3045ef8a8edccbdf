/*
 * Tests the wiki window. Its reload button re-reads info.txt and replaces the shown text only when
 * the file reads as UTF-8, and it never writes or recreates the file. The page is drawn in
 * 13-point monospace, with an 11-point grey italic hint after the button. The scroll area grows
 * with the line count up to 350 points. WikiScene draws the window from app.wiki_text on every
 * frame, and press_reload clicks the button.
 */
#include "gui/windows/wiki_window.hpp"

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "station/wiki_text.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

constexpr const char* kHint =
    "(Modifiez le fichier \"info.txt\" de l'application pour éditer ce texte)";

// Building the app writes the default info.txt.
struct WikiScene : StationWindowScene {
    WikiScene() : StationWindowScene(ImVec2(560, 540)) {}

    void press_reload() {
        // A first frame lays out the button so its rect is known; the click then lands in the next
        // draw.
        frame();
        const auto button = h.texts_equal("Recharger info.txt");
        // A failed ASSERT here returns only from this helper, so the test keeps going but is
        // already marked failed.
        ASSERT_EQ(button.size(), 1u);
        h.click(button.front().rect.center(), draw());
    }
    fs::path info() const { return fx.dir.path() / kWikiFile; }

protected:
    // Reads app.wiki_text on every frame, so a test that sets the text directly sees it in the
    // next frame.
    void content() override { draw_wiki_window(app.wiki_text); }
};

struct ReloadCase {
    const char* name;
    bool remove;             // delete info.txt before the click
    const char* new_content; // else write this (nullptr: leave the file as it is)
    // Whether wiki_text should become new_content; when true, new_content must be non-null because
    // it is turned into a std::string.
    bool replaces;
};

class WikiReload : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(WikiReload, TakesOnlyAReadableUtf8FileAndNeverWritesIt) {
    const ReloadCase& c = GetParam();
    WikiScene s;
    const std::string shown_before = s.app.wiki_text;
    // Every case starts from the default text the app wrote at build, so "unchanged" has one known
    // value.
    ASSERT_EQ(shown_before, default_wiki_text());
    if (c.remove) {
        fs::remove(s.info());
    } else if (c.new_content != nullptr) {
        test::write_file(s.info(), c.new_content);
    }
    s.press_reload();

    EXPECT_EQ(s.app.wiki_text, c.replaces ? std::string(c.new_content) : shown_before);
    if (c.remove) {
        EXPECT_FALSE(fs::exists(s.info())) << "the reload never recreates the file";
    } else if (c.new_content != nullptr) {
        EXPECT_EQ(test::read_file(s.info()), c.new_content) << "left as the user saved it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WikiReload,
    ::testing::Values(ReloadCase{"Deleted", true, nullptr, false},
                      ReloadCase{"Latin1", false, "Fr\xE9quence \xE0 jour\n", false},
                      ReloadCase{"Changed", false, "Nouvelle page ⚙\nligne 2\n", true},
                      ReloadCase{"Emptied", false, "", true}),
    test::ByLabel());

TEST(WikiWindow, ShowsTheTextInMonospaceAndTheHintInGreyItalics) {
    WikiScene s;
    test::write_file(s.info(), "Page 📂 un\n");
    s.press_reload();
    s.frame();
    const auto page = s.h.texts_equal("Page 📂 un");
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page.front().font, font(FontFace::Mono, 13));
    EXPECT_EQ(page.front().color, ImGui::GetColorU32(ImGuiCol_Text));
    const auto hint = s.h.texts_equal(kHint);
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint.front().font, font(FontFace::Italic, 11));
    EXPECT_EQ(hint.front().color, palette::kHintGrey.u32());
    const auto button = s.h.texts_equal("Recharger info.txt");
    ASSERT_EQ(button.size(), 1u);
    EXPECT_LT(button.front().rect.max.x, hint.front().rect.min.x) << "the hint follows the button";
}

TEST(WikiWindow, TheScrollAreaGrowsWithTheTextUpTo350Points) {
    struct Case {
        int lines;
        bool capped;
    };
    // With a 13-point line, 20 lines need 260 points and stay under the cap, while 400 lines need
    // 5200 and are capped at 350.
    for (const Case c : {Case{3, false}, Case{20, false}, Case{400, true}}) {
        WikiScene s;
        std::string text;
        for (int i = 0; i < c.lines; ++i) {
            text += "ligne " + std::to_string(i) + "\n";
        }
        s.app.wiki_text = text;
        s.frame();
        const float top = ImGui::GetStyle().WindowPadding.y;
        const auto button = s.h.texts_equal("Recharger info.txt");
        ASSERT_EQ(button.size(), 1u) << c.lines;
        // The button's frame starts 10 points below the area; its label FramePadding.y lower.
        const float area_bottom =
            button.front().origin.y - ImGui::GetStyle().FramePadding.y - 10.0f;
        const float line = font(FontFace::Mono, 13)->FontSize;
        const float expected = c.capped ? 350.0f : std::ceil(line * static_cast<float>(c.lines));
        // The one-point tolerance absorbs the ceil and any sub-point rounding in layout.
        EXPECT_NEAR(area_bottom - top, expected, 1.0f) << c.lines;
        EXPECT_FALSE(s.h.texts_equal("ligne 0").empty()) << c.lines;
        if (c.capped) {
            // Lines scrolled below the capped area are clipped, so the harness records no text for
            // them.
            EXPECT_TRUE(s.h.texts_equal("ligne 399").empty()) << "scrolled out of sight";
        }
    }
}

} // namespace
} // namespace talvane::gui
