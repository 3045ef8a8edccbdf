// The colour theme chosen by the user; its visuals are built by the GUI (windows/theme).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvane {

enum class Theme : std::uint8_t { Dark = 0, MediumDark = 1, Colorful = 2, Light = 3 };

constexpr Theme all_themes[] = {Theme::Dark, Theme::MediumDark, Theme::Colorful, Theme::Light};

// The settings text: "Dark", "MediumDark", "Colorful", "Light".
constexpr std::string_view theme_settings_text(Theme theme) {
    switch (theme) {
    case Theme::Dark:
        return "Dark";
    case Theme::MediumDark:
        return "MediumDark";
    case Theme::Colorful:
        return "Colorful";
    case Theme::Light:
        return "Light";
    }
    return "Dark";
}

constexpr std::optional<Theme> theme_from_settings_text(std::string_view text) {
    for (Theme t : all_themes) {
        if (theme_settings_text(t) == text) {
            return t;
        }
    }
    return std::nullopt;
}

// The label of the theme's radio button in the main menu.
constexpr std::string_view theme_menu_label(Theme theme) {
    switch (theme) {
    case Theme::Dark:
        return "Sombre (Charbon)";
    case Theme::MediumDark:
        return "Moyen Foncé (Ardoise)";
    case Theme::Colorful:
        return "Coloré (Sarcelle & Or)";
    case Theme::Light:
        return "Clair (Blanc lumineux)";
    }
    return "Sombre (Charbon)";
}

} // namespace talvane
