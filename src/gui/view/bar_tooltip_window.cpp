/*
 * Shows the connection bar's tooltip in its own tooltip viewport, just under the main window. The
 * text is measured with the default font, wrapped to the screen's width. The native window is
 * sized to that measure plus padding and centred on tip.x within the screen. One undecorated,
 * input-free window then fills that viewport with the popup background and draws the wrapped text.
 */
#include "gui/view/bar_tooltip_window.hpp"

#include <algorithm>
#include <cmath>

#include <SDL.h>
#include <imgui.h>

namespace talvane::gui {

namespace {

// The width of the screen the main window is on, in points.
float screen_width(const ViewportFrame& main) {
    SDL_Rect bounds{0, 0, 0, 0};
    // Reads display 0. If that fails or gives no width, it falls back to the main window's inner
    // width, else to 900.
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0) {
        return main.inner_size ? main.inner_size->x : 900.0f;
    }
    return static_cast<float>(bounds.w);
}

} // namespace

void show_bar_tooltip(WindowHost& host, const BarTooltip& tip) {
    const ViewportFrame& main = host.main_frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float screen = screen_width(main);
    // Kept at least 1, so a very narrow screen never gives a zero or negative wrap width.
    const float max_text = std::max(1.0f, screen - 2 * style.WindowPadding.x);
    // Measured with the default font, which the tooltip's context takes from the main one.
    ImGui::PushFont(ImGui::GetIO().FontDefault);
    const ImVec2 text = ImGui::CalcTextSize(tip.text.c_str(), nullptr, false, max_text);
    ImGui::PopFont();
    // Rounded up so the window is never a fraction narrower than the text, which would make the
    // text wrap again when drawn.
    const ImVec2 size(std::ceil(text.x) + 2 * style.WindowPadding.x,
                      std::ceil(text.y) + 2 * style.WindowPadding.y);
    const ImVec2 origin = main.outer_position.value_or(ImVec2(0, 0));
    // Without a known inner size, the tip goes 45 points below the main window's top.
    const float below = main.inner_size ? main.inner_size->y : 45.0f;
    // tip.x is relative to the main window: origin.x 100, tip.x 200 and width 150 give 225. The
    // max keeps the clamp's bounds ordered when the tip is wider than the screen, pinning it to 0.
    const float x =
        std::clamp(origin.x + tip.x - size.x / 2, 0.0f, std::max(0.0f, screen - size.x));

    ViewportRequest request;
    request.id = kBarTooltipViewport;
    request.tooltip = true;
    request.position = ImVec2(x, origin.y + below);
    request.inner_size = size;
    host.show_viewport(request, [&](ViewportFrame&) {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        // Pushed before Begin and popped after End, in reverse order.
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_PopupBg));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoInputs |
            ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;
        if (ImGui::Begin("##bar_tooltip", nullptr, flags)) {
            // Wraps at the same width used for measuring, so lines break where the size was
            // computed.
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
