// The tuning calculations of the dual-VFO window.

#include "station/vfo_tuning.hpp"

#include <cmath>

#include <fmt/format.h>

namespace talvane {

namespace {

// Five points of drag make one tuning step, and each point turns the drawn knob by 0.05 radians.
constexpr float kKnobPointsPerStep = 5.0f;
constexpr float kKnobRadiansPerPoint = 0.05f;

} // namespace

std::string vfo_digits(std::uint64_t hz) {
    // 7,100,000 Hz gives "07100000", 145,500,000 gives "145500000", and 1,296,000,000 gives ten
    // digits.
    const int width = hz < 100'000'000 ? 8 : hz >= 1'000'000'000 ? 10 : 9;
    return fmt::format("{:0{}}", hz, width);
}

std::optional<std::size_t> step_digit_position(std::uint64_t hz, std::uint64_t step) {
    if (step == 0) {
        return std::nullopt;
    }
    // The step's power of ten, rounded: 1000 gives 3, and so does 500 (log10 about 2.7). For
    // 14,200,000 Hz (8 digits) the position is 7 - 3 = 4, the thousands digit; a 1 GHz step gives
    // -2 and so none.
    const long long power = std::llround(std::log10(static_cast<double>(step)));
    const long long position = static_cast<long long>(vfo_digits(hz).size()) - 1 - power;
    if (position < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(position);
}

std::uint64_t step_of_digit(std::size_t digit_count, std::size_t position) {
    std::uint64_t step = 1;
    // Multiplies by ten once for each digit right of the clicked one: 8 digits at position 4 give
    // 1000, and the last position gives 1.
    for (std::size_t k = position + 1; k < digit_count; ++k) {
        step *= 10;
    }
    return step;
}

std::string tuning_step_text(std::uint64_t step) {
    switch (step) {
    case 1:
        return "1 Hz";
    case 10:
        return "10 Hz";
    case 100:
        return "100 Hz";
    case 1'000:
        return "1 kHz";
    case 10'000:
        return "10 kHz";
    case 100'000:
        return "100 kHz";
    case 1'000'000:
        return "1 MHz";
    default:
        return "Custom";
    }
}

void turn_knob(StationApp& app, float d) {
    if (d == 0.0f) {
        return;
    }
    KnobDrag& knob = app.vfo_window.drag_accumulator;
    knob.angle_radians += kKnobRadiansPerPoint * d;
    knob.remainder_points += d;
    // The cast cuts toward zero, so dragging back works the same way: 12 points give 2 steps and
    // keep 2, while -7 give -1 and keep -2.
    const auto steps = static_cast<std::int64_t>(knob.remainder_points / kKnobPointsPerStep);
    if (steps != 0) {
        knob.remainder_points -= kKnobPointsPerStep * static_cast<float>(steps);
        set_frequency(app, static_cast<std::int64_t>(app.tuning.frequency) +
                               steps * static_cast<std::int64_t>(app.tuning.vfo_step));
    }
}

} // namespace talvane
