// The gains and levels window: eleven level sliders for the radio's audio, RF and USB
// sound-card levels, and a button that closes the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// The content of the window for this frame, at the cursor of the current ImGui window. A
// slider change stamps link.last_user_change and, whenever connected (synchronised or not), sends
// the slider's command with the new value.
void draw_gains_window(StationApp& app);

// One horizontal level slider across the available width: the label and the percentage of
// the value as it was at the start of the call, then the track. Pressing or dragging on the
// track sets the value from the pointer's x. True when the value changed.
bool draw_level_slider(std::string_view label, std::uint8_t& value, Color colour);

// round(value / 255 × 100), half away from zero.
int level_percent(std::uint8_t value);

// The value a pointer at `x` picks on a track spanning [x0, x1].
std::uint8_t level_at(float x, float x0, float x1);

} // namespace talvane::gui
