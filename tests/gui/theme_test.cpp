/*
 * Checks the theme builder against a table of role colours for each theme, and checks that those
 * roles land on their ImGui colour slots. Slots that no role sets must keep ImGui's stock dark
 * look, or its stock light look for the Light theme. Further tests pin the shared palette and the
 * Light text counterparts. Others cover channel clamping and colour packing, confirm that
 * apply_theme only touches the current ImGui context, and confirm through ImGuiHarness that a
 * theme change shows in the next drawn frame.
 */
#include "gui/windows/theme.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "imgui_harness.hpp"
#include "support/param_name.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;

// Shorthands used for the text colours in the theme table below.
constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);

// The look of each theme as the user sees it; nullopt text keeps ImGui's standard text.
struct ThemeCase {
    Theme theme;
    // Fills per role. frame_fill and frame_border are checked against the builder's noninteractive
    // fill and border.
    Color window, panel, frame_fill, frame_border;
    std::optional<Color> label_text;
    // Fill and text colour for each widget state, then the selection fill and its stroke.
    Color inactive, inactive_text, hovered, hovered_text;
    Color active, active_text, selection, selection_stroke;
};

// Each theme's settings text is its label, so the instantiated tests read e.g. ".../Light".
std::string label_of(const ThemeCase& c) {
    return std::string(theme_settings_text(c.theme));
}

// One row per theme in ThemeCase field order. Only Light gives its own label_text; the dark themes
// keep ImGui's text colour.
const ThemeCase kThemes[] = {
    {Theme::Dark, rgb(18, 18, 22), rgb(12, 12, 14), rgb(25, 25, 30), rgb(45, 45, 50), std::nullopt,
     rgb(45, 45, 50), rgb(220, 220, 220), rgb(55, 55, 60), kWhite, rgb(0, 230, 118), kBlack,
     rgb(0, 230, 118), kBlack},
    {Theme::MediumDark, rgb(38, 42, 47), rgb(30, 34, 38), rgb(48, 52, 58), rgb(68, 74, 82),
     std::nullopt, rgb(58, 64, 72), rgb(230, 230, 230), rgb(70, 78, 88), kWhite, rgb(200, 150, 20),
     kBlack, rgb(150, 120, 20), kBlack},
    {Theme::Colorful, rgb(15, 23, 33), rgb(10, 16, 24), rgb(20, 32, 44), rgb(32, 48, 64),
     std::nullopt, rgb(32, 48, 64), rgb(240, 240, 240), rgb(44, 68, 88), kWhite, rgb(255, 215, 0),
     kBlack, rgb(255, 215, 0), kBlack},
    {Theme::Light, rgb(244, 245, 247), rgb(255, 255, 255), rgb(233, 235, 238), rgb(200, 203, 208),
     rgb(30, 30, 35), rgb(220, 223, 228), rgb(30, 30, 35), rgb(205, 208, 215), kBlack,
     rgb(13, 71, 161), kWhite, rgb(13, 71, 161), kWhite},
};

// A fresh ImGuiStyle filled with ImGui's stock light or dark colours. It is the baseline for the
// slots that a theme must leave alone.
ImGuiStyle standard_style(bool light) {
    ImGuiStyle style;
    if (light) {
        ImGui::StyleColorsLight(&style);
    } else {
        ImGui::StyleColorsDark(&style);
    }
    return style;
}

// Packs a float colour into ImU32 so that comparisons are exact on 8-bit channels rather than on
// floats.
ImU32 slot(const ImGuiStyle& style, ImGuiCol col) {
    return ImGui::ColorConvertFloat4ToU32(style.Colors[col]);
}

class ThemeTable : public ::testing::TestWithParam<ThemeCase> {};

// The fixed border width of 1.5 and the rounding of 8 are the same for every theme. is_light must
// be true for Light only.
TEST_P(ThemeTable, RoleColoursFollowTheTable) {
    const ThemeCase& c = GetParam();
    const ThemeVisuals v = build_theme_style(c.theme);
    EXPECT_EQ(v.theme, c.theme);
    EXPECT_EQ(v.is_light, c.theme == Theme::Light);
    EXPECT_EQ(v.window_fill, c.window);
    EXPECT_EQ(v.panel_fill, c.panel);
    EXPECT_EQ(v.noninteractive_fill, c.frame_fill);
    EXPECT_EQ(v.noninteractive_border, c.frame_border);
    EXPECT_FLOAT_EQ(v.noninteractive_border_width, 1.5f);
    EXPECT_EQ(v.inactive_fill, c.inactive);
    EXPECT_EQ(v.inactive_text, c.inactive_text);
    EXPECT_EQ(v.hovered_fill, c.hovered);
    EXPECT_EQ(v.hovered_text, c.hovered_text);
    EXPECT_EQ(v.active_fill, c.active);
    EXPECT_EQ(v.active_text, c.active_text);
    EXPECT_EQ(v.selection_fill, c.selection);
    EXPECT_EQ(v.selection_stroke, c.selection_stroke);
    EXPECT_FLOAT_EQ(v.window_rounding, 8.0f);
}

TEST_P(ThemeTable, StyleCarriesTheRolesOnImGuiColours) {
    const ThemeCase& c = GetParam();
    const ImGuiStyle& s = build_theme_style(c.theme).style;
    // Each role colour with the slots it must fill. The panel colour fills ordinary and child
    // windows, while the window colour goes to popups.
    const struct {
        Color expected;
        std::vector<ImGuiCol> slots;
    } roles[] = {
        {c.window, {ImGuiCol_PopupBg}},
        {c.panel, {ImGuiCol_WindowBg, ImGuiCol_ChildBg}},
        {c.frame_border, {ImGuiCol_Border, ImGuiCol_Separator}},
        {c.inactive, {ImGuiCol_Button, ImGuiCol_FrameBg, ImGuiCol_Tab, ImGuiCol_TabUnfocused}},
        {c.hovered,
         {ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered, ImGuiCol_HeaderHovered,
          ImGuiCol_TabHovered}},
        {c.active,
         {ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive, ImGuiCol_CheckMark, ImGuiCol_SliderGrab,
          ImGuiCol_SliderGrabActive, ImGuiCol_HeaderActive, ImGuiCol_TabActive,
          ImGuiCol_TabUnfocusedActive}},
        {c.selection, {ImGuiCol_Header, ImGuiCol_TextSelectedBg, ImGuiCol_NavHighlight}},
    };
    for (const auto& role : roles) {
        for (ImGuiCol col : role.slots) {
            // The failure message names the ImGui slot, so a wrong mapping points at its slot
            // directly.
            EXPECT_EQ(slot(s, col), role.expected.u32()) << ImGui::GetStyleColorName(col);
        }
    }
    EXPECT_FLOAT_EQ(s.WindowRounding, 8.0f);
}

TEST_P(ThemeTable, EverythingElseKeepsTheStandardLook) {
    const ThemeCase& c = GetParam();
    const ThemeVisuals v = build_theme_style(c.theme);
    // The baseline is ImGui's light style for Light and its dark style for every other theme,
    // matching the test below.
    const ImGuiStyle standard = standard_style(c.theme == Theme::Light);
    // ImGui's light greys its disabled text and hints to 2.1:1; the Light theme darkens them.
    EXPECT_EQ(slot(v.style, ImGuiCol_TextDisabled), c.theme == Theme::Light
                                                        ? palette::kLightHint.u32()
                                                        : slot(standard, ImGuiCol_TextDisabled));
    // Slots that no role in the table covers; each must equal the baseline byte for byte.
    for (ImGuiCol col :
         {ImGuiCol_TitleBg, ImGuiCol_TitleBgActive, ImGuiCol_MenuBarBg, ImGuiCol_ScrollbarBg,
          ImGuiCol_ScrollbarGrab, ImGuiCol_ResizeGrip, ImGuiCol_PlotLines, ImGuiCol_PlotHistogram,
          ImGuiCol_TableHeaderBg, ImGuiCol_ModalWindowDimBg}) {
        EXPECT_EQ(slot(v.style, col), slot(standard, col)) << ImGui::GetStyleColorName(col);
    }
    // Label text: the theme's own in Light, ImGui's standard text otherwise; the role colour
    // always says what labels are drawn in.
    const ImU32 text = c.label_text ? c.label_text->u32() : slot(standard, ImGuiCol_Text);
    EXPECT_EQ(slot(v.style, ImGuiCol_Text), text);
    EXPECT_EQ(v.noninteractive_text.u32(), text);
    // Only WindowRounding is changed; frame rounding and vertical item spacing keep ImGui's
    // values.
    EXPECT_EQ(v.style.FrameRounding, standard.FrameRounding);
    EXPECT_EQ(v.style.ItemSpacing.y, standard.ItemSpacing.y);
}

INSTANTIATE_TEST_SUITE_P(AllThemes, ThemeTable, ::testing::ValuesIn(kThemes), test::ByLabel());

TEST(Theme, LightStartsFromTheLightLookAndTheOthersFromTheDarkOne) {
    // The title bar is a role no theme sets, so it shows which standard look was taken.
    const ImU32 dark_title = slot(standard_style(false), ImGuiCol_TitleBgActive);
    const ImU32 light_title = slot(standard_style(true), ImGuiCol_TitleBgActive);
    // Guards the check below: if the two stock title colours were equal, the loop could not tell
    // which base was taken.
    ASSERT_NE(dark_title, light_title);
    for (Theme t : all_themes) {
        EXPECT_EQ(slot(build_theme_style(t).style, ImGuiCol_TitleBgActive),
                  t == Theme::Light ? light_title : dark_title)
            << theme_settings_text(t);
    }
}

// The shared colours as designed, each pinned here once; the windows' tests look for them by
// name.
TEST(Palette, HoldsTheDesignedColours) {
    // Each entry gives a readable name for failure messages, the palette constant and the colour
    // it must equal.
    const struct {
        const char* name;
        Color colour;
        Color designed;
    } colours[] = {
        {"sky blue", palette::kSkyBlue, rgb(100, 200, 255)},
        {"signal green", palette::kSignalGreen, rgb(0, 230, 118)},
        {"live green", palette::kLiveGreen, rgb(0, 255, 0)},
        {"label grey", palette::kLabelGrey, rgb(220, 220, 220)},
        {"hint grey", palette::kHintGrey, rgb(160, 160, 160)},
        {"warning orange", palette::kWarningOrange, rgb(255, 152, 0)},
        {"row frequency", palette::kRowFrequency, rgb(240, 240, 240)},
        {"row name", palette::kRowName, rgb(180, 180, 180)},
        {"row detail", palette::kRowDetail, rgb(96, 96, 96)},
        {"row hover", palette::kRowHover, rgba(255, 255, 255, 12)},
        {"near row", palette::kNearRowFill, rgba(46, 125, 50, 40)},
        {"Light accent", palette::kLightAccent, rgb(13, 71, 161)},
        {"Light label", palette::kLightLabel, rgb(30, 30, 35)},
        {"Light secondary", palette::kLightSecondary, rgb(70, 70, 75)},
        {"Light hint", palette::kLightHint, rgb(90, 90, 95)},
    };
    for (const auto& c : colours) {
        EXPECT_EQ(c.colour, c.designed) << c.name;
    }
}

// On the Light theme's panels the shared texts take that theme's own colours.
TEST(Palette, TextsOnTheLightPanelsTakeTheLightThemesColours) {
    // The mapping is many-to-one: kWhite and kRowFrequency both become kLightLabel.
    const struct {
        Color on_dark;
        Color on_light;
    } texts[] = {
        {palette::kSkyBlue, palette::kLightAccent},
        {palette::kLabelGrey, palette::kLightLabel},
        {palette::kWhite, palette::kLightLabel},
        {palette::kRowFrequency, palette::kLightLabel},
        {palette::kRowName, palette::kLightSecondary},
        {palette::kHintGrey, palette::kLightHint},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(light_text_counterpart(t.on_dark), t.on_light) << t.on_dark.u32();
    }
    // Headings use sky blue, swapped for its Light counterpart only on the Light theme.
    for (Theme theme : all_themes) {
        EXPECT_EQ(heading_colour(theme), theme == Theme::Light
                                             ? light_text_counterpart(palette::kSkyBlue)
                                             : palette::kSkyBlue)
            << theme_settings_text(theme);
    }
}

TEST(Theme, AChannelFromALevelIsClampedAndTruncated) {
    // Levels are clamped to 0..255 and then truncated, not rounded: 0.99 gives 0 and 254.5 gives
    // 254. NaN gives 0, and the infinities clamp to the ends.
    const struct {
        float level;
        std::uint8_t channel;
    } cases[] = {{-1.0f, 0},    {0.0f, 0},   {0.99f, 0},         {127.99f, 127},  {254.5f, 254},
                 {255.0f, 255}, {1e9f, 255}, {std::nanf(""), 0}, {INFINITY, 255}, {-INFINITY, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(channel_of(c.level), c.channel) << c.level;
    }
}

TEST(Theme, ColourHelpersKeepStraightAlpha) {
    // u32 follows IM_COL32's packing, and with_alpha replaces only the alpha byte.
    EXPECT_EQ(rgb(13, 71, 161).u32(), IM_COL32(13, 71, 161, 255));
    EXPECT_EQ(rgba(255, 255, 255, 15).u32(), IM_COL32(255, 255, 255, 15));
    EXPECT_EQ(rgb(0, 230, 118).with_alpha(40).u32(), IM_COL32(0, 230, 118, 40));
    // vec4 divides each channel by 255: 51/255 gives 0.2 and 102/255 gives 0.4.
    const ImVec4 v = rgba(255, 0, 51, 102).vec4();
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    EXPECT_FLOAT_EQ(v.z, 0.2f);
    EXPECT_FLOAT_EQ(v.w, 0.4f);
}

TEST(Theme, ApplyInstallsTheStyleInTheCurrentContextOnly) {
    // Two harnesses, each with its own ImGui context. The final check on h shows that the first
    // apply_theme landed in h's context.
    ImGuiHarness other;
    ImGuiHarness h;
    const ThemeVisuals light = build_theme_style(Theme::Light);
    apply_theme(light);
    EXPECT_EQ(current_visuals().theme, Theme::Light);
    EXPECT_EQ(slot(ImGui::GetStyle(), ImGuiCol_WindowBg), IM_COL32(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowRounding, 8.0f);

    other.io(); // makes its context current
    // other's context still holds the default ImGuiStyle, so applying Light to h did not reach it.
    EXPECT_EQ(slot(ImGui::GetStyle(), ImGuiCol_WindowBg), slot(ImGuiStyle(), ImGuiCol_WindowBg));
    apply_theme(build_theme_style(Theme::Colorful));
    EXPECT_EQ(current_visuals().theme, Theme::Colorful);
    EXPECT_EQ(slot(ImGui::GetStyle(), ImGuiCol_WindowBg), IM_COL32(10, 16, 24, 255));
    h.io();
    // Back in h the panels are still white: the Colorful theme applied in other's context did not
    // leak.
    EXPECT_EQ(slot(ImGui::GetStyle(), ImGuiCol_WindowBg), IM_COL32(255, 255, 255, 255));
}

TEST(Theme, ChoosingLightGivesWhitePanelsAndDarkLabelsFromTheNextFrame) {
    ImGuiHarness h;
    Theme chosen = Theme::Dark;
    // As the frame update does: the theme is applied before anything is drawn.
    auto draw = [&] { ImGui::TextUnformatted("Fréquence"); };
    // Makes the harness context current, applies the chosen theme, then draws, in that order, so a
    // new choice shows in that same frame.
    auto frame = [&] {
        h.io();
        apply_theme(build_theme_style(chosen));
        h.frame(draw);
    };
    frame();
    const ImU32 dark_text = slot(standard_style(false), ImGuiCol_Text);
    ASSERT_EQ(h.texts_equal("Fréquence").size(), 1u);
    EXPECT_EQ(h.texts_equal("Fréquence")[0].color, dark_text);
    // (12, 12, 14) is the Dark panel fill, so the first frame was drawn with the Dark theme.
    EXPECT_TRUE(h.color_bounds(IM_COL32(12, 12, 14, 255)).has_value());

    chosen = Theme::Light;
    frame();
    const auto label = h.texts_equal("Fréquence");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].color, IM_COL32(30, 30, 35, 255));
    // The panel fill covers the whole window (inset by half a point of anti-aliasing).
    const auto panel = h.color_bounds(IM_COL32(255, 255, 255, 255));
    ASSERT_TRUE(panel.has_value());
    // The white fill reaches within one point of each edge checked, so it spans the whole frame.
    EXPECT_LE(panel->min.x, 1.0f);
    EXPECT_LE(panel->min.y, 1.0f);
    EXPECT_GE(panel->max.x, 799.0f);
    EXPECT_GE(panel->max.y, 599.0f);
    // No pixels of the Dark panel remain after the switch.
    EXPECT_FALSE(h.color_bounds(IM_COL32(12, 12, 14, 255)).has_value());

    // Choosing the same theme again changes nothing.
    const auto before = h.vertices();
    frame();
    const auto after = h.vertices();
    ASSERT_EQ(before.size(), after.size());
    // The vertex colours must match one by one, so reapplying the same theme alters nothing that
    // is drawn.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].color, after[i].color);
    }
}

} // namespace
} // namespace talvane::gui
