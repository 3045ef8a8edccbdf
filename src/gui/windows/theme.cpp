/*
 * Turns a Theme into a full ImGui style and supplies theme-aware text colours. build_theme_style
 * starts from ImGui's light or dark preset, overwrites colour slots with roles_of's role colours
 * and records those roles in a ThemeVisuals. apply_theme installs the style into ImGui and keeps a
 * copy; current_visuals and the panel_* helpers read that copy, so the helpers follow the last
 * theme applied. Under the Light theme, colours designed for dark fills are replaced by a lookup
 * table entry, by the theme's text colour, or by darkening through bisection to 4.6:1 contrast on
 * the Light group fill.
 */
#include "gui/windows/theme.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>

namespace talvane::gui {

namespace {

using palette::kBlack;
using palette::kLightAccent;
using palette::kLightHint;
using palette::kLightLabel;
using palette::kLightSecondary;
using palette::kWhite;

// Used both as the Light theme's noninteractive fill and as the reference in darkened_for_light's
// contrast checks, so changing it moves both.
constexpr Color kLightGroupFill = rgb(233, 235, 238);

// The role colours of one theme, as the look was designed; the style is derived from them.
struct ThemeRoles {
    Color window_fill, panel_fill, noninteractive_fill, noninteractive_border;
    std::optional<Color> label_text = std::nullopt; // unset: ImGui's standard text colour
    Color inactive_fill, inactive_text, hovered_fill, hovered_text;
    Color active_fill, active_text, selection_fill, selection_stroke;
};

// Dark falls through to the return after the switch, which also serves any value outside the four
// cases.
ThemeRoles roles_of(Theme theme) {
    switch (theme) {
    case Theme::MediumDark:
        return {.window_fill = rgb(38, 42, 47),
                .panel_fill = rgb(30, 34, 38),
                .noninteractive_fill = rgb(48, 52, 58),
                .noninteractive_border = rgb(68, 74, 82),
                .inactive_fill = rgb(58, 64, 72),
                .inactive_text = rgb(230, 230, 230),
                .hovered_fill = rgb(70, 78, 88),
                .hovered_text = kWhite,
                .active_fill = rgb(200, 150, 20),
                .active_text = kBlack,
                .selection_fill = rgb(150, 120, 20),
                .selection_stroke = kBlack};
    case Theme::Colorful:
        return {.window_fill = rgb(15, 23, 33),
                .panel_fill = rgb(10, 16, 24),
                .noninteractive_fill = rgb(20, 32, 44),
                .noninteractive_border = rgb(32, 48, 64),
                .inactive_fill = rgb(32, 48, 64),
                .inactive_text = rgb(240, 240, 240),
                .hovered_fill = rgb(44, 68, 88),
                .hovered_text = kWhite,
                .active_fill = rgb(255, 215, 0),
                .active_text = kBlack,
                .selection_fill = rgb(255, 215, 0),
                .selection_stroke = kBlack};
    case Theme::Light:
        return {.window_fill = rgb(244, 245, 247),
                .panel_fill = rgb(255, 255, 255),
                .noninteractive_fill = kLightGroupFill,
                .noninteractive_border = rgb(200, 203, 208),
                .label_text = kLightLabel,
                .inactive_fill = rgb(220, 223, 228),
                .inactive_text = kLightLabel,
                .hovered_fill = rgb(205, 208, 215),
                .hovered_text = kBlack,
                .active_fill = kLightAccent,
                .active_text = kWhite,
                .selection_fill = kLightAccent,
                .selection_stroke = kWhite};
    case Theme::Dark:
        break;
    }
    return {.window_fill = rgb(18, 18, 22),
            .panel_fill = rgb(12, 12, 14),
            .noninteractive_fill = rgb(25, 25, 30),
            .noninteractive_border = rgb(45, 45, 50),
            .inactive_fill = rgb(45, 45, 50),
            .inactive_text = rgb(220, 220, 220),
            .hovered_fill = rgb(55, 55, 60),
            .hovered_text = kWhite,
            .active_fill = rgb(0, 230, 118),
            .active_text = kBlack,
            .selection_fill = rgb(0, 230, 118),
            .selection_stroke = kBlack};
}

// The Light theme's counterparts of the text colours made for dark fills. Each reaches 4.5:1
// on the white panel, the group fill and the green on-air row of that theme.
struct TextCounterpart {
    Color on_dark;
    Color on_light;
};
constexpr Color kLightYellow = rgb(120, 70, 0); // times, categories, cursor labels
constexpr Color kLightGreen = rgb(27, 94, 32);  // on air, active
constexpr Color kLightOrange = rgb(160, 60, 0); // warnings, waiting states
constexpr Color kLightRed = rgb(183, 28, 28);   // transmitting, standing waves
// Entries match on red, green and blue only, and the caller's alpha is kept; a colour with no
// entry is darkened instead.
constexpr TextCounterpart kLightTextCounterparts[] = {
    {palette::kSkyBlue, kLightAccent},    {rgb(41, 182, 246), kLightAccent},
    {palette::kWhite, kLightLabel},       {palette::kRowFrequency, kLightLabel},
    {rgb(230, 230, 230), kLightLabel},    {palette::kLabelGrey, kLightLabel},
    {palette::kRowName, kLightSecondary}, {palette::kHintGrey, kLightHint},
    {rgb(120, 120, 120), kLightHint},     {rgb(255, 255, 0), kLightYellow},
    {rgb(255, 235, 59), kLightYellow},    {rgb(255, 200, 100), kLightYellow},
    {rgb(255, 215, 0), kLightYellow},     {palette::kLiveGreen, kLightGreen},
    {palette::kSignalGreen, kLightGreen}, {rgb(120, 255, 180), kLightGreen},
    {rgb(102, 187, 106), kLightGreen},    {palette::kWarningOrange, kLightOrange},
    {rgb(255, 150, 0), kLightOrange},     {rgb(255, 145, 0), kLightOrange},
    {rgb(220, 100, 0), kLightOrange},     {rgb(255, 110, 64), kLightOrange},
    {rgb(239, 83, 80), kLightRed},        {rgb(245, 0, 87), kLightRed},
};
// The main window keeps its dark panels in every theme; in the Light theme its faint texts
// are lifted to 4.5:1 on them.
constexpr TextCounterpart kLightDarkPanelCounterparts[] = {
    {rgb(96, 96, 96), rgb(160, 160, 160)},
    {rgb(38, 38, 43), rgb(130, 130, 135)},
};

// ImGui's light look greys disabled text and hints to 2.1:1 on its frames.
constexpr Color kLightTextDisabled = kLightHint;

// Unpacks with ImGui's channel shifts, so the result is correct whichever byte order ImGui packs
// colours in.
Color to_color(const ImVec4& v) {
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(v);
    return rgba((c >> IM_COL32_R_SHIFT) & 0xFF, (c >> IM_COL32_G_SHIFT) & 0xFF,
                (c >> IM_COL32_B_SHIFT) & 0xFF, (c >> IM_COL32_A_SHIFT) & 0xFF);
}

void set(ImGuiStyle& style, Color colour, std::initializer_list<ImGuiCol> slots) {
    for (ImGuiCol slot : slots) {
        style.Colors[slot] = colour.vec4();
    }
}

ThemeVisuals& stored_visuals() {
    // Built on first use, so before any apply_theme the current visuals are the Dark theme's.
    static ThemeVisuals visuals = build_theme_style(Theme::Dark);
    return visuals;
}

} // namespace

ThemeVisuals build_theme_style(Theme theme) {
    const ThemeRoles p = roles_of(theme);
    ThemeVisuals v;
    v.theme = theme;
    v.is_light = theme == Theme::Light;

    ImGuiStyle& s = v.style;
    // A fresh ImGuiStyle stops sizes and unset slots from carrying over from an earlier theme; the
    // preset then fills every colour slot not overwritten below.
    s = ImGuiStyle();
    if (v.is_light) {
        ImGui::StyleColorsLight(&s);
    } else {
        ImGui::StyleColorsDark(&s);
    }

    set(s, p.window_fill, {ImGuiCol_PopupBg});
    set(s, p.panel_fill, {ImGuiCol_WindowBg, ImGuiCol_ChildBg});
    set(s, p.noninteractive_border, {ImGuiCol_Border, ImGuiCol_Separator});
    if (p.label_text) {
        set(s, *p.label_text, {ImGuiCol_Text});
    }
    set(s, p.inactive_fill,
        {ImGuiCol_Button, ImGuiCol_FrameBg, ImGuiCol_Tab, ImGuiCol_TabUnfocused});
    set(s, p.hovered_fill,
        {ImGuiCol_ButtonHovered, ImGuiCol_FrameBgHovered, ImGuiCol_HeaderHovered,
         ImGuiCol_TabHovered});
    set(s, p.active_fill,
        {ImGuiCol_ButtonActive, ImGuiCol_FrameBgActive, ImGuiCol_CheckMark, ImGuiCol_SliderGrab,
         ImGuiCol_SliderGrabActive, ImGuiCol_HeaderActive, ImGuiCol_TabActive,
         ImGuiCol_TabUnfocusedActive});
    set(s, p.selection_fill, {ImGuiCol_Header, ImGuiCol_TextSelectedBg, ImGuiCol_NavHighlight});
    // Every theme uses ThemeVisuals' own default window_rounding.
    s.WindowRounding = v.window_rounding;
    if (v.is_light) {
        set(s, kLightTextDisabled, {ImGuiCol_TextDisabled});
    }

    v.window_fill = p.window_fill;
    v.panel_fill = p.panel_fill;
    v.noninteractive_fill = p.noninteractive_fill;
    v.noninteractive_border = p.noninteractive_border;
    // Read back after the overrides: the Light theme's label colour, otherwise the preset's
    // standard text colour.
    v.noninteractive_text = to_color(s.Colors[ImGuiCol_Text]);
    v.inactive_fill = p.inactive_fill;
    v.inactive_text = p.inactive_text;
    v.hovered_fill = p.hovered_fill;
    v.hovered_text = p.hovered_text;
    v.active_fill = p.active_fill;
    v.active_text = p.active_text;
    v.selection_fill = p.selection_fill;
    v.selection_stroke = p.selection_stroke;
    return v;
}

void apply_theme(const ThemeVisuals& visuals) {
    ImGui::GetStyle() = visuals.style;
    // Skips the copy when the stored visuals themselves are passed back in.
    if (&visuals != &stored_visuals()) {
        stored_visuals() = visuals;
    }
}

const ThemeVisuals& current_visuals() {
    return stored_visuals();
}

Color panel_label_colour(Color on_dark) {
    const ThemeVisuals& v = current_visuals();
    // In the Light theme every label becomes the theme's text colour, whatever dark colour is
    // given.
    return v.is_light ? v.noninteractive_text : on_dark;
}

} // namespace talvane::gui

namespace talvane::gui {

Color panel_text_colour(Color on_dark) {
    // A table entry is used first; any other colour is darkened to the contrast target.
    return current_visuals().is_light ? light_text_counterpart(on_dark) : on_dark;
}

namespace {

std::optional<Color> counterpart_in(std::span<const TextCounterpart> table, Color on_dark) {
    // Linear scan in which the first matching entry wins.
    for (const TextCounterpart& c : table) {
        if (c.on_dark.r == on_dark.r && c.on_dark.g == on_dark.g && c.on_dark.b == on_dark.b) {
            return c.on_light.with_alpha(on_dark.a);
        }
    }
    return std::nullopt;
}

// WCAG's relative luminance of an sRGB colour.
double luminance(Color c) {
    const auto linear = [](std::uint8_t v) {
        const double x = v / 255.0;
        // Converts sRGB to linear light: a straight line at the low end and a 2.4 power curve
        // above it.
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double contrast(Color a, Color b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 (same luminance) to 21: white on black gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Reached on the Light theme's group fill, the darkest of its panels under such texts; a
// little above 4.5:1, so that 8-bit steps never fall short.
constexpr double kLevelContrast = 4.6;

// The colour scaled towards black, as little as reaches kLevelContrast on the group fill.
Color darkened_for_light(Color c) {
    const auto scaled = [&](double k) {
        const auto channel = [k](std::uint8_t v) {
            // Flooring keeps each channel at or below the original, and a larger k never gives a
            // darker colour, so contrast falls as k grows and bisection works.
            return static_cast<std::uint8_t>(std::floor(v * k));
        };
        return Color{channel(c.r), channel(c.g), channel(c.b), c.a};
    };
    if (contrast(c, kLightGroupFill) >= kLevelContrast) {
        // Colours that are already readable come back unchanged.
        return c;
    }
    // Invariant: `readable` is a factor known to pass and `unreadable` one known to fail (k = 1
    // failed just above). Sixteen halvings narrow the gap to 1/65536, and the passing side is the
    // one kept.
    double readable = 0.0; // black always reads
    double unreadable = 1.0;
    for (int i = 0; i < 16; ++i) {
        const double k = (readable + unreadable) / 2;
        (contrast(scaled(k), kLightGroupFill) >= kLevelContrast ? readable : unreadable) = k;
    }
    return scaled(readable);
}

} // namespace

Color light_text_counterpart(Color on_dark) {
    // darkened_for_light runs on every call as value_or's argument, but its result is used only
    // when the table has no entry.
    return counterpart_in(kLightTextCounterparts, on_dark).value_or(darkened_for_light(on_dark));
}

Color panel_level_colour(Color on_dark) {
    // Levels skip the table and are always darkened, as the S-meter's computed blend needs.
    return current_visuals().is_light ? darkened_for_light(on_dark) : on_dark;
}

Color dark_panel_text_colour(Color faint) {
    // In the Light theme, a faint text with no entry in the dark-panel table is returned as given.
    return current_visuals().is_light
               ? counterpart_in(kLightDarkPanelCounterparts, faint).value_or(faint)
               : faint;
}

} // namespace talvane::gui
