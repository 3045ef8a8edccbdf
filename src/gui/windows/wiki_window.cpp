// The mini-wiki window. The text lives in the app; the window only reads it again from
// info.txt on request and never writes the file.

#include "gui/windows/wiki_window.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "gui/windows/widgets.hpp"
#include "platform/text_file.hpp"
#include "station/wiki_text.hpp"

namespace talvane::gui {

namespace {

constexpr float kWikiTextSize = 13.0f;
constexpr float kHintSize = 11.0f;
constexpr const char* kHint =
    "(Modifiez le fichier \"info.txt\" de l'application pour éditer ce texte)";

// The wiki text in a scroll area no taller than it needs and never taller than 350 points;
// long lines wrap at the area's width.
void draw_wiki_text(const std::string& text) {
    FontScope mono(FontFace::Mono, kWikiTextSize);
    const std::string shown = imgui_text(text);
    const float width = ImGui::GetContentRegionAvail().x;
    const float text_height =
        ImGui::CalcTextSize(shown.data(), shown.data() + shown.size(), false, width).y;
    const float height = std::min(kWikiMaxHeight, std::ceil(text_height));
    if (ImGui::BeginChild("##wiki_scroll", ImVec2(0.0f, std::max(height, 1.0f)), false)) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
        ImGui::PopTextWrapPos();
    }
    ImGui::EndChild();
}

} // namespace

bool reload_wiki_text(std::string& wiki_text) {
    Result<std::string> text = read_utf8_file(kWikiFile);
    if (!text) {
        return false;
    }
    wiki_text = std::move(text).value();
    return true;
}

void draw_wiki_window(std::string& wiki_text) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    draw_wiki_text(wiki_text);

    // 10 points below the scroll area.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 10.0f - ImGui::GetStyle().ItemSpacing.y);
    const bool reload = ImGui::Button("Recharger info.txt");
    const float button_top = ImGui::GetItemRectMin().y;
    const float button_height = ImGui::GetItemRectSize().y;
    ImGui::SameLine();
    const float line_height = text_size(FontFace::Italic, kHintSize, kHint).y;
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x,
                                     button_top + std::floor((button_height - line_height) / 2)));
    // A narrow window wraps the hint beside the button rather than cutting it off.
    ImGui::PushTextWrapPos(0.0f);
    text_colored(FontFace::Italic, kHintSize, panel_text_colour(palette::kHintGrey), kHint);
    ImGui::PopTextWrapPos();

    if (reload) {
        reload_wiki_text(wiki_text);
    }
}

} // namespace talvane::gui
