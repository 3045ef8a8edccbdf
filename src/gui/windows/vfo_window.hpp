// The dual-VFO window: both VFOs, the large digit display that picks the tuning step, the
// tuning knob, the VFO operations, the mode buttons and the push-to-talk row.
#pragma once

#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"
#include "station/vfo_tuning.hpp"

namespace talvane::gui {

// The whole content of the window for this frame, at the cursor of the current ImGui window.
// Sets app.vfo_window.vfo_hovered (the pointer is over the framed body), which the shell's wheel,
// arrow and Space handling reads after this returns.
void draw_vfo_window(StationApp& app);

// The digit display's colours, the same in every theme: its digits, the digit of the tuning
// step, and that digit in the dim half of its blink.
inline constexpr Color kVfoDigit = rgb(120, 255, 180);
inline constexpr Color kVfoStepDigit = rgb(255, 235, 59);
inline constexpr Color kVfoStepDigitDim = rgb(30, 45, 35);

// The knob's innermost disc and the dot on it that shows its angle.
inline constexpr Color kKnobFace = rgb(25, 25, 28);
inline constexpr Color kKnobDot = rgb(10, 10, 12);

} // namespace talvane::gui
