/*
 * Helpers for the tool windows that draw text straight onto the current window's draw list,
 * measure button labels and keep a scroll area sized to its content. Each text helper passes its
 * string through imgui_text before both drawing and measuring, so the two always see the same
 * string. ScrollArea's destructor stores the height its content took in the parent window's state
 * storage, under the hash of its id, and the next construction with that id reads the value back.
 * The area therefore follows content changes one frame late. Construct and destroy it while the
 * same parent window is current.
 */
#include "gui/tools/tool_widgets.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "gui/platform/fonts.hpp"
#include "gui/windows/hover_tip.hpp"

namespace talvane::gui::tools {

FrameStyle standard_group_style() {
    const ThemeVisuals& v = current_visuals();
    FrameStyle style;
    style.inner_margin = ImVec2(6.0f, 6.0f);
    style.rounding = 4.0f;
    style.border_width = 1.0f;
    style.border = v.noninteractive_border;
    // Keeps the theme's non-interactive colour at alpha 0, so nothing is painted behind the
    // content.
    style.fill = v.noninteractive_fill.with_alpha(0);
    return style;
}

ImVec2 draw_text_at(ImVec2 pos, FontFace face, float size, Color colour, std::string_view text) {
    const std::string shown = imgui_text(text);
    ImFont* f = font(face, size);
    const char* begin = shown.data();
    const char* end = begin + shown.size();
    ImGui::GetWindowDrawList()->AddText(f, size, pos, draw_list_colour(colour), begin, end);
    // Measured with no width limit, so the answered size is the full extent of what AddText just
    // drew.
    return f->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
}

ImVec2 draw_text_clipped_at(ImVec2 pos, FontFace face, float size, Color colour,
                            std::string_view text, float right) {
    const std::string shown = imgui_text(text);
    ImFont* f = font(face, size);
    const char* begin = shown.data();
    const char* end = begin + shown.size();
    const ImVec2 full = f->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    // Fits: drawn plainly and answered at full size, with no hover tip.
    if (pos.x + full.x <= right) {
        ImGui::GetWindowDrawList()->AddText(f, size, pos, draw_list_colour(colour), begin, end);
        return full;
    }
    // Clamped at zero, so a start already past `right` gives an empty width: pos.x 300 and right
    // 250 give 0, not -50.
    const float width = std::max(right - pos.x, 0.0f);
    {
        // RenderTextEllipsis takes its font and colour from the current style, so both are set
        // only for this call.
        FontScope scope(face, size);
        ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
        // Cut on the right only: the clip reaches below the line, so descenders stay whole.
        ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), pos,
                                  ImVec2(pos.x + width, pos.y + 2 * full.y), pos.x + width,
                                  pos.x + width, begin, end, &full);
        ImGui::PopStyleColor();
    }
    // The tip is asked for only over the visible part of the cut text, and only while this window
    // is hovered.
    if (ImGui::IsWindowHovered() &&
        ImGui::IsMouseHoveringRect(pos, ImVec2(pos.x + width, pos.y + full.y))) {
        ask_hover_tip(shown);
    }
    return ImVec2(width, full.y);
}

float button_width(std::string_view label) {
    const std::string shown = imgui_text(label);
    return ImGui::CalcTextSize(shown.c_str(), nullptr, true).x +
           ImGui::GetStyle().FramePadding.x * 2.0f;
}

ScrollArea::ScrollArea(const char* id, float max_height) {
    parent_storage_ = ImGui::GetStateStorage();
    height_key_ = ImGui::GetID(id);
    // With no stored value yet, the first frame takes max_height.
    const float measured = parent_storage_->GetFloat(height_key_, max_height);
    // A stored 80 with a maximum of 240 gives 80, and a stored 400 gives 240. The floor of 1 keeps
    // the height from reaching 0, at which BeginChild would fill the remaining space.
    const float height = std::clamp(measured, 1.0f, std::max(max_height, 1.0f));
    // No background: the area sits on the frame of its group.
    visible_ =
        ImGui::BeginChild(height_key_, ImVec2(0.0f, height), false, ImGuiWindowFlags_NoBackground);
}

ScrollArea::~ScrollArea() {
    // A clipped area drew nothing: its last measure stands.
    if (visible_) {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        // Content height runs from the cursor's start to its furthest point, plus the padding at
        // top and bottom. It is rounded up so the stored value never clips the last pixel row.
        const float content = window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y +
                              window->WindowPadding.y * 2.0f;
        parent_storage_->SetFloat(height_key_, std::ceil(std::max(content, 0.0f)));
    }
    // Called whether or not BeginChild returned true, as ImGui requires.
    ImGui::EndChild();
}

} // namespace talvane::gui::tools
