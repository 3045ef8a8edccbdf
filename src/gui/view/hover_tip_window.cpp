/*
 * Places and shows the tip a window asked for, in its own tooltip viewport. tip_placement_of turns
 * a viewport's frame into the client origin and bottom edge that tips are placed against.
 * hover_tip_position picks the top-left corner within the screen from the measured size.
 * show_hover_tip measures the text with the default font, wrapped to the screen's width, asks the
 * host for a viewport at that position and size, and fills it with one undecorated, input-free
 * window in the popup background.
 */
#include "gui/view/hover_tip_window.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace talvane::gui {

namespace {

// Below the pointer's hot spot, clear of the arrow drawn under it.
constexpr float kBelowPointer = 20.0f;
// The gap between the tip's bottom edge and the pointer when the tip is flipped above it.
constexpr float kAbovePointer = 4.0f;

} // namespace

TipPlacement tip_placement_of(const ViewportFrame& frame, bool under_frame) {
    TipPlacement placement;
    placement.client_origin = frame.inner_position.value_or(ImVec2(0, 0));
    // The outer frame, decorations included, is used when both its position and size are known.
    // Otherwise the bottom is the inner origin plus the inner height, or just the origin when the
    // height is unknown.
    if (frame.outer_position && frame.outer_size) {
        placement.frame_bottom = frame.outer_position->y + frame.outer_size->y;
    } else {
        placement.frame_bottom =
            placement.client_origin.y + (frame.inner_size ? frame.inner_size->y : 0.0f);
    }
    placement.under_frame = under_frame;
    return placement;
}

ImVec2 hover_tip_position(const HoverTip& tip, ImVec2 size, const ImVec4& screen) {
    const float left = screen.x;
    const float top = screen.y;
    const float right = screen.x + screen.z;
    const float bottom = screen.y + screen.w;
    // Centred on the pointer. The max keeps the clamp's bounds ordered, so a tip wider than the
    // screen starts at its left edge.
    const float x = std::clamp(tip.pointer.x - size.x / 2, left, std::max(left, right - size.x));
    float y = tip.under.value_or(tip.pointer.y + kBelowPointer);
    if (y + size.y > bottom) {
        // Above the pointer, so that the pointer never lies on the tip and takes it away.
        y = tip.under ? bottom - size.y : tip.pointer.y - kAbovePointer - size.y;
    }
    // The top limit comes last, so a tip taller than the screen starts at its top.
    return ImVec2(x, std::max(y, top));
}

void show_hover_tip(WindowHost& host, const HoverTip& tip) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec4 screen = host.screen_bounds();
    // Kept at least 1, so a zero-width screen never gives a non-positive wrap width.
    const float max_text = std::max(1.0f, screen.z - 2 * style.WindowPadding.x);
    // Measured with the default font, which the tip's context takes from the main one.
    ImGui::PushFont(ImGui::GetIO().FontDefault);
    const ImVec2 text = ImGui::CalcTextSize(tip.text.c_str(), nullptr, false, max_text);
    ImGui::PopFont();
    // Rounded up so the window is never narrower than the text, which would wrap it again.
    const ImVec2 size(std::ceil(text.x) + 2 * style.WindowPadding.x,
                      std::ceil(text.y) + 2 * style.WindowPadding.y);

    ViewportRequest request;
    request.id = kHoverTipViewport;
    request.tooltip = true;
    request.position = hover_tip_position(tip, size, screen);
    request.inner_size = size;
    host.show_viewport(request, [&](ViewportFrame&) {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
            ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (ImGui::Begin("##hover_tip", nullptr, flags)) {
            // Wraps at the measured width, so the drawn lines match the computed size.
            ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + max_text);
            ImGui::TextUnformatted(tip.text.c_str());
            ImGui::PopTextWrapPos();
        }
        ImGui::End();
        ImGui::PopStyleVar();
        ImGui::PopStyleColor();
    });
}

} // namespace talvane::gui
