// The per-frame update: the core's frame steps, the theme, the main window and every shown
// floating window, the Space bar over the main window, and the raise on focus return.
#pragma once

#include "gui/platform/window_host.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// One frame, between host.begin_frame() and host.end_frame().
void update_frame(StationApp& app, WindowHost& host);

// The whole program loop until the main window closes; then disconnects and saves.
void run_station(StationApp& app, WindowHost& host);

} // namespace talvane::gui
