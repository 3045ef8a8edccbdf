/*
 * Tests the scope plot's pure helpers, with no drawing involved. click_frequency and
 * cursor_mhz_text turn a fraction across the span into a tuned frequency and its MHz label.
 * span_entry_text labels a span, and spectrum_point and spectrum_segment_level place spectrum
 * samples in the plot and on the colour scale. plot_fraction and cursor_label_left map a pointer
 * position to a fraction and place the cursor label.
 */
#include "station/scope/scope_plot.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::PrintTo;

struct ClickCase {
    std::uint64_t frequency;
    std::uint32_t span;
    float fraction;
    // Expected result of the frequency centred in the span plus (fraction − 0.5) × span, rounded
    // to the span's step; it stays signed so it can be negative.
    std::int64_t tuned;
    const char* label;
};

// Names each instance from its frequency, span and fraction.
std::string label_of(const ClickCase& c) {
    return fmt::format("{}Hz_span_{}_at_{}", c.frequency, c.span, c.fraction);
}

class ClickFrequency : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickFrequency, RoundsToTheSpansStepAndLabelsInMhz) {
    const ClickCase& c = GetParam();
    EXPECT_EQ(click_frequency(c.frequency, c.span, c.fraction), c.tuned);
    // The label shows as many decimals as the step needs: four for 100 Hz steps and three for 1
    // kHz steps, with trailing zeros kept, as in "14.0490".
    EXPECT_EQ(cursor_mhz_text(c.frequency, c.span, c.fraction), c.label);
}

// In these cases a span of 50,000 rounds to 100 Hz, while 50,001 and up round to 1 kHz. So
// 14,074,050 at the centre gives 14,074,100 with the first and 14,074,000 with the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClickFrequency,
    ::testing::Values(
        // Three quarters across: +12.5 kHz on 100 Hz steps, +25 kHz on 1 kHz steps.
        ClickCase{14'074'000, 50'000, 0.75f, 14'086'500, "14.0865"},
        ClickCase{14'074'000, 100'000, 0.75f, 14'099'000, "14.099"},
        // The centre still rounds the tuned frequency; halves go away from zero.
        ClickCase{14'074'050, 100'000, 0.5f, 14'074'000, "14.074"},
        ClickCase{14'074'050, 50'000, 0.5f, 14'074'100, "14.0741"},
        ClickCase{14'074'050, 50'001, 0.5f, 14'074'000, "14.074"},
        ClickCase{14'074'000, 50'000, 0.0f, 14'049'000, "14.0490"},
        // Waterfall fractions are not clamped.
        ClickCase{14'074'000, 100'000, 1.5f, 14'174'000, "14.174"},
        // Below zero stays signed for set_frequency to raise.
        ClickCase{100'000, 1'000'000, 0.0f, -400'000, "-0.400"}),
    test::ByLabel());

TEST(ClickFrequencyLimits, NanGivesZeroAndHugeValuesSaturate) {
    // A NaN fraction gives 0 instead of an undefined conversion.
    EXPECT_EQ(click_frequency(14'074'000, 50'000, std::numeric_limits<float>::quiet_NaN()), 0);
    // The largest unsigned frequency is capped at the largest signed value instead of wrapping
    // negative.
    EXPECT_EQ(click_frequency(std::numeric_limits<std::uint64_t>::max(), 50'000, 0.5f),
              std::numeric_limits<std::int64_t>::max());
}

TEST(ScopePlotSpanText, OffTheListShowsHalfTheSpanInWholeKilohertz) {
    EXPECT_EQ(span_entry_text(20'000), "±10 kHz");
    EXPECT_EQ(span_entry_text(30'000), "±15 kHz");
    // Half of 3,999 is 1,999.5, shown as 1 kHz, so the half span is cut down to whole kilohertz.
    EXPECT_EQ(span_entry_text(3'999), "±1 kHz");
    EXPECT_EQ(span_entry_text(0), "±0 kHz");
}

// A sample index out of count, its level, and where spectrum_point must put it.
struct PointCase {
    std::size_t index;
    std::size_t count;
    std::uint8_t level;
    PlotPoint point;
};

std::string label_of(const PointCase& c) {
    return fmt::format("point_{}_of_{}_level_{}", c.index, c.count, c.level);
}

class ScopePlotPoint : public ::testing::TestWithParam<PointCase> {};

// A plot 100 wide and 80 high whose top left corner is at (10, 20).
TEST_P(ScopePlotPoint, SpacesEvenlyAndScalesTheLevelToTheFullScale) {
    const PointCase& c = GetParam();
    // Given as left, top, right and bottom.
    const PlotRect plot{10.0f, 20.0f, 110.0f, 100.0f};
    const PlotPoint p = spectrum_point(plot, c.index, c.count, c.level);
    EXPECT_FLOAT_EQ(p.x, c.point.x);
    EXPECT_FLOAT_EQ(p.y, c.point.y);
}

// x is left + index × width / count, so index 2 of 4 lands at 10 + 50 = 60. y falls from the
// bottom at level 0 to the top at level 160, so level 80 lands at 100 − 40 = 60 and level 40 at
// 80.
INSTANTIATE_TEST_SUITE_P(Cases, ScopePlotPoint,
                         ::testing::Values(PointCase{0, 4, 0, {10.0f, 100.0f}},
                                           PointCase{2, 4, 80, {60.0f, 60.0f}},
                                           PointCase{3, 4, 160, {85.0f, 20.0f}},
                                           // Above the full scale the line stays at the top.
                                           PointCase{1, 4, 255, {35.0f, 20.0f}},
                                           PointCase{1, 5, 40, {30.0f, 80.0f}}),
                         test::ByLabel());

// Two neighbouring sample levels and the colour-scale position expected for the segment between
// them.
struct SegmentCase {
    std::uint8_t left;
    std::uint8_t right;
    float level;
};

std::string label_of(const SegmentCase& c) {
    return fmt::format("levels_{}_{}", c.left, c.right);
}

class ScopePlotSegmentLevel : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(ScopePlotSegmentLevel, PlacesTheIntegerAverageOnTheColourScale) {
    const SegmentCase& c = GetParam();
    EXPECT_FLOAT_EQ(spectrum_segment_level(c.left, c.right), c.level);
}

// The average is truncated, so 24 and 25 give 24 and 63 and 64 give 63. In these cases an average
// of 24 or less gives 0, 40 gives 0.2 and 104 or more gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScopePlotSegmentLevel,
    ::testing::Values(SegmentCase{0, 0, 0.0f}, SegmentCase{24, 25, 0.0f}, // average 24: the floor
                      SegmentCase{40, 40, 0.2f}, SegmentCase{63, 64, 0.4875f}, // average 63
                      SegmentCase{104, 104, 1.0f}, SegmentCase{255, 255, 1.0f}),
    test::ByLabel());

// The scale is a hair under 0.5 wide, so a level a quarter above the floor lies past the middle.
TEST(ScopePlotSegmentLevelMiddle, JustPastTheMiddleAtAQuarterAboveTheFloor) {
    EXPECT_GT(spectrum_segment_level(64, 64), 0.5f);
}

TEST(ScopePlotGeometry, FractionIsUnclampedAndTheLabelSwitchesSidesPastThreeQuarters) {
    // The fraction is (x − left) / width with no clamp: x = 5 with the plot at 10 and 100 wide
    // gives −0.05.
    EXPECT_FLOAT_EQ(plot_fraction(60.0f, 10.0f, 100.0f), 0.5f);
    EXPECT_FLOAT_EQ(plot_fraction(5.0f, 10.0f, 100.0f), -0.05f);
    EXPECT_FLOAT_EQ(plot_fraction(160.0f, 10.0f, 100.0f), 1.5f);
    // With the cursor at 100 and a label 40 wide, the label starts 6 to the right (106). Past
    // three quarters it ends 6 to the left, starting at 100 − 40 − 6 = 54.
    EXPECT_FLOAT_EQ(cursor_label_left(0.5f, 100.0f, 40.0f), 106.0f);
    EXPECT_FLOAT_EQ(cursor_label_left(0.75f, 100.0f, 40.0f), 106.0f);
    EXPECT_FLOAT_EQ(cursor_label_left(0.76f, 100.0f, 40.0f), 54.0f);
}

} // namespace
} // namespace talvane
