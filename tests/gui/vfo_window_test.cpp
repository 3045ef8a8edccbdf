/*
 * Drives the VFO window through an ImGui harness one frame at a time: each test moves and presses
 * the pointer, then checks what was drawn and what changed in the StationApp. It reads text runs
 * with their colours and places, and the bounds of given colours. VfoScene wraps the window scene
 * with helpers that find labels and pick out the 36-point digit display, whose digits the tests
 * index from the left. A TestLink attached to the app collects outgoing CatCommands, read back
 * with drain(); whether the link counts as synced decides, in several tables, whether a control
 * sends anything. Places are read from the last drawn frame, so each test draws once before it
 * points at anything.
 */
#include "gui/windows/vfo_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/windows/theme.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

using test::AppFixture;
using test::described;
using test::PrintTo;
using test::TestLink;

// The VFO window drawn in a harness as the shell does: theme first, then the content.
struct VfoScene : WindowScene<draw_vfo_window> {
    // An 800 by 720 window leaves more than 400 points of width, so the body is drawn at its full
    // capped width and centred, as BodyIsCentredAndAtMost400Wide checks.
    VfoScene() : WindowScene(ImVec2(800, 720)) {}

    // The first drawn run of exactly `text` (a selected button draws its label twice).
    ImVec2 centre_of(std::string_view text) const {
        // If the label is missing, the failed expectation is recorded but the test goes on; the
        // point (-1, -1) then lies outside the window, so a click aimed there presses nothing.
        const auto runs = h.texts_equal(text);
        EXPECT_FALSE(runs.empty()) << "no text \"" << text << "\" drawn";
        return runs.empty() ? ImVec2(-1, -1) : runs.front().rect.center();
    }
    void click_text(std::string_view text) {
        // A fresh frame first, so the label's place reflects any state the test set since the last
        // frame rather than an older layout.
        frame();
        click_at(centre_of(text));
    }

    // The 36-point runs of the digit display (digits and dots), left to right.
    std::vector<DrawnText> display_runs() const {
        std::vector<DrawnText> runs = h.texts();
        // Only runs within half a point of size 36 are kept, so labels drawn in other sizes drop
        // out; the sort by left edge then makes display_text read as the number does on screen.
        std::erase_if(runs, [](const DrawnText& t) { return std::fabs(t.size - 36.0f) > 0.5f; });
        std::sort(runs.begin(), runs.end(), [](const DrawnText& a, const DrawnText& b) {
            return a.rect.min.x < b.rect.min.x;
        });
        return runs;
    }
    std::vector<DrawnText> digit_runs() const {
        std::vector<DrawnText> runs = display_runs();
        // Without the dots, index i here is the i-th digit from the left, the indexing the mark
        // and click tables below use.
        std::erase_if(runs, [](const DrawnText& t) { return t.text == "."; });
        return runs;
    }
    std::string display_text() const {
        std::string out;
        // Joining the runs left to right rebuilds the shown string, e.g. "14.074.000" for
        // 14'074'000 Hz.
        for (const DrawnText& t : display_runs()) {
            out += t.text;
        }
        return out;
    }
};

// --- digit display ------------------------------------------------------------------------

struct DisplayCase {
    std::uint64_t hz;
    const char* shown;
};

// Names a case by its frequency, e.g. 475000Hz for the first row of the table below.
std::string label_of(const DisplayCase& c) {
    return fmt::format("{}Hz", c.hz);
}

class VfoDigitRow : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(VfoDigitRow, ZeroPadsAndDotsTheFrequency) {
    VfoScene s;
    s.app.tuning.frequency = GetParam().hz;
    s.frame();
    EXPECT_EQ(s.display_text(), GetParam().shown);
    // One drawn run per digit: the count of digit runs must match the digit list vfo_digits gives
    // for the same frequency.
    EXPECT_EQ(vfo_digits(GetParam().hz).size(), s.digit_runs().size());
}

// The display pads to at least eight digits and puts a dot every three digits from the right:
// 475'000 shows as 00.475.000, while 100'000'000 and 1'296'000'000 grow to nine and ten digits
// with no padding.
INSTANTIATE_TEST_SUITE_P(Table, VfoDigitRow,
                         ::testing::Values(DisplayCase{475'000, "00.475.000"},
                                           DisplayCase{99'999'999, "99.999.999"},
                                           DisplayCase{100'000'000, "100.000.000"},
                                           DisplayCase{1'296'000'000, "1.296.000.000"}),
                         test::ByLabel());

// The display's and the knob's colours as designed; the other tests find them by these names.
TEST(VfoWindow, FixedColoursAreTheDesignedOnes) {
    EXPECT_EQ(kVfoDigit, rgb(120, 255, 180));
    EXPECT_EQ(kVfoStepDigit, rgb(255, 235, 59));
    EXPECT_EQ(kVfoStepDigitDim, rgb(30, 45, 35));
    EXPECT_EQ(kKnobFace, rgb(25, 25, 28));
    EXPECT_EQ(kKnobDot, rgb(10, 10, 12));
}

TEST(VfoDigitRow, DigitsAndDotsAreOnePointApart) {
    VfoScene s;
    s.app.tuning.frequency = 1'296'000'000;
    s.app.tuning.vfo_step = 0; // no digit marked: every digit in the same colour
    s.frame();
    const auto runs = s.display_runs();
    ASSERT_EQ(runs.size(), 13u);
    // Text lands on whole points, so each place is off by less than one point from the
    // exact sum of advances plus one point per gap.
    float exact = 0.0f;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        // Worked: for i = 2, exact is the advance of "1" plus 1 plus the advance of "." plus 1,
        // and run 2's origin must lie within 0.99 of that sum to the right of run 0's origin.
        exact += runs[i - 1].font->GetCharAdvance(runs[i - 1].text[0]) + 1.0f;
        EXPECT_NEAR(runs[i].origin.x - runs[0].origin.x, exact, 0.99f) << i;
        // With vfo_step 0, each run checked here, dots included, must be in the plain digit
        // colour.
        EXPECT_EQ(runs[i].color, kVfoDigit.u32());
    }
}

struct MarkCase {
    std::uint64_t hz;
    std::uint64_t step;
    int marked; // index among the digits, -1 for none
};

// Names a case by frequency and step, e.g. 14074000Hz_step_10.
std::string label_of(const MarkCase& c) {
    return fmt::format("{}Hz_step_{}", c.hz, c.step);
}

class VfoStepDigit : public ::testing::TestWithParam<MarkCase> {};

TEST_P(VfoStepDigit, IsYellowWhereTheStepsPowerOfTenStands) {
    const MarkCase& c = GetParam();
    VfoScene s;
    s.app.tuning.frequency = c.hz;
    s.app.tuning.vfo_step = c.step;
    s.frame();
    const auto digits = s.digit_runs();
    ASSERT_EQ(digits.size(), vfo_digits(c.hz).size());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Only the digit whose index equals marked may be yellow; every other digit, and all of
        // them when marked is -1, must be in the plain digit colour.
        const bool marked = static_cast<int>(i) == c.marked;
        EXPECT_EQ(digits[i].color, marked ? kVfoStepDigit.u32() : kVfoDigit.u32()) << "digit " << i;
    }
}

// The marked index counts from the left: in the eight digits of 14'074'000 a step of 10 is 10^1,
// one place from the right, so index 8 - 1 - 1 = 6; 500 rounds to 10^3, index 4. In the nine
// digits of 145'500'000, 10^6 is index 2. 10^9 has no place in eight digits, so none is marked,
// but in the ten digits of 1'296'000'000 it is index 0.
INSTANTIATE_TEST_SUITE_P(Table, VfoStepDigit,
                         ::testing::Values(MarkCase{14'074'000, 10, 6},
                                           MarkCase{14'074'000, 500, 4}, // round(log10 500) = 3
                                           MarkCase{14'074'000, 1, 7},
                                           MarkCase{145'500'000, 1'000'000, 2},
                                           MarkCase{14'074'000, 1'000'000'000, -1},
                                           MarkCase{1'296'000'000, 1'000'000'000, 0}),
                         test::ByLabel());

struct DigitClickCase {
    std::uint64_t hz;
    std::size_t digit;
    // The step the click must choose: the power of ten at that digit's place.
    std::uint64_t step;
    // The name the step line must show for that step afterwards.
    const char* label;
};

// Names a case by frequency and digit index, e.g. 14074000Hz_digit_7.
std::string label_of(const DigitClickCase& c) {
    return fmt::format("{}Hz_digit_{}", c.hz, c.digit);
}

class VfoDigitClick : public ::testing::TestWithParam<DigitClickCase> {};

TEST_P(VfoDigitClick, PicksTheStepAndSendsNothing) {
    const DigitClickCase& c = GetParam();
    VfoScene s;
    // Synced, so an empty drain at the end shows that picking a step sends nothing even when
    // commands could go out.
    TestLink link = TestLink::attach(s.app, true);
    s.app.tuning.frequency = c.hz;
    s.frame();
    const auto digits = s.digit_runs();
    ASSERT_GT(digits.size(), c.digit);
    // The click lands on the centre of the chosen digit's run as drawn in the frame before.
    s.click_at(digits[c.digit].rect.center());
    EXPECT_EQ(s.app.tuning.vfo_step, c.step);
    s.frame();
    // One more frame so the step line is redrawn with the new step; its text must appear exactly
    // once.
    EXPECT_EQ(s.h.texts_equal(std::string("TUNING STEP: ") + c.label).size(), 1u);
    EXPECT_EQ(s.app.tuning.frequency, c.hz);
    EXPECT_TRUE(link.drain().empty());
}

// Clicking digit i of an n-digit number picks 10^(n-1-i): digit 3 of 1'296'000'000 gives 10^6,
// shown as "1 MHz", and digit 3 of 145'500'000 gives 10^5, "100 kHz". The steps with no named
// entry here, 10^9 and 10^7, read "Custom".
INSTANTIATE_TEST_SUITE_P(Table, VfoDigitClick,
                         ::testing::Values(DigitClickCase{1'296'000'000, 0, 1'000'000'000,
                                                          "Custom"},
                                           DigitClickCase{1'296'000'000, 3, 1'000'000, "1 MHz"},
                                           DigitClickCase{14'074'000, 7, 1, "1 Hz"},
                                           DigitClickCase{14'074'000, 4, 1'000, "1 kHz"},
                                           DigitClickCase{14'074'000, 0, 10'000'000, "Custom"},
                                           DigitClickCase{145'500'000, 3, 100'000, "100 kHz"}),
                         test::ByLabel());

TEST(VfoDigitRow, HoveringShowsTheHandAndBlinksTheStepDigitEveryQuarterSecond) {
    VfoScene s;
    s.app.tuning.vfo_step = 1'000; // digit 4 of 14.074.000
    s.frame();
    // The pointer is parked on the marked digit; the next two frames let the hover state and then
    // the blink catch up.
    s.h.mouse_move(s.digit_runs()[4].rect.center());
    s.frame();
    s.frame(); // vfo_hovered of the frame before decides the blink
    EXPECT_EQ(s.h.mouse_cursor(), ImGuiMouseCursor_Hand);
    int dim = 0;
    int lit = 0;
    // Both counters must end above zero, so the 40 frames must span at least one quarter-second
    // boundary of the harness clock.
    for (int i = 0; i < 40; ++i) {
        s.frame();
        // The expected colour comes from the same clock: floor(t * 4) even means dim, odd means
        // lit. At t = 0.3, floor(1.2) = 1 is odd, so the digit is lit.
        const bool even = static_cast<long long>(std::floor(ImGui::GetTime() * 4.0)) % 2 == 0;
        const ImU32 colour = s.digit_runs()[4].color;
        EXPECT_EQ(colour, even ? kVfoStepDigitDim.u32() : kVfoStepDigit.u32())
            << "t = " << ImGui::GetTime();
        (even ? dim : lit) += 1;
    }
    EXPECT_GT(dim, 0);
    EXPECT_GT(lit, 0);

    // (5, 5) lies outside the body, so vfo_hovered turns false and the blinking must stop.
    s.h.mouse_move(ImVec2(5, 5));
    s.frame(); // the frame that notices the pointer has left
    // With the pointer off the body, the marked digit must stay lit in every frame.
    for (int i = 0; i < 20; ++i) {
        s.frame();
        ASSERT_EQ(s.digit_runs()[4].color, kVfoStepDigit.u32()) << "no blinking off the body";
    }
}

// --- hover --------------------------------------------------------------------------------

TEST(VfoWindow, HoveredFollowsThePointerOverTheBody) {
    VfoScene s;
    s.frame();
    const ImVec2 heading = s.centre_of("ETAT DOUBLE VFO");
    const ImVec2 button = s.centre_of("USB");
    const ImVec2 ptt = s.centre_of("RX VEILLE");
    struct Step {
        ImVec2 at;
        bool hovered;
    };
    const Step steps[] = {{heading, true}, {ImVec2(5, 300), false},
                          {button, true},  {ptt, false}, // the push-to-talk row lies below the body
                          {heading, true}, {ImVec2(795, 5), false}};
    // Each step moves the pointer and draws one frame; vfo_hovered must follow within that frame,
    // and the return to the heading checks that it turns true again after being false.
    for (const Step& step : steps) {
        s.h.mouse_move(step.at);
        s.frame();
        EXPECT_EQ(s.app.vfo_window.vfo_hovered, step.hovered) << step.at.x << ", " << step.at.y;
    }
}

TEST(VfoWindow, BodyIsCentredAndAtMost400Wide) {
    // 800 leaves room beyond the 400 cap; 300 does not, so there the body takes all the available
    // width.
    for (const float width : {800.0f, 300.0f}) {
        // A new fixture and harness for each width, since the harness's size is given when it is
        // made.
        AppFixture fx;
        StationApp app = fx.build();
        ImGuiHarness h{ImVec2(width, 720)};
        // Drawn the way VfoScene draws: theme first, then the window.
        h.frame([&] {
            apply_theme(build_theme_style(app.selected_theme));
            draw_vfo_window(app);
        });
        const auto heading = h.texts_equal("ETAT DOUBLE VFO");
        ASSERT_EQ(heading.size(), 1u);
        const float padding = ImGui::GetStyle().WindowPadding.x;
        const float available = width - 2 * padding;
        const float body = std::min(400.0f, available);
        // Worked: if the padding were 8, width 800 gives available 784, body 400 and left = 8 +
        // floor(384 / 2) = 200; at width 300 the body is the full 284 and left is just the
        // padding. The floor keeps the body on a whole point.
        const float left = padding + std::floor((available - body) / 2);
        // The heading sits at the frame's inner margin of 12.
        EXPECT_NEAR(heading.front().origin.x, left + 12.0f, 0.5f) << width;
        // The push-to-talk row ends at the column's right edge with the 70-point latch.
        const auto latch = h.texts_equal("LOCK");
        ASSERT_EQ(latch.size(), 1u);
        // The latch is 70 points wide, so its label's centre stands 35 points in from the body's
        // right edge, give or take 2.
        EXPECT_NEAR(latch.front().rect.center().x, left + body - 35.0f, 2.0f) << width;
    }
}

// --- knob ---------------------------------------------------------------------------------

struct KnobCase {
    const char* name;
    std::uint64_t start;
    std::uint64_t step;
    ImVec2 move; // pointer movement in one frame while held
    std::uint64_t expected;
    // Points of movement left over after whole steps, signed like the movement.
    float remainder;
};

class VfoKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P(VfoKnob, TunesByEveryWholeFivePoints) {
    const KnobCase& c = GetParam();
    VfoScene s;
    s.app.connection.selected_radio = RadioModel::Ic705;
    // Both the current frequency and VFO A's are set, and both are checked after the drag, so
    // tuning must write through to the active VFO as well.
    s.app.tuning.frequency = s.app.tuning.vfo_a.frequency = c.start;
    s.app.tuning.vfo_step = c.step;
    s.frame();
    // The knob is found by its face colour; the centre of those bounds is where the pointer
    // presses.
    const auto face = s.h.color_bounds(kKnobFace.u32());
    ASSERT_TRUE(face.has_value());
    const ImVec2 centre = face->center();
    s.h.mouse_move(centre);
    s.frame();
    // The pointer reached the knob in the frame before and presses in this one, so the press frame
    // has no movement to count.
    s.h.mouse_down();
    s.frame();
    EXPECT_EQ(s.app.tuning.frequency, c.start) << "pressing alone does not tune";
    s.h.mouse_move(ImVec2(centre.x + c.move.x, centre.y + c.move.y));
    s.frame();
    EXPECT_EQ(s.app.tuning.frequency, c.expected);
    EXPECT_EQ(s.app.tuning.vfo_a.frequency, c.expected);
    EXPECT_FLOAT_EQ(s.app.vfo_window.drag_accumulator.remainder_points, c.remainder);
    // The angle grows by 0.05 radians per point of x minus y: moving right or up turns it forward,
    // so Right12 and Up12 both give 0.6, and Diagonal (4, 4) gives 0.
    EXPECT_FLOAT_EQ(s.app.vfo_window.drag_accumulator.angle_radians, 0.05f * (c.move.x - c.move.y));
    s.h.mouse_up();
    s.frame();
}

// Worked: Right12 moves 12 points, two whole fives at step 10 (+20) with 2 left over; Left7 is one
// five down at step 100 (-100) with -2 left; Under5 keeps all 4 as remainder. BelowTheFloor turns
// one step of 1'000'000 down from 40'000 and is expected to end at 30'000 with nothing left over.
INSTANTIATE_TEST_SUITE_P(
    Table, VfoKnob,
    ::testing::Values(KnobCase{"Right12", 14'074'000, 10, {12, 0}, 14'074'020, 2},
                      KnobCase{"Up12", 14'074'000, 10, {0, -12}, 14'074'020, 2},
                      KnobCase{"Left7", 14'074'000, 100, {-7, 0}, 14'073'900, -2},
                      KnobCase{"Diagonal", 14'074'000, 10, {4, 4}, 14'074'000, 0},
                      KnobCase{"Under5", 14'074'000, 10, {4, 0}, 14'074'000, 4},
                      KnobCase{"BelowTheFloor", 40'000, 1'000'000, {-5, 0}, 30'000, 0}),
    test::ByLabel());

struct JumpCase {
    const char* name;
    ImVec2 from;        // where the pointer was in the last frame, relative to the knob
    std::uint64_t step; // tuning step
};

class VfoKnobPress : public ::testing::TestWithParam<JumpCase> {};

// The pointer comes from elsewhere and presses the knob in one frame: only the movement while
// the button is held turns it.
TEST_P(VfoKnobPress, CountsOnlyTheMovementWhileHeld) {
    const JumpCase& c = GetParam();
    VfoScene s;
    s.app.tuning.vfo_step = c.step;
    s.frame();
    const ImVec2 centre = s.h.color_bounds(kKnobFace.u32())->center();
    // The pointer starts far from the knob; if that jump counted, FromTheLeftAt1Hz alone would
    // bring 360 points, 72 steps down, into the press frame.
    s.h.mouse_move(ImVec2(centre.x + c.from.x, centre.y + c.from.y));
    s.frame();
    // Moving onto the knob and pressing happen in the same frame, the case the knob must not treat
    // as a drag.
    s.h.mouse_move(centre);
    s.h.mouse_down();
    s.frame();
    // 14'074'000 is the scene's frequency when the test sets none.
    EXPECT_EQ(s.app.tuning.frequency, 14'074'000u) << "the way to the knob turned it";
    EXPECT_FLOAT_EQ(s.app.vfo_window.drag_accumulator.angle_radians, 0.0f);
    EXPECT_FLOAT_EQ(s.app.vfo_window.drag_accumulator.remainder_points, 0.0f);
    // 10 points to the right while held is exactly two steps, with no remainder.
    s.h.mouse_move(ImVec2(centre.x + 10, centre.y));
    s.frame();
    EXPECT_EQ(s.app.tuning.frequency, 14'074'000u + 2 * c.step);
    s.h.mouse_up();
    s.frame();
    // Releasing the button tunes no further.
    EXPECT_EQ(s.app.tuning.frequency, 14'074'000u + 2 * c.step);
}

INSTANTIATE_TEST_SUITE_P(Table, VfoKnobPress,
                         ::testing::Values(JumpCase{"FromTheLeftAt1Hz", {-360, 0}, 1},
                                           JumpCase{"FromBelowAt1MHz", {0, 300}, 1'000'000},
                                           JumpCase{"FromTheDigitsAt10Hz", {40, -150}, 10}),
                         test::ByLabel());

TEST(VfoKnob, KeepsTheRemainderAcrossFramesAndShowsTheGrabCursor) {
    VfoScene s;
    s.app.tuning.vfo_step = 100;
    s.frame();
    const ImVec2 centre = s.h.color_bounds(kKnobFace.u32())->center();
    s.h.mouse_move(centre);
    s.frame();
    EXPECT_EQ(s.h.mouse_cursor(), ImGuiMouseCursor_Hand);
    s.h.mouse_down();
    s.frame();
    s.h.mouse_move(ImVec2(centre.x + 12, centre.y));
    s.frame();
    // 12 points at step 100: two steps (+200), with 2 points carried.
    EXPECT_EQ(s.app.tuning.frequency, 14'074'200u);
    EXPECT_FLOAT_EQ(s.app.vfo_window.drag_accumulator.remainder_points, 2.0f);
    // Three more points turn the carried 2 into 5: one more step (+100) and remainder 0, which
    // only happens if the remainder survives from the frame before.
    s.h.mouse_move(ImVec2(centre.x + 15, centre.y));
    s.frame();
    EXPECT_EQ(s.app.tuning.frequency, 14'074'300u);
    EXPECT_FLOAT_EQ(s.app.vfo_window.drag_accumulator.remainder_points, 0.0f);
    EXPECT_TRUE(s.app.vfo_window.vfo_hovered) << "dragging the knob is still over the body";
    s.h.mouse_up();
    s.frame();
    // The indicator is drawn at the knob's angle, 33 points out.
    const float angle = s.app.vfo_window.drag_accumulator.angle_radians;
    // The search for the dot colour is kept to a 90-point box around the knob.
    const Rect around{ImVec2(centre.x - 45, centre.y - 45), ImVec2(centre.x + 45, centre.y + 45)};
    const auto indicator = s.h.color_bounds(kKnobDot.u32(), around);
    ASSERT_TRUE(indicator.has_value());
    // After 15 points the angle is 0.75 radians, so the dot should sit near (centre.x + 24.1,
    // centre.y + 22.5), with y growing downward.
    EXPECT_NEAR(indicator->center().x, centre.x + 33 * std::cos(angle), 0.6f);
    EXPECT_NEAR(indicator->center().y, centre.y + 33 * std::sin(angle), 0.6f);
}

// --- mode and data ------------------------------------------------------------------------

struct LinkCase {
    const char* name;
    bool connected;
    bool synced;
    // Whether commands are expected: only when the link is both connected and synced.
    bool sends;
};

const LinkCase kLinkCases[] = {{"Synced", true, true, true},
                               {"NotSynced", true, false, false},
                               {"Disconnected", false, true, false}};

class VfoModeButton : public ::testing::TestWithParam<LinkCase> {};

TEST_P(VfoModeButton, SetsTheModeAndSendsModeThenDataWhenSynced) {
    const LinkCase& c = GetParam();
    VfoScene s;
    // attach takes the synced flag; connected is then set on its own, which gives the Disconnected
    // row a synced but unconnected link.
    TestLink link = TestLink::attach(s.app, c.synced);
    s.app.link.connected = c.connected;
    // VFO B is active with filter 2 and data mode on, so the test can see that a mode change
    // leaves filter and data alone and lands on B, not on A.
    s.app.tuning.active_vfo = 1;
    s.app.tuning.filter = s.app.tuning.vfo_b.filter = 2;
    s.app.tuning.is_data_mode = s.app.tuning.vfo_b.is_data_mode = true;
    // The clock moves on first, so a last_user_change equal to now can only come from the click.
    s.fx.clock.advance(std::chrono::seconds(3));

    s.click_text("CW");
    EXPECT_EQ(s.app.tuning.mode, Mode::Cw);
    EXPECT_EQ(s.app.tuning.vfo_b.mode, Mode::Cw);
    EXPECT_EQ(s.app.tuning.vfo_a.mode, Mode::Usb);
    EXPECT_EQ(s.app.tuning.filter, 2);
    EXPECT_TRUE(s.app.tuning.is_data_mode);
    EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    // set_mode carries the current filter, 2 here, and the data flag is sent again right after it,
    // in that order.
    const std::vector<CatCommand> expected = {CatCommand::set_mode(2, Mode::Cw),
                                              CatCommand::set_data_mode(true)};
    EXPECT_EQ(described(link.drain()), described(c.sends ? expected : std::vector<CatCommand>{}));

    s.frame();
    // A selected button draws its label twice; the mode left behind goes back to one run.
    EXPECT_EQ(s.h.texts_equal("CW").size(), 2u) << "selected: drawn twice";
    EXPECT_EQ(s.h.texts_equal("USB").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, VfoModeButton, ::testing::ValuesIn(kLinkCases), test::ByLabel());

TEST(VfoDataButton, InvertsTheCurrentAndActiveFlagsAndSendsTheNewValue) {
    VfoScene s;
    TestLink link = TestLink::attach(s.app, true);
    // VFO A is active by default, so the toggle must reach the current flag and A's, never B's.
    s.click_text("DATA (D)");
    EXPECT_TRUE(s.app.tuning.is_data_mode);
    EXPECT_TRUE(s.app.tuning.vfo_a.is_data_mode);
    EXPECT_FALSE(s.app.tuning.vfo_b.is_data_mode);
    s.click_text("DATA (D)");
    EXPECT_FALSE(s.app.tuning.is_data_mode);
    EXPECT_FALSE(s.app.tuning.vfo_a.is_data_mode);
    // Each click sends the new value: true, then false.
    EXPECT_EQ(described(link.drain()),
              described({CatCommand::set_data_mode(true), CatCommand::set_data_mode(false)}));
}

// --- VFO operations -----------------------------------------------------------------------

// A distinct setting on each VFO; B is active when `b_active`.
void two_vfos(StationApp& app, bool b_active) {
    app.tuning.vfo_a.frequency = 14'074'000;
    app.tuning.vfo_a.mode = Mode::Usb;
    app.tuning.vfo_a.filter = 1;
    app.tuning.vfo_a.is_data_mode = false;
    app.tuning.vfo_b.frequency = 7'100'000;
    app.tuning.vfo_b.mode = Mode::Lsb;
    app.tuning.vfo_b.filter = 3;
    app.tuning.vfo_b.is_data_mode = true;
    app.tuning.active_vfo = b_active ? 1 : 0;
    // The current frequency, mode, filter and data flag are loaded from the active VFO, so each
    // test starts with them matching it.
    load_current_from_active_vfo(app);
}

TEST(VfoOperations, EqualizeCopiesTheActiveVfoIntoTheOtherAndKeepsTheCurrentValues) {
    // Both directions, each in a fresh scene: the label stays "A = B", but the copy goes from
    // whichever VFO is active into the other.
    for (const bool b_active : {true, false}) {
        VfoScene s;
        TestLink link = TestLink::attach(s.app, true);
        two_vfos(s.app, b_active);
        s.click_text("A = B");
        const std::uint64_t expected = b_active ? 7'100'000 : 14'074'000;
        EXPECT_EQ(s.app.tuning.vfo_a.frequency, expected);
        EXPECT_EQ(s.app.tuning.vfo_b.frequency, expected);
        EXPECT_EQ(s.app.tuning.vfo_a.mode, s.app.tuning.vfo_b.mode);
        EXPECT_EQ(s.app.tuning.vfo_a.filter, s.app.tuning.vfo_b.filter);
        EXPECT_EQ(s.app.tuning.vfo_a.is_data_mode, s.app.tuning.vfo_b.is_data_mode);
        EXPECT_EQ(s.app.tuning.vfo_a.mode, b_active ? Mode::Lsb : Mode::Usb);
        EXPECT_EQ(s.app.tuning.frequency, expected);
        EXPECT_EQ(s.app.tuning.active_vfo, b_active ? 1 : 0);
        // A single equalize command, whichever direction the copy went.
        EXPECT_EQ(described(link.drain()), described({CatCommand::equalize_vfo()}));
    }
}

TEST(VfoOperations, ExchangeMakesTheOtherVfoCurrent) {
    VfoScene s;
    TestLink link = TestLink::attach(s.app, true);
    two_vfos(s.app, false);
    s.click_text("A / B");
    EXPECT_EQ(s.app.tuning.active_vfo, 1);
    EXPECT_EQ(s.app.tuning.frequency, 7'100'000u);
    EXPECT_EQ(s.app.tuning.mode, Mode::Lsb);
    EXPECT_EQ(s.app.tuning.filter, 3);
    EXPECT_TRUE(s.app.tuning.is_data_mode);
    // frequency_text gives MHz with six decimals: 7'100'000 Hz reads "7.100000".
    EXPECT_EQ(s.app.tuning.frequency_text, "7.100000");
    EXPECT_EQ(s.app.tuning.vfo_a.frequency, 14'074'000u) << "the VFOs keep their own values";
    s.click_text("A / B");
    EXPECT_EQ(s.app.tuning.active_vfo, 0);
    EXPECT_EQ(s.app.tuning.frequency, 14'074'000u);
    // Each click sends its own exchange command.
    EXPECT_EQ(described(link.drain()),
              described({CatCommand::exchange_vfo(), CatCommand::exchange_vfo()}));
}

TEST(VfoOperations, SplitTogglesAndShowsSelected) {
    VfoScene s;
    TestLink link = TestLink::attach(s.app, true);
    s.click_text("SPLIT");
    EXPECT_TRUE(s.app.tuning.split_active);
    s.frame();
    // A selected split button draws its label twice.
    EXPECT_EQ(s.h.texts_equal("SPLIT").size(), 2u);
    s.click_text("SPLIT");
    EXPECT_FALSE(s.app.tuning.split_active);
    // The new state is sent on each toggle: true, then false.
    EXPECT_EQ(described(link.drain()),
              described({CatCommand::set_split(true), CatCommand::set_split(false)}));
}

TEST(VfoBlocks, ShowFrequencyModeAndTheActivateButtonOnTheOtherVfo) {
    VfoScene s;
    TestLink link = TestLink::attach(s.app, true);
    two_vfos(s.app, false);
    s.frame();
    // The block frequencies pad like the main display: 7'100'000 shows as 07.100.000.
    EXPECT_EQ(s.h.texts_equal("14.074.000 MHz").size(), 1u);
    EXPECT_EQ(s.h.texts_equal("07.100.000 MHz").size(), 1u);
    // Each block also shows its mode and filter number in brackets.
    EXPECT_EQ(s.h.texts_equal("[USB / FIL1]").size(), 1u);
    EXPECT_EQ(s.h.texts_equal("[LSB / FIL3]").size(), 1u);
    const auto actif = s.h.texts_equal("actif");
    const auto activer = s.h.texts_equal("Activer");
    ASSERT_EQ(actif.size(), 1u);
    ASSERT_EQ(activer.size(), 1u);
    // "actif" marks the active VFO and "Activer" is the button on the other; with A active, the
    // mark is higher because A's block lies above B's.
    EXPECT_LT(actif.front().rect.min.y, activer.front().rect.min.y) << "A above B";
    EXPECT_EQ(actif.front().color, palette::kLiveGreen.u32());

    s.fx.clock.advance(std::chrono::seconds(2));
    // Pressing Activer on B must select it, load it into the current settings, stamp the user
    // change and send select_vfo(1).
    s.click_at(activer.front().rect.center());
    EXPECT_EQ(s.app.tuning.active_vfo, 1);
    EXPECT_EQ(s.app.tuning.frequency, 7'100'000u);
    EXPECT_EQ(s.app.tuning.mode, Mode::Lsb);
    EXPECT_EQ(s.app.tuning.frequency_text, "7.100000");
    EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    EXPECT_EQ(described(link.drain()), described({CatCommand::select_vfo(1)}));
    s.frame();
    ASSERT_EQ(s.h.texts_equal("actif").size(), 1u);
    // After a frame the mark has moved to B, so it now lies below the Activer button drawn on A.
    EXPECT_GT(s.h.texts_equal("actif").front().rect.min.y,
              s.h.texts_equal("Activer").front().rect.min.y);
}

// --- push-to-talk -------------------------------------------------------------------------

struct PttCase {
    const char* name;
    bool synced;
    // The label shown before transmitting, which depends on whether the link is synced.
    const char* before;
    bool sends;
};

class VfoPtt : public ::testing::TestWithParam<PttCase> {};

TEST_P(VfoPtt, TransmitButtonTogglesAndSendsOnlyWhenSynced) {
    const PttCase& c = GetParam();
    VfoScene s;
    TestLink link = TestLink::attach(s.app, c.synced);
    s.click_text(c.before);
    // transmitting turns on whether or not the link can send; only the commands depend on it.
    EXPECT_TRUE(s.app.transmit.transmitting);
    s.frame();
    // While transmitting, the button is drawn selected and the receive label is gone.
    EXPECT_EQ(s.h.texts_equal("TX ACTIF").size(), 2u) << "selected while transmitting";
    EXPECT_TRUE(s.h.texts_equal(c.before).empty());
    s.click_text("TX ACTIF");
    EXPECT_FALSE(s.app.transmit.transmitting);
    s.frame();
    EXPECT_EQ(s.h.texts_equal(c.before).size(), 1u);
    const std::vector<CatCommand> sent = {CatCommand::set_ptt(true), CatCommand::set_ptt(false)};
    EXPECT_EQ(described(link.drain()), described(c.sends ? sent : std::vector<CatCommand>{}));
}

// An unsynced link shows "RX VEILLE", a synced one "RX ACTIF".
INSTANTIATE_TEST_SUITE_P(Table, VfoPtt,
                         ::testing::Values(PttCase{"NotSynced", false, "RX VEILLE", false},
                                           PttCase{"Synced", true, "RX ACTIF", true}),
                         test::ByLabel());

// The link has not got the release to the radio: the button reads TX, and a press releases.
TEST(VfoPtt, AReleaseOwedReadsAsTransmittingAndAPressReleases) {
    VfoScene s;
    TestLink link = TestLink::attach(s.app, true);
    // release_owed alone, with transmitting left false, must make the button read as transmitting.
    s.app.transmit.release_owed = true;
    s.frame();
    EXPECT_EQ(s.h.texts_equal("TX ACTIF").size(), 2u) << "selected while owed";
    EXPECT_TRUE(s.h.texts_equal("RX ACTIF").empty());
    s.click_text("TX ACTIF");
    EXPECT_FALSE(s.app.transmit.transmitting);
    // The press sends only the release.
    EXPECT_EQ(described(link.drain()), described({CatCommand::set_ptt(false)}));
    // The event clearing the owed release goes through the link's event queue; send returning true
    // means it was queued, and apply_cat_events then applies it to the app.
    ASSERT_TRUE(link.events.send(CatEvent::with_flag(CatEvent::Kind::ReleaseOwed, false)));
    apply_cat_events(s.app, *s.fx.ui);
    s.frame();
    // After that the button reads "RX ACTIF" once, no longer selected.
    EXPECT_EQ(s.h.texts_equal("RX ACTIF").size(), 1u);
}

TEST(VfoPtt, LatchTogglesLocallyAndSendsNothing) {
    VfoScene s;
    TestLink link = TestLink::attach(s.app, true);
    // The clock moves on so that the stamp can be tied to the click.
    s.fx.clock.advance(std::chrono::seconds(1));
    s.click_text("OFF"); // second line of "LOCK\nOFF"
    EXPECT_TRUE(s.app.transmit.tx_lock);
    EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    s.frame();
    // The selected latch draws both lines twice, now "LOCK" and "ON".
    EXPECT_EQ(s.h.texts_equal("ON").size(), 2u);
    EXPECT_EQ(s.h.texts_equal("LOCK").size(), 2u);
    // The latch is local: nothing goes to the link.
    EXPECT_TRUE(link.drain().empty());
}

} // namespace
} // namespace talvane::gui
