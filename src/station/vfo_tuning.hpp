// What the dual-VFO window shows and does with the tuning, without drawing: the digit display
// and the step it marks, the step ladder's texts, and the knob's turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "station/station_app.hpp"

namespace talvane {

// The digit display's text: zero-padded to 8 digits below 100 MHz, 10 from 1 GHz, else 9.
std::string vfo_digits(std::uint64_t hz);

// Which digit of vfo_digits(hz) stands for `step` (0 is the leftmost); none when the step's
// power of ten lies outside the row. A step that is not a power of ten marks its nearest one
// (500 Hz marks the thousands).
std::optional<std::size_t> step_digit_position(std::uint64_t hz, std::uint64_t step);

// The step that a click on digit `position` of a row of `digit_count` digits picks.
std::uint64_t step_of_digit(std::size_t digit_count, std::size_t position);

// "1 Hz" … "1 MHz" for the seven ladder steps, "Custom" for any other.
std::string tuning_step_text(std::uint64_t step);

// One frame of knob drag: `d` points (right or up positive) turn the knob and tune by every
// whole 5 points, keeping the rest for the next frame.
void turn_knob(StationApp& app, float d);

} // namespace talvane
