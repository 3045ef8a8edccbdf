// The main menu window. It holds no state: each check box shows its flag as it is now, so a
// window closed by its own close button shows unchecked in the next frame.

#include "gui/windows/menu_window.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include <imgui.h>

#include "gui/platform/desktop.hpp"
#include "gui/windows/widgets.hpp"
#include "platform/text_utf8.hpp"
#include "station/window_registry.hpp"

namespace talvane::gui {

namespace {

// The texts with pictograms that this window draws; the font atlas bakes their characters.
constexpr const char* kToolsHeading = "⚙ Outils & Gestion";
constexpr const char* kDeskSection = "💻 Bureau Flottant";
constexpr const char* kThemeSection = "🎨 Style & Thème d'IHM";
constexpr const char* kGuidesSection = "📖 Guides d'Utilisation";

struct GuideEntry {
    const char* label;
    const char* file_name;
};

constexpr GuideEntry kGuides[] = {
    {"📖 Tutoriel Général", "Tutoriel géneral.html"},
    {"🛠 Tutoriel Compilation", "Tutoriel compilation.html"},
    {"🔌 Connexion com0com", "Tutoriel virtual com0com.html"},
};

void heading(const char* text) {
    text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(palette::kSkyBlue),
                 imgui_text(text));
}

void section_break(const char* title) {
    vertical_gap(8);
    draw_separator(6);
    vertical_gap(6);
    heading(title);
    vertical_gap(4);
}

// One window's check box, on the window's own show flag.
void window_check_box(StationApp& app, WindowKind kind) {
    const WindowInfo& info = window_info(kind);
    ImGui::Checkbox(imgui_text(info.menu_label).c_str(), &info.show_flag(app));
}

} // namespace

std::string local_file_url(const std::string& directory, const std::string& file_name) {
    const std::filesystem::path joined = std::filesystem::path(directory) / file_name;
    std::string text = decode_utf8_lossy(joined.native());
    std::replace(text.begin(), text.end(), '\\', '/');
    // A POSIX path brings its own leading '/'; a drive path ("C:/...") needs the third one.
    return (text.starts_with('/') ? "file://" : "file:///") + text;
}

void open_local_file_url(const std::string& file_name) {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    if (error) {
        return;
    }
    open_url(local_file_url(directory.native(), file_name));
}

void draw_menu_window(StationApp& app) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    if (!ImGui::BeginChild("##menu_scroll", ImVec2(0, 0), false)) {
        ImGui::EndChild();
        return;
    }

    heading(kToolsHeading);
    vertical_gap(4);
    for (WindowKind kind : kMenuToolWindows) {
        window_check_box(app, kind);
    }

    section_break(kDeskSection);
    for (WindowKind kind : kMenuDeskWindows) {
        window_check_box(app, kind);
    }

    section_break(kThemeSection);
    for (Theme theme : all_themes) {
        const std::string label(theme_menu_label(theme));
        if (ImGui::RadioButton(label.c_str(), app.selected_theme == theme)) {
            app.selected_theme = theme;
        }
    }

    section_break(kGuidesSection);
    for (const GuideEntry& guide : kGuides) {
        if (ImGui::Button(imgui_text(guide.label).c_str())) {
            open_local_file_url(guide.file_name);
        }
    }

    ImGui::Dummy(ImVec2(0, 10));
    ImGui::EndChild();
}

void collect_menu_window_texts(std::vector<std::string_view>& texts) {
    texts.insert(texts.end(), {kToolsHeading, kDeskSection, kThemeSection, kGuidesSection});
    for (const GuideEntry& guide : kGuides) {
        texts.push_back(guide.label);
    }
}

} // namespace talvane::gui
