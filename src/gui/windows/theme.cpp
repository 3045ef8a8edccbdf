#include "gui/windows/theme.hpp"

#include <initializer_list>
#include <optional>

namespace talvane::gui {

namespace {

constexpr Color kWhite = rgb(255, 255, 255);
constexpr Color kBlack = rgb(0, 0, 0);

// The role colours of one theme, as the look was designed; the style is derived from them.
struct Palette {
    Color window_fill, panel_fill, noninteractive_fill, noninteractive_border;
    std::optional<Color> label_text = std::nullopt; // unset: ImGui's standard text colour
    Color inactive_fill, inactive_text, hovered_fill, hovered_text;
    Color active_fill, active_text, selection_fill, selection_stroke;
};

Palette palette_of(Theme theme) {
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
                .noninteractive_fill = rgb(233, 235, 238),
                .noninteractive_border = rgb(200, 203, 208),
                .label_text = rgb(30, 30, 35),
                .inactive_fill = rgb(220, 223, 228),
                .inactive_text = rgb(30, 30, 35),
                .hovered_fill = rgb(205, 208, 215),
                .hovered_text = kBlack,
                .active_fill = rgb(13, 71, 161),
                .active_text = kWhite,
                .selection_fill = rgb(13, 71, 161),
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
    static ThemeVisuals visuals = build_theme_style(Theme::Dark);
    return visuals;
}

} // namespace

ThemeVisuals build_theme_style(Theme theme) {
    const Palette p = palette_of(theme);
    ThemeVisuals v;
    v.theme = theme;
    v.is_light = theme == Theme::Light;

    ImGuiStyle& s = v.style;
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
    s.WindowRounding = v.window_rounding;

    v.window_fill = p.window_fill;
    v.panel_fill = p.panel_fill;
    v.noninteractive_fill = p.noninteractive_fill;
    v.noninteractive_border = p.noninteractive_border;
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
    if (&visuals != &stored_visuals()) {
        stored_visuals() = visuals;
    }
}

const ThemeVisuals& current_visuals() {
    return stored_visuals();
}

Color panel_label_colour(Color on_dark) {
    const ThemeVisuals& v = current_visuals();
    return v.is_light ? v.noninteractive_text : on_dark;
}

} // namespace talvane::gui
