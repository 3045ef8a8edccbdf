/*
 * Turns positions on the scope plot into frequencies and text, and levels into points and colour
 * positions. A fraction of the plot's width, from plot_fraction, drives the cursor functions:
 * cursor_frequency_hz rounds it to the span's step, and click_frequency and cursor_mhz_text both
 * start from that value.
 */
#include "station/scope/scope_plot.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "station/radio_model.hpp"

namespace talvane {

namespace {

// The level scale runs from 0.15 to 0.65 of full scale; the width is the single-precision
// difference, a hair under 0.5, which decides the colour of the middle levels.
constexpr float kLevelFloor = 0.15f;
constexpr float kLevelSpan = 0.65f - 0.15f;
// If the float difference were ever folded to exactly 0.5, the middle levels would change colour;
// the build stops here instead.
static_assert(kLevelSpan == 0.49999997f);

constexpr float kCursorLabelGap = 6.0f;

} // namespace

std::string span_entry_text(std::uint32_t span) {
    for (const SpanChoice& choice : kSpanChoices) {
        if (choice.span == span) {
            return std::string(choice.text);
        }
    }
    // For example, a span of 30'000 gives "±15 kHz"; integer division truncates, so 3'000 gives
    // "±1 kHz".
    return fmt::format("±{} kHz", span / 2000);
}

std::uint32_t cursor_step_hz(std::uint32_t span) {
    return span <= 50'000 ? 100 : 1'000;
}

double cursor_frequency_hz(std::uint64_t frequency, std::uint32_t span, float fraction) {
    // For example, 14'074'000 Hz, span 20'000, fraction 0.75: offset 5'000, step 100, result
    // 14'079'000.
    const float offset = static_cast<float>(span) * (fraction - 0.5f);
    const double q = cursor_step_hz(span);
    return std::round((static_cast<double>(frequency) + static_cast<double>(offset)) / q) * q;
}

std::int64_t click_frequency(std::uint64_t frequency, std::uint32_t span, float fraction) {
    const double hz = cursor_frequency_hz(frequency, span, fraction);
    // A zero-width plot makes plot_fraction give NaN when x equals left, and NaN reaches here.
    if (std::isnan(hz)) {
        return 0;
    }
    // 2^63 exactly; everything from there up (or down from its negative) saturates.
    constexpr double kLimit = 9'223'372'036'854'775'808.0;
    // Compared as doubles because the largest int64 has no exact double; a cast of a value out of
    // range would be undefined.
    if (hz >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (hz <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(hz);
}

std::string cursor_mhz_text(std::uint64_t frequency, std::uint32_t span, float fraction) {
    // The decimals match the step: 100 Hz is 0.0001 MHz.
    const int decimals = cursor_step_hz(span) == 100 ? 4 : 3;
    return fmt::format("{:.{}f}", cursor_frequency_hz(frequency, span, fraction) / 1'000'000.0,
                       decimals);
}

float plot_fraction(float x, float left, float width) {
    return (x - left) / width;
}

PlotPoint spectrum_point(const PlotRect& plot, std::size_t index, std::size_t count,
                         std::uint8_t level) {
    const float w = plot.right - plot.left;
    const float h = plot.bottom - plot.top;
    // The last index, count - 1, sits one dx short of the right edge; for example, w 800 and count
    // 400 give dx 2.
    const float dx = w / static_cast<float>(count);
    const float value = std::min(static_cast<float>(level) / kScopeLevelFullScale, 1.0f);
    return PlotPoint{plot.left + dx * static_cast<float>(index), plot.bottom - value * h};
}

float spectrum_segment_level(std::uint8_t left, std::uint8_t right) {
    // Integer average, truncated: 101 and 102 give 101.
    const int average = (static_cast<int>(left) + static_cast<int>(right)) / 2;
    const float level =
        (static_cast<float>(average) / kScopeLevelFullScale - kLevelFloor) / kLevelSpan;
    return std::clamp(level, 0.0f, 1.0f);
}

float cursor_label_left(float cursor_fraction, float x, float label_width) {
    // The label moves to the left side so that it stays inside the plot near the right edge.
    return cursor_fraction > 0.75f ? x - kCursorLabelGap - label_width : x + kCursorLabelGap;
}

} // namespace talvane
