// The four colour themes: an ImGuiStyle plus the role colours our own widgets paint with.
//
// ImGui has no "visual roles", only per-element colours, so each role is spread over the
// ImGui colours that play it:
//
//   role                          ImGuiStyle
//   window background             PopupBg (pop-up lists, tooltips)
//   panel background              WindowBg, ChildBg (every floating window's content)
//   non-interactive fill          - (framed groups read `noninteractive_fill`)
//   non-interactive border        Border, Separator (ImGui's own border and separator sizes
//                                 stay standard; our framed groups and separators draw 1.5)
//   non-interactive text          Text, `Light` only; the dark themes keep ImGui's dark text
//   inactive fill                 Button, FrameBg, Tab, TabUnfocused
//   hovered fill                  ButtonHovered, FrameBgHovered, HeaderHovered, TabHovered
//   active fill (accent)          ButtonActive, FrameBgActive, CheckMark, SliderGrab,
//                                 SliderGrabActive, HeaderActive, TabActive, TabUnfocusedActive
//   selection fill                Header (selected items), TextSelectedBg, NavHighlight
//   window corner radius          WindowRounding
//
// Every other ImGui colour keeps StyleColorsDark (themes 0-2) or StyleColorsLight (theme 3).
// Widget text colours have no ImGui counterpart (ImGui draws all text in Text); they are kept
// in the role colours for the custom widgets.
#pragma once

#include <cstdint>

#include <imgui.h>

#include "station/theme.hpp"

namespace talvane::gui {

// An 8-bit sRGB colour with straight (unmultiplied) alpha; ImGui blends it as given.
// Converts to ImU32 and ImVec4; where ImGui overloads on both (PushStyleColor, GetColorU32),
// say .u32() or .vec4().
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr ImU32 u32() const { return IM_COL32(r, g, b, a); }
    ImVec4 vec4() const { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
    constexpr operator ImU32() const { return u32(); }
    operator ImVec4() const { return vec4(); }
    constexpr Color with_alpha(std::uint8_t alpha) const { return Color{r, g, b, alpha}; }
    constexpr bool operator==(const Color&) const = default;
};

constexpr Color rgb(int r, int g, int b) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b), 255};
}
constexpr Color rgba(int r, int g, int b, int a) {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
}

// A colour component computed from a level: clamped to 0..255 and truncated towards zero;
// NaN gives 0.
constexpr std::uint8_t channel_of(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
}

// The colours that several windows give the same meaning, named once. All but the Light
// group are made for the dark panels; on the Light theme's panels a text in one of them takes
// its counterpart there (panel_text_colour), whose table is keyed on these names.
namespace palette {

inline constexpr Color kWhite = rgb(255, 255, 255);
inline constexpr Color kBlack = rgb(0, 0, 0);
inline constexpr Color kSkyBlue = rgb(100, 200, 255);     // headings
inline constexpr Color kSignalGreen = rgb(0, 230, 118);   // lit LEDs, active frames, centre marks
inline constexpr Color kLiveGreen = rgb(0, 255, 0);       // online, the active VFO, on the air
inline constexpr Color kLabelGrey = rgb(220, 220, 220);   // labels
inline constexpr Color kHintGrey = rgb(160, 160, 160);    // hints, dates, idle states
inline constexpr Color kWarningOrange = rgb(255, 152, 0); // warnings, errors

// The rows of the bands window's and the memory manager's lists.
inline constexpr Color kRowFrequency = rgb(240, 240, 240);
inline constexpr Color kRowName = rgb(180, 180, 180);
inline constexpr Color kRowDetail = rgb(96, 96, 96);
inline constexpr Color kRowHover = rgba(255, 255, 255, 12);
inline constexpr Color kNearRowFill = rgba(46, 125, 50, 40); // a memory near the tuned frequency

// The Light theme's own text colours, on its light panels.
inline constexpr Color kLightAccent = rgb(13, 71, 161);   // the theme's accent; its headings
inline constexpr Color kLightLabel = rgb(30, 30, 35);     // labels (the theme's text colour)
inline constexpr Color kLightSecondary = rgb(70, 70, 75); // list headings, names under values
inline constexpr Color kLightHint = rgb(90, 90, 95);      // hints, dates, idle states

} // namespace palette

// The headings of the windows that pick their colours by theme: sky blue, or the accent on
// the Light theme's panels (what panel_text_colour makes of sky blue there).
constexpr Color heading_colour(Theme theme) {
    return theme == Theme::Light ? palette::kLightAccent : palette::kSkyBlue;
}

struct ThemeVisuals {
    Theme theme = Theme::Dark;
    bool is_light = false;
    ImGuiStyle style;

    Color window_fill;         // pop-up lists, tooltips
    Color panel_fill;          // floating window content
    Color noninteractive_fill; // frames, group backgrounds
    float noninteractive_border_width = 1.5f;
    Color noninteractive_border; // frames, separators
    Color noninteractive_text;   // labels (the style's Text colour)
    Color inactive_fill;
    Color inactive_text;
    Color hovered_fill;
    Color hovered_text;
    Color active_fill; // the accent
    Color active_text;
    Color selection_fill;
    Color selection_stroke;
    float window_rounding = 8.0f;
};

// Built from scratch on every call; needs no ImGui context.
ThemeVisuals build_theme_style(Theme theme);

// Installs the style into the current ImGui context and makes `visuals` what
// current_visuals() answers. Every native window has its own context, so the frame update
// calls this in each of them.
void apply_theme(const ThemeVisuals& visuals);

// The visuals last applied (the Dark theme before any apply_theme).
const ThemeVisuals& current_visuals();

// A label colour made for the dark panels. In the Light theme such light greys vanish on the
// white panels, so there the label takes the theme's label colour instead.
Color panel_label_colour(Color on_dark);

// A text colour made for the dark panels and fills (sky-blue headings, white values, grey
// hints, yellow times, green and orange states). In the Light theme it gives the theme's
// darker counterpart of the same hue, readable at 4.5:1 or more on the light fills; the other
// themes, and colours without a counterpart, keep the colour given.
Color panel_text_colour(Color on_dark);
// The Light theme's counterpart of such a colour, whatever the current theme. A colour the
// table of counterparts does not hold (one computed from a level) is darkened, its hue kept,
// until it reads at 4.5:1 on the light group fill.
Color light_text_counterpart(Color on_dark);

// A text colour computed from a level (a meter's reading): in the Light theme it is darkened,
// its hue kept, until it reads at 4.5:1 on the light group fill, so that the colour still
// follows the level there; the other themes keep it.
Color panel_level_colour(Color on_dark);

// A faint text on the main window's panels, which stay dark in every theme: the Light theme
// lifts it to 4.5:1 there; the other themes keep it.
Color dark_panel_text_colour(Color faint);

} // namespace talvane::gui
