// The connection bar's tooltip in a native window of its own, under the bar: Dear ImGui 1.86
// draws nothing outside its native window, and the main window is one row high.
#pragma once

#include "gui/platform/window_host.hpp"
#include "gui/windows/connection_bar.hpp"

namespace talvane::gui {

// The fixed identity of the tooltip's native window.
inline constexpr const char* kBarTooltipViewport = "bar_tooltip_viewport";

// Shows `tip` whole for this frame: on one line, or wrapped to the screen's width, under the
// pointer as far as the screen allows. Call with the main context current, after the bar.
void show_bar_tooltip(WindowHost& host, const BarTooltip& tip);

} // namespace talvane::gui
