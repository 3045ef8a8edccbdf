// The fixed light-grey labels of the VFO, metering, gains and scope windows stand on the theme's
// panels: in the Light theme they take its label colour, elsewhere they keep their grey.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/scope/scope_window.hpp"
#include "gui/windows/gains_window.hpp"
#include "gui/windows/reception_window.hpp"
#include "gui/windows/theme.hpp"
#include "gui/windows/vfo_window.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;

// One label to find in one window's drawing, with the theme applied before it is drawn.
struct LabelCase {
    const char* name;
    void (*draw)(StationApp&);
    const char* label;
    Theme theme;
};
// The test name joins the case name and the theme's settings text, so each label has one name per
// theme.
std::string label_of(const LabelCase& c) {
    return c.name + std::string(theme_settings_text(c.theme));
}

// Each label under each theme.
std::vector<LabelCase> label_cases() {
    // The theme written here is replaced by the loop below for every entry.
    const LabelCase labels[] = {
        {"VfoHeading", draw_vfo_window, "ETAT DOUBLE VFO", Theme::Dark},
        {"SMeter", draw_reception_window, "Indicateur Signal (S-Meter / RX)", Theme::Dark},
        {"FirstGain", draw_gains_window, "Volume / AF Gain", Theme::Dark},
        {"LastGain", draw_gains_window, "Modulation Carte Son USB (TX)", Theme::Dark},
        {"Spectrum", draw_scope_body, "Spectre FFT en Temps Réel", Theme::Dark},
        {"Waterfall", draw_scope_body, "Historique Cascade (Waterfall) - Cliquer pour accorder",
         Theme::Dark},
    };
    std::vector<LabelCase> cases;
    for (const LabelCase& label : labels) {
        // Each label is paired with each theme in all_themes, giving six entries times the number
        // of themes.
        for (Theme theme : all_themes) {
            LabelCase c = label;
            c.theme = theme;
            cases.push_back(c);
        }
    }
    return cases;
}

class PanelLabelColour : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PanelLabelColour, IsTheLightThemesTextColourAndTheFixedGreyElsewhere) {
    const LabelCase& c = GetParam();
    test::AppFixture fx;
    StationApp app = fx.build();
    app.selected_theme = c.theme;
    ImGuiHarness h(ImVec2(500, 760));
    h.frame([&] {
        // The theme style is applied inside the frame, before the window draws, so the labels are
        // drawn with that theme's style.
        apply_theme(build_theme_style(app.selected_theme));
        c.draw(app);
    });
    const auto runs = h.texts_equal(c.label);
    // Exactly one run must match, so the colour read belongs to this label alone.
    ASSERT_EQ(runs.size(), 1u) << c.label;
    // The Light theme expects kLightLabel; every other theme expects kLabelGrey.
    EXPECT_EQ(runs.front().color,
              (c.theme == Theme::Light ? palette::kLightLabel : palette::kLabelGrey).u32());
}

INSTANTIATE_TEST_SUITE_P(Table, PanelLabelColour, ::testing::ValuesIn(label_cases()),
                         test::ByLabel());

} // namespace
} // namespace talvane::gui
