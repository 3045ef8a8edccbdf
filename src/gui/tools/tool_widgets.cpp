#include "gui/tools/tool_widgets.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "platform/gui/fonts.hpp"

namespace talvane::gui::tools {

FrameStyle standard_group_style() {
    const ThemeVisuals& v = current_visuals();
    FrameStyle style;
    style.inner_margin = ImVec2(6.0f, 6.0f);
    style.rounding = 4.0f;
    style.border_width = 1.0f;
    style.border = v.noninteractive_border;
    style.fill = v.noninteractive_fill.with_alpha(0);
    return style;
}

bool input_text(const char* id, std::string& value, float width, std::string_view hint) {
    // ImGui holds 16-bit characters: a pictogram beyond U+FFFF would come back as U+FFFD
    // after an edit, so the field edits the stand-in form.
    std::string shown = imgui_text(value);
    if (width > 0.0f) {
        ImGui::SetNextItemWidth(width);
    }
    bool changed = false;
    if (hint.empty()) {
        changed = ImGui::InputText(id, &shown);
    } else {
        const std::string hint_text = imgui_text(hint);
        changed = ImGui::InputTextWithHint(id, hint_text.c_str(), &shown);
    }
    if (changed) {
        value = native_text(shown);
    }
    return changed;
}

bool button(std::string_view label) {
    return ImGui::Button(imgui_text(label).c_str());
}

void item_tooltip(std::string_view text) {
    if (ImGui::IsItemHovered()) {
        const std::string shown = imgui_text(text);
        ImGui::SetTooltip("%s", shown.c_str());
    }
}

ImVec2 draw_text_at(ImVec2 pos, FontFace face, float size, Color colour, std::string_view text) {
    const std::string shown = imgui_text(text);
    ImFont* f = font(face, size);
    const char* begin = shown.data();
    const char* end = begin + shown.size();
    ImGui::GetWindowDrawList()->AddText(f, size, pos, draw_list_colour(colour), begin, end);
    return f->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
}

float button_width(std::string_view label) {
    const std::string shown = imgui_text(label);
    return ImGui::CalcTextSize(shown.c_str(), nullptr, true).x +
           ImGui::GetStyle().FramePadding.x * 2.0f;
}

ScrollArea::ScrollArea(const char* id, float max_height) {
    parent_storage_ = ImGui::GetStateStorage();
    height_key_ = ImGui::GetID(id);
    const float measured = parent_storage_->GetFloat(height_key_, max_height);
    const float height = std::clamp(measured, 1.0f, std::max(max_height, 1.0f));
    // No background: the area sits on the frame of its group.
    visible_ =
        ImGui::BeginChild(height_key_, ImVec2(0.0f, height), false, ImGuiWindowFlags_NoBackground);
}

ScrollArea::~ScrollArea() {
    // A clipped area drew nothing: its last measure stands.
    if (visible_) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        const float content = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y +
                              window->WindowPadding.y * 2.0f;
        parent_storage_->SetFloat(height_key_, std::ceil(std::max(content, 0.0f)));
    }
    ImGui::EndChild();
}

} // namespace talvane::gui::tools
