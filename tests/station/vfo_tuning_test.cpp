/*
 * Tests for the VFO display and knob helpers. vfo_digits pads to at least eight digits.
 * step_digit_position and step_of_digit map between a tuning step and a digit index in that row,
 * and are checked as inverses over whole rows. tuning_step_text names the steps, and turn_knob
 * turns drag points into whole steps and keeps the leftover.
 */
#include <gtest/gtest.h>

#include "station/app_fixture.hpp"
#include "station/vfo_tuning.hpp"

namespace talvane {
namespace {

using test::AppFixture;

// Values below 100 000 000 get leading zeros to eight digits; larger ones print unpadded, so the
// row widens to nine and then ten.
TEST(VfoDigits, PadToEightThenNineThenTenDigits) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "00000000"},
        {7'074'000, "07074000"},
        {99'999'999, "99999999"},
        {100'000'000, "100000000"},
        {999'999'999, "999999999"},
        {1'000'000'000, "1000000000"},
        {1'300'000'000, "1300000000"},
    };
    for (const auto& [hz, text] : cases) {
        EXPECT_EQ(vfo_digits(hz), text) << hz;
    }
}

// Positions count from the left of the padded row: in "14074000", step 1 is index 7 and 10 000 000
// is index 0. A step wider than the row, or zero, gives nullopt. 500 marks index 4, the thousands
// digit (7-3).
TEST(StepDigit, MarksTheDigitOfTheStepsPowerOfTen) {
    struct Case {
        std::uint64_t hz;
        std::uint64_t step;
        std::optional<std::size_t> position;
    };
    const Case cases[] = {
        {14'074'000, 1, 7},
        {14'074'000, 10, 6},
        {14'074'000, 1'000'000, 1},
        {14'074'000, 10'000'000, 0},
        {14'074'000, 100'000'000, std::nullopt}, // left of the row
        {14'074'000, 0, std::nullopt},
        {14'074'000, 500, 4}, // nearest power: the thousands
        {145'000'000, 100'000'000, 0},
        {1'296'000'000, 1, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_digit_position(c.hz, c.step), c.position) << c.hz << " step " << c.step;
    }
}

// Every index of an 8-, 9- and 10-digit row must map to a step whose marked position is that index
// again. For example, index 7 of eight gives 1 and index 0 of ten gives 1 000 000 000.
TEST(StepDigit, AClickedDigitPicksTheStepThatMarksIt) {
    for (const std::uint64_t hz : {7'074'000ull, 145'000'000ull, 1'296'000'000ull}) {
        const std::size_t count = vfo_digits(hz).size();
        for (std::size_t position = 0; position < count; ++position) {
            const std::uint64_t step = step_of_digit(count, position);
            EXPECT_EQ(step_digit_position(hz, step), position) << hz << " digit " << position;
        }
    }
    EXPECT_EQ(step_of_digit(8, 7), 1u);
    EXPECT_EQ(step_of_digit(8, 0), 10'000'000u);
    EXPECT_EQ(step_of_digit(10, 0), 1'000'000'000u);
}

// Only the powers of ten from 1 to 1 000 000 have names; 0, 500 and 10 000 000 all read "Custom".
TEST(TuningStepText, NamesTheLadderStepsAndCallsOthersCustom) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {1, "1 Hz"},        {10, "10 Hz"},          {100, "100 Hz"},      {1'000, "1 kHz"},
        {10'000, "10 kHz"}, {100'000, "100 kHz"},   {1'000'000, "1 MHz"}, {0, "Custom"},
        {500, "Custom"},    {10'000'000, "Custom"},
    };
    for (const auto& [step, text] : cases) {
        EXPECT_EQ(tuning_step_text(step), text) << step;
    }
}

// Frame after frame: the angle follows every point, the frequency every whole 5 points.
TEST(TurnKnob, TunesByWholeStepsAndKeepsTheRest) {
    struct Frame {
        float d;
        std::uint64_t frequency;
        float remainder;
    };
    // With a step of 10 and 5 points per step: 4 gives nothing and leaves 4; +1 makes 5, one step
    // up, remainder 0. +11 gives two steps with 1 left over. -12 brings 1 to -11, two steps down
    // with -1 left. -4 reaches -5, one step down.
    const Frame frames[] = {
        {4.0f, 14'074'000, 4.0f},    {1.0f, 14'074'010, 0.0f},  {11.0f, 14'074'030, 1.0f},
        {-12.0f, 14'074'010, -1.0f}, {0.0f, 14'074'010, -1.0f}, {-4.0f, 14'074'000, 0.0f},
    };
    AppFixture f;
    StationApp app = f.build({{"vfo_step", "10"}});
    float angle = 0.0f;
    for (const Frame& frame : frames) {
        turn_knob(app, frame.d);
        // The angle grows by 0.05 radians per point whether or not a step is taken.
        angle += 0.05f * frame.d;
        EXPECT_EQ(app.tuning.frequency, frame.frequency) << frame.d;
        EXPECT_FLOAT_EQ(app.vfo_window.drag_accumulator.remainder_points, frame.remainder)
            << frame.d;
        EXPECT_FLOAT_EQ(app.vfo_window.drag_accumulator.angle_radians, angle) << frame.d;
    }
}

// Two 1000 steps from 74 799 990 would pass the ceiling; the frequency stops at 74 800 000.
TEST(TurnKnob, StopsAtTheModelsCeiling) {
    AppFixture f;
    StationApp app = f.build({{"frequency", "74799990"}, {"vfo_step", "1000"}});
    turn_knob(app, 10.0f);
    EXPECT_EQ(app.tuning.frequency, 74'800'000u);
}

} // namespace
} // namespace talvane
