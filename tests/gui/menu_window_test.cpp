/*
 * Tests the menu window by drawing it in an ImGui harness and reading back the drawn text runs.
 * MenuScene finds a label's single run, clicks the centre of it, and looks for the theme's
 * check-mark colour in the box to the left. A table pairs each check-box label with a function
 * returning a reference to the app flag it drives, so one entry serves for reading, setting and
 * comparing every flag. Other tests check the headings' colour, font and order, the theme radio
 * buttons, and a table of local_file_url joins.
 */
#include "gui/windows/menu_window.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/platform/fonts.hpp"
#include "gui/windows/theme.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

struct MenuScene : WindowScene<draw_menu_window> {
    MenuScene() : WindowScene(ImVec2(360, 700)) {}

    // Returns a run only when exactly one drawn text equals the label; none or several give
    // nullopt, so a duplicated label makes click_label fail instead of hitting the wrong one.
    std::optional<DrawnText> run_of(std::string_view label) const {
        // The read-back names pictograms by their own code points.
        const auto runs = h.texts_equal(label);
        if (runs.size() != 1) {
            return std::nullopt;
        }
        return runs.front();
    }
    bool click_label(std::string_view label) {
        // A frame is drawn first so the run positions match the current state before the click
        // lands on the run's centre.
        frame();
        const auto run = run_of(label);
        if (!run) {
            return false;
        }
        h.click(run->rect.center(), draw());
        return true;
    }
    // Whether the check mark is drawn in the box left of a check box's label.
    bool checked(std::string_view label) const {
        const auto run = run_of(label);
        EXPECT_TRUE(run.has_value()) << label;
        if (!run) {
            return false;
        }
        // The searched area spans from box + 8 px left of the label to 1 px left of it, widened 6
        // px above and below; with the label at x = 100 and a frame height of 19, x runs from 73
        // to 99.
        const float box = ImGui::GetFrameHeight();
        const Rect area{ImVec2(run->rect.min.x - box - 8, run->rect.min.y - 6),
                        ImVec2(run->rect.min.x - 1, run->rect.max.y + 6)};
        // The mark colour is read from the current visuals, so the check follows whichever theme
        // is applied.
        const ImU32 mark =
            ImGui::ColorConvertFloat4ToU32(current_visuals().style.Colors[ImGuiCol_CheckMark]);
        return h.color_bounds(mark, area).has_value();
    }
};

// The accessor returns a reference so a test can both read the flag and set it directly.
struct FlagCase {
    const char* label;
    bool& (*flag)(StationApp&);
};

const FlagCase kFlags[] = {
    {"⚙ Configuration COM", [](StationApp& a) -> bool& { return a.windows.show_config_window; }},
    {"📕 Gérer les Mémoires SQL", [](StationApp& a) -> bool& { return a.windows.show_mem_window; }},
    {"🎚 Réglages Gains", [](StationApp& a) -> bool& { return a.windows.show_gains_window; }},
    {"📥 Import/Export CSV", [](StationApp& a) -> bool& { return a.windows.show_csv_window; }},
    {"ℹ Mini-Wiki / Info", [](StationApp& a) -> bool& { return a.windows.show_wiki_window; }},
    {"🎛 Double VFO & Modes", [](StationApp& a) -> bool& { return a.windows.show_vfo_window; }},
    {"📊 Réception & Métrologie", [](StationApp& a) -> bool& { return a.windows.show_mid_window; }},
    {"📋 Mémoires & Base EiBi", [](StationApp& a) -> bool& { return a.windows.show_right_window; }},
    {"📈 Spectre & Waterfall", [](StationApp& a) -> bool& { return a.scope.scope_show_window; }},
    {"🎙 Lanceur d'Appel", [](StationApp& a) -> bool& { return a.keyer.window_open; }},
    {"⏰ Horloge UTC / CET", [](StationApp& a) -> bool& { return a.windows.show_clock_window; }},
};

// Snapshot of all flags in table order, for comparing whole states at once.
std::vector<bool> all_flags(StationApp& app) {
    std::vector<bool> out;
    for (const FlagCase& f : kFlags) {
        out.push_back(f.flag(app));
    }
    return out;
}

TEST(MenuCheckBoxes, EachInvertsItsOwnFlagOnly) {
    MenuScene s;
    for (std::size_t i = 0; i < std::size(kFlags); ++i) {
        // Only entry i is inverted in the expectation, so a click that also changed another flag
        // fails the vector comparison; flags flipped in earlier iterations stay flipped.
        std::vector<bool> expected = all_flags(s.app);
        expected[i] = !expected[i];
        ASSERT_TRUE(s.click_label(kFlags[i].label)) << kFlags[i].label;
        EXPECT_EQ(all_flags(s.app), expected) << kFlags[i].label;
        // One more frame so the check box is redrawn with the new value before its mark is read.
        s.frame();
        EXPECT_EQ(s.checked(kFlags[i].label), expected[i]) << kFlags[i].label;
    }
}

TEST(MenuCheckBoxes, UncheckingTheMeteringWindowClearsItsFlag) {
    MenuScene s;
    s.app.windows.show_mid_window = true;
    s.frame();
    EXPECT_TRUE(s.checked("📊 Réception & Métrologie"));
    ASSERT_TRUE(s.click_label("📊 Réception & Métrologie"));
    EXPECT_FALSE(s.app.windows.show_mid_window);
}

TEST(MenuCheckBoxes, ShowTheFlagsAsTheyAreNowEvenWhenChangedElsewhere) {
    MenuScene s;
    for (const FlagCase& f : kFlags) {
        // Set through the returned references, outside any click, to check the menu reads the
        // flags afresh.
        f.flag(s.app) = true;
    }
    s.frame();
    for (const FlagCase& f : kFlags) {
        EXPECT_TRUE(s.checked(f.label)) << f.label;
    }
    // A window's own close button clears its flag between two menu frames.
    s.app.windows.show_clock_window = false;
    s.app.keyer.window_open = false;
    s.frame();
    for (const FlagCase& f : kFlags) {
        EXPECT_EQ(s.checked(f.label), f.flag(s.app)) << f.label;
    }
}

TEST(MenuSections, HeadingsAreBoldSkyBlueInTheirOrder) {
    MenuScene s;
    s.frame();
    const char* headings[] = {"⚙ Outils & Gestion", "💻 Bureau Flottant", "🎨 Style & Thème d'IHM",
                              "📖 Guides d'Utilisation"};
    // Starting at -1 lets the first heading pass at any y of 0 or more; each later one must lie
    // strictly lower.
    float previous = -1;
    for (const char* heading : headings) {
        const auto run = s.run_of(heading);
        ASSERT_TRUE(run.has_value()) << heading;
        EXPECT_EQ(run->color, palette::kSkyBlue.u32()) << heading;
        EXPECT_EQ(run->font, shared_fonts().get(FontFace::Bold, kBodyFontSize)) << heading;
        EXPECT_GT(run->rect.min.y, previous) << heading;
        previous = run->rect.min.y;
    }
    // The guide entries must all lie below the last heading.
    for (const char* guide :
         {"📖 Tutoriel Général", "🛠 Tutoriel Compilation", "🔌 Connexion com0com"}) {
        ASSERT_TRUE(s.run_of(guide).has_value()) << guide;
        EXPECT_GT(s.run_of(guide)->rect.min.y, previous) << guide;
    }
}

TEST(MenuTheme, RadioButtonsPickTheTheme) {
    MenuScene s;
    s.app.selected_theme = Theme::Dark;
    // Starts from Dark, comes back to Light after other picks, and ends on the starting theme, so
    // a click on a theme chosen earlier still sets it.
    const Theme order[] = {Theme::Light, Theme::Colorful, Theme::MediumDark, Theme::Light,
                           Theme::Dark};
    for (const Theme theme : order) {
        ASSERT_TRUE(s.click_label(theme_menu_label(theme))) << theme_menu_label(theme);
        EXPECT_EQ(s.app.selected_theme, theme) << theme_menu_label(theme);
    }
}

// --- guide addresses ----------------------------------------------------------------------

struct UrlCase {
    // Directory and file passed to local_file_url, and the exact address expected back.
    const char* directory;
    const char* file;
    const char* url;
};

// Named by the working directory.
std::string label_of(const UrlCase& c) {
    return test::spelled(c.directory);
}

class MenuGuideUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(MenuGuideUrl, JoinsTheWorkingDirectoryAsIs) {
    EXPECT_EQ(local_file_url(GetParam().directory, GetParam().file), GetParam().url);
}

// Each case's test name comes from label_of, that is, from its directory.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuGuideUrl,
    ::testing::Values(
        UrlCase{"/home/op/station", "Tutoriel géneral.html",
                "file:///home/op/station/Tutoriel géneral.html"},
        UrlCase{"/home/op/station/", "Tutoriel virtual com0com.html",
                "file:///home/op/station/Tutoriel virtual com0com.html"},
        UrlCase{"/", "Tutoriel compilation.html", "file:///Tutoriel compilation.html"},
        UrlCase{"C:\\Station", "Tutoriel géneral.html", "file:///C:/Station/Tutoriel géneral.html"},
        UrlCase{"/home/op/\xff\xfe", "a.html", "file:///home/op/\xEF\xBF\xBD\xEF\xBF\xBD/a.html"},
        UrlCase{"/srv/radio 100%", "a#b.html", "file:///srv/radio 100%/a#b.html"}),
    test::ByLabel());

} // namespace
} // namespace talvane::gui
