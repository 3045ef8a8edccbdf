/*
 * Holds at most one pending tip in file-level state: set_tip_placement records where the drawn
 * window sits, ask_hover_tip uses that to turn the pointer into screen points and replaces any
 * earlier tip, take_hover_tip returns the tip and clears it.
 */
#include "gui/windows/hover_tip.hpp"

#include <utility>

namespace talvane::gui {

namespace {

// The GUI thread's alone, as every window is drawn there.
TipPlacement g_placement;
std::optional<HoverTip> g_tip;

} // namespace

void set_tip_placement(const TipPlacement& placement) {
    g_placement = placement;
}

void ask_hover_tip(std::string text) {
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    HoverTip tip;
    tip.text = std::move(text);
    // Adds the client origin to turn the pointer into screen points.
    tip.pointer =
        ImVec2(g_placement.client_origin.x + pointer.x, g_placement.client_origin.y + pointer.y);
    if (g_placement.under_frame) {
        tip.under = g_placement.frame_bottom;
    }
    g_tip = std::move(tip);
}

std::optional<HoverTip> take_hover_tip() {
    return std::exchange(g_tip, std::nullopt);
}

} // namespace talvane::gui
