// The floating-window shell: shows one station window in its own native window, keeps its
// stored geometry in step with it and runs the window-wide tuning of the VFO and scope.
#pragma once

#include "gui/platform/window_host.hpp"
#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

void show_window_viewport(WindowKind kind, WindowHost& host, const UiContextHandle& ui,
                          StationApp& app, const ThemeVisuals& visuals, bool main_closing);

// The window's content, drawn inside its full-window panel.
void draw_window_content(WindowKind kind, StationApp& app, WindowHost& host,
                         const UiContextHandle& ui);

} // namespace talvane::gui
