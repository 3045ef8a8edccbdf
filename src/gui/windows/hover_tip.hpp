// A text shown whole while the pointer rests on it, in a native window of its own: Dear ImGui
// 1.86 draws nothing outside its native window, where a long text's own tooltip would be cut
// at the edge (and the main window is one row high). The windows ask for it while they draw;
// the frame update shows it once every window is drawn (gui/view/hover_tip_window.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

namespace talvane::gui {

// Where the window being drawn lies on the screen, in points: the top-left corner of its
// client area, and the bottom of its frame as the window manager reports it.
struct TipPlacement {
    ImVec2 client_origin{0, 0};
    float frame_bottom = 0.0f;
    // The tip goes under the window's frame (the main window's bar), else under the pointer.
    bool under_frame = false;
};

// What was asked for in this frame.
struct HoverTip {
    std::string text;           // as ImGui draws it
    ImVec2 pointer;             // on the screen, in points
    std::optional<float> under; // the screen y to put the tip at, else under the pointer
};

// Set by whoever draws a window, before its content.
void set_tip_placement(const TipPlacement& placement);

// Shows `text` whole (as ImGui draws it) for this frame, near the pointer of the window being
// drawn; a later ask in the same frame replaces it.
void ask_hover_tip(std::string text);

// The tip asked for since the last take, if any.
std::optional<HoverTip> take_hover_tip();

} // namespace talvane::gui
