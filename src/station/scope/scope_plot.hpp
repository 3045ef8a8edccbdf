// The arithmetic of the scope's plot and waterfall: the spans the chooser offers, the frequency
// under a point of the plot, where a level lies on the plot and which colour band it falls in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/civ_types.hpp"

namespace talvane {

struct SpanChoice {
    std::uint32_t span; // full scope span, Hz
    std::string_view text;
};

// The span chooser's entries, in order.
inline constexpr std::array<SpanChoice, 8> kSpanChoices = {{
    {5'000, "±2.5 kHz"},
    {10'000, "±5.0 kHz"},
    {20'000, "±10 kHz"},
    {50'000, "±25 kHz"},
    {100'000, "±50 kHz"},
    {200'000, "±100 kHz"},
    {500'000, "±250 kHz"},
    {1'000'000, "±500 kHz"},
}};

// The chooser offers the spans the link carries, in their order.
constexpr bool span_choices_are_the_link_spans() {
    for (std::size_t i = 0; i < kSpanChoices.size(); ++i) {
        if (kSpanChoices[i].span != kScopeFullSpans[i]) {
            return false;
        }
    }
    return kSpanChoices.size() == kScopeFullSpans.size();
}
static_assert(span_choices_are_the_link_spans());

// The chooser's text for a span; a span off the list shows its half in whole kHz.
std::string span_entry_text(std::uint32_t span);

// The rounding step of cursor and click frequencies: 100 Hz up to a 50 kHz span, else 1 kHz.
std::uint32_t cursor_step_hz(std::uint32_t span);

// The frequency under a fraction of the plot's width (0 left, 1 right, 0.5 the tuned
// frequency), rounded to cursor_step_hz. The offset is single precision, the sum double.
double cursor_frequency_hz(std::uint64_t frequency, std::uint32_t span, float fraction);

// cursor_frequency_hz as the value handed to set_frequency: NaN gives 0, out-of-range values
// saturate.
std::int64_t click_frequency(std::uint64_t frequency, std::uint32_t span, float fraction);

// cursor_frequency_hz in MHz with 4 decimals (100 Hz steps) or 3 (1 kHz steps), no unit.
std::string cursor_mhz_text(std::uint64_t frequency, std::uint32_t span, float fraction);

// Where x lies across a plot starting at `left`, `width` wide (0 left edge, 1 right edge);
// not clamped.
float plot_fraction(float x, float left, float width);

// A plot's rectangle in screen coordinates.
struct PlotRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct PlotPoint {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const PlotPoint&, const PlotPoint&) = default;
};

// Point `index` of a line of `count` levels across the plot: evenly spaced from the left edge,
// the level's height a share of the full scale, clipped at the top.
PlotPoint spectrum_point(const PlotRect& plot, std::size_t index, std::size_t count,
                         std::uint8_t level);

// The colour position (0..1) of the segment between two neighbouring levels: their integer
// average placed on the scale that runs from 0.15 to 0.65 of full scale.
float spectrum_segment_level(std::uint8_t left, std::uint8_t right);

// The left edge of the cursor's label, `label_width` wide: right of the cursor line at x, or
// left of it once the cursor is past three quarters of the plot.
float cursor_label_left(float cursor_fraction, float x, float label_width);

} // namespace talvane
