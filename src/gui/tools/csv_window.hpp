// The CSV backup window: export and import of the settings, the memories and the EiBi table,
// one section each, and one status line for the last operation.
#pragma once

#include "station/station_app.hpp"

namespace talvane::gui {

// The whole content for this frame, at the cursor of the current ImGui window. Each
// operation runs in the frame its button is clicked; after a successful import the running
// state follows what was imported (settings re-applied, memories reloaded, EiBi lists
// refreshed).
void draw_csv_window(StationApp& app);

} // namespace talvane::gui
