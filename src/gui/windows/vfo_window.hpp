// The dual-VFO window: both VFOs, the large digit display that picks the tuning step, the
// tuning knob, the VFO operations, the mode buttons and the push-to-talk row.
#pragma once

#include "station/station_app.hpp"
#include "station/vfo_tuning.hpp"

namespace talvane::gui {

// The whole content of the window for this frame, at the cursor of the current ImGui window.
// Sets app.vfo_window.vfo_hovered (the pointer is over the framed body), which the shell's wheel,
// arrow and Space handling reads after this returns.
void draw_vfo_window(StationApp& app);

} // namespace talvane::gui
