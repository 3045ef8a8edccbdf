// The tip a window asked for (gui/windows/hover_tip.hpp), in a native window of its own: on one
// line, or wrapped to the screen's width, under the main window's frame for the bar's texts and
// under the pointer for the floating windows' ones, as far as the screen allows.
#pragma once

#include "gui/platform/window_host.hpp"
#include "gui/windows/hover_tip.hpp"

namespace talvane::gui {

// The fixed identity of the tip's native window.
inline constexpr const char* kHoverTipViewport = "hover_tip_viewport";

// Where the tips a window asks for go, from what the host knows of that window this frame:
// under its frame (the bar), else under the pointer.
TipPlacement tip_placement_of(const ViewportFrame& frame, bool under_frame);

// The top-left corner of a tip of `size` on `screen` (x, y, width, height), in points: centred
// on the pointer, at the height asked for or below the pointer (above it where the screen ends
// first), never over the pointer, within the screen.
ImVec2 hover_tip_position(const HoverTip& tip, ImVec2 size, const ImVec4& screen);

// Shows the tip for this frame. Call with the main context current, once every window is drawn.
void show_hover_tip(WindowHost& host, const HoverTip& tip);

} // namespace talvane::gui
