/*
 * Tests the reception window in two layers. The first layer checks the pure helpers that turn a
 * one-byte meter reading into a value text, a lit-segment count and an S-meter colour, plus the
 * split of a row into button widths. The second layer drives draw_reception_window through
 * ReceptionScene, which runs frames in an ImGui harness, finds text runs by their exact string and
 * filled rectangles by colour, and clicks at the centre of a text. Click tests attach a TestLink
 * to the app, click, then drain the link to compare the queued CAT commands. A fresh frame after
 * the clicks shows the selection, which draws the chosen caption twice.
 */
#include "gui/windows/reception_window.hpp"

#include <chrono>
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

using test::described;
using test::PrintTo;
using test::TestLink;
using Kind = CatCommand::Kind;

constexpr float kFringe = 0.5f; // anti-aliased fills keep their opaque vertices this far inside

// The metering window drawn in a harness as the shell does: theme first, then the content.
struct ReceptionScene : WindowScene<draw_reception_window> {
    // The 320-point width is repeated in bar_under's search band and in the layout test's
    // arithmetic, so all three must change together.
    ReceptionScene() : WindowScene(ImVec2(320, 700)) {}

    // Every call overwrites runs_, so the returned pointer lasts only until the next first_text;
    // callers that need two runs at once copy the first out.
    const DrawnText* first_text(std::string_view text) const {
        runs_ = h.texts_equal(text);
        return runs_.empty() ? nullptr : &runs_.front();
    }
    // Runs a frame first so the text positions match the current state, then clicks the centre of
    // the first matching run; on a missing text the fatal assertion ends this helper, so nothing
    // is clicked.
    void click_text(std::string_view text) {
        frame();
        const DrawnText* run = first_text(text);
        ASSERT_NE(run, nullptr) << "no text \"" << text << "\" drawn";
        h.click(run->rect.center(), draw());
    }
    // The bar drawn under a meter's label (its background, less the anti-aliasing fringe).
    std::optional<Rect> bar_under(std::string_view label) const {
        const DrawnText* run = first_text(label);
        if (run == nullptr) {
            return std::nullopt;
        }
        const Rect below{ImVec2(0, run->rect.max.y), ImVec2(320, run->rect.max.y + 24)};
        return h.color_bounds(kMeterBarFill.u32(), below);
    }

    // Mutable so the const lookups can keep the harness's result alive behind the returned
    // pointer.
    mutable std::vector<DrawnText> runs_;
};

// --- value texts and segments ---------------------------------------------------------------

struct ValueCase {
    // Readings are held as int so the tables can write 0 to 255 and the test narrows them to the
    // radio's byte.
    MeterKind kind;
    int reading;
    const char* text;
};

// Indexes the names by the enum's numeric value, so they follow the enumerators' order; this gives
// case names such as S_reading_120.
std::string label_of(const ValueCase& c) {
    constexpr const char* meters[] = {"S", "Po", "Swr", "Alc", "Comp"};
    return fmt::format("{}_reading_{}", meters[static_cast<int>(c.kind)], c.reading);
}

class MeterValueText : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MeterValueText, FollowsTheMetersOwnRule) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(meter_value_text(c.kind, static_cast<std::uint8_t>(c.reading)), c.text);
}

// Below 120 each S unit spans 13 readings (12 → S0, 13 → S1, 117 → S9); from 120 up, every two
// readings add one dB, dropping halves: 121 → +0dB, 255 → (255 − 120) / 2 = 67.5 → +67dB.
INSTANTIATE_TEST_SUITE_P(
    SMeter, MeterValueText,
    ::testing::Values(ValueCase{MeterKind::S, 0, "S0"}, ValueCase{MeterKind::S, 12, "S0"},
                      ValueCase{MeterKind::S, 13, "S1"}, ValueCase{MeterKind::S, 25, "S1"},
                      ValueCase{MeterKind::S, 26, "S2"}, ValueCase{MeterKind::S, 117, "S9"},
                      ValueCase{MeterKind::S, 119, "S9"}, ValueCase{MeterKind::S, 120, "S9 +0dB"},
                      ValueCase{MeterKind::S, 121, "S9 +0dB"},
                      ValueCase{MeterKind::S, 122, "S9 +1dB"},
                      ValueCase{MeterKind::S, 255, "S9 +67dB"}),
    test::ByLabel());
// 213 is full scale at 100W and higher readings stay at 100W; 107 is about half of it and reads
// 50W.
INSTANTIATE_TEST_SUITE_P(Power, MeterValueText,
                         ::testing::Values(ValueCase{MeterKind::Po, 0, "0W"},
                                           ValueCase{MeterKind::Po, 107, "50W"},
                                           ValueCase{MeterKind::Po, 213, "100W"},
                                           ValueCase{MeterKind::Po, 255, "100W"}),
                         test::ByLabel());
// 15, 45 and 75 land exactly on a half tenth (1.25, 1.75, 2.25): half away from zero.
INSTANTIATE_TEST_SUITE_P(
    Swr, MeterValueText,
    ::testing::Values(ValueCase{MeterKind::Swr, 0, "1.0"}, ValueCase{MeterKind::Swr, 3, "1.0"},
                      ValueCase{MeterKind::Swr, 6, "1.1"}, ValueCase{MeterKind::Swr, 15, "1.3"},
                      ValueCase{MeterKind::Swr, 45, "1.8"}, ValueCase{MeterKind::Swr, 60, "2.0"},
                      ValueCase{MeterKind::Swr, 75, "2.3"}, ValueCase{MeterKind::Swr, 120, "3.0"},
                      ValueCase{MeterKind::Swr, 121, ">3.0"},
                      ValueCase{MeterKind::Swr, 255, ">3.0"}),
    test::ByLabel());
// ALC reaches 100% at 120 and COMP 25dB at 210; both clamp there, so 255 reads the same as the
// full-scale value.
INSTANTIATE_TEST_SUITE_P(
    AlcAndComp, MeterValueText,
    ::testing::Values(ValueCase{MeterKind::Alc, 0, "0%"}, ValueCase{MeterKind::Alc, 60, "50%"},
                      ValueCase{MeterKind::Alc, 63, "52%"}, ValueCase{MeterKind::Alc, 120, "100%"},
                      ValueCase{MeterKind::Alc, 255, "100%"}, ValueCase{MeterKind::Comp, 0, "0dB"},
                      ValueCase{MeterKind::Comp, 105, "13dB"},
                      ValueCase{MeterKind::Comp, 200, "24dB"},
                      ValueCase{MeterKind::Comp, 210, "25dB"},
                      ValueCase{MeterKind::Comp, 255, "25dB"}),
    test::ByLabel());

// full_scale is the reading that lights all 24 segments; lit is the expected count.
struct LitCase {
    int reading;
    float full_scale;
    int lit;
};

std::string label_of(const LitCase& c) {
    return fmt::format("{} of {}", c.reading, c.full_scale);
}

class LitSegments : public ::testing::TestWithParam<LitCase> {};

TEST_P(LitSegments, RoundTheClampedFractionOf24) {
    const LitCase& c = GetParam();
    EXPECT_EQ(lit_segments(static_cast<std::uint8_t>(c.reading), c.full_scale), c.lit);
}

// 107 of 213 gives 24 × 0.502 = 12.06, so 12 segments; 255 of 213 clamps the fraction to 1, so 24;
// an exact half such as 1.5 rounds up to 2.
INSTANTIATE_TEST_SUITE_P(Table, LitSegments,
                         ::testing::Values(LitCase{0, 241, 0}, LitCase{213, 213, 24},
                                           LitCase{255, 213, 24}, LitCase{107, 213, 12},
                                           LitCase{235, 241, 23}, // 23.40
                                           LitCase{236, 241, 24}, // 23.50: at least 23.5/24
                                           LitCase{1, 16, 2},     // exactly 1.5
                                           LitCase{3, 16, 5},     // exactly 4.5
                                           LitCase{60, 120, 12}, LitCase{255, 120, 24}),
                         test::ByLabel());

struct ColourCase {
    int reading;
    Color colour;
};

std::string label_of(const ColourCase& c) {
    return fmt::format("reading {}", c.reading);
}

class SMeterColour : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SMeterColour, RunsFromGreenThroughAmberToRed) {
    EXPECT_EQ(s_meter_colour(static_cast<std::uint8_t>(GetParam().reading)), GetParam().colour);
}

// The colour runs from green at 0 to amber around 120 to 121, then to red at 241; 240 is still one
// step short at (255, 1, 39), and every reading from 241 up stays at (255, 0, 40).
INSTANTIATE_TEST_SUITE_P(
    Table, SMeterColour,
    ::testing::Values(ColourCase{0, rgb(0, 230, 118)}, ColourCase{1, rgb(2, 229, 117)},
                      ColourCase{60, rgb(126, 222, 59)}, ColourCase{120, rgb(253, 215, 0)},
                      ColourCase{121, rgb(255, 214, 0)}, ColourCase{200, rgb(255, 73, 26)},
                      ColourCase{240, rgb(255, 1, 39)}, ColourCase{241, rgb(255, 0, 40)},
                      ColourCase{255, rgb(255, 0, 40)}),
    test::ByLabel());

// From the table, three widths take (w − 72) / 3, so 280 gives 69.33, and two widths take (w − 10)
// / 2, so 280 gives 135; 100 and 20 show both floored at 10.
TEST(ButtonWidths, ShareTheRowAndNeverFallBelowTen) {
    struct Case {
        float w;
        float three;
        float two;
    };
    for (const Case& c : {Case{280, 214.0f / 3 - 2, 135}, Case{300, 76, 145}, Case{100, 10, 45},
                          Case{20, 10, 10}}) {
        EXPECT_FLOAT_EQ(three_button_width(c.w), c.three) << c.w;
        EXPECT_FLOAT_EQ(two_button_width(c.w), c.two) << c.w;
    }
}

// --- the drawn meters -----------------------------------------------------------------------

TEST(ReceptionMeters, BarLightsItsSegmentsInTheirBandColours) {
    ReceptionScene s;
    s.app.meters.s = 151; // 15.04 of 24: the green band and one amber segment lit
    s.frame();
    const auto bar = s.bar_under("Indicateur Signal (S-Meter / RX)");
    ASSERT_TRUE(bar.has_value());
    // bar_under returns the fill inset by the fringe, so growing it back by kFringe on each side
    // recovers the drawn bar, which is 14 points tall.
    const Rect outer{ImVec2(bar->min.x - kFringe, bar->min.y - kFringe),
                     ImVec2(bar->max.x + kFringe, bar->max.y + kFringe)};
    EXPECT_NEAR(outer.height(), 14.0f, 0.01f);
    // The outline colour must appear within one point outside the bar.
    EXPECT_TRUE(
        s.h.color_bounds(kMeterBarOutline.u32(), Rect{ImVec2(outer.min.x - 1, outer.min.y - 1),
                                                      ImVec2(outer.max.x + 1, outer.max.y + 1)})
            .has_value());

    // The 24 segments sit between 25 gaps of 1.5 points, and 25 × 1.5 = 37.5, so each segment gets
    // the rest of the width divided by 24.
    const float segment = (outer.width() - 37.5f) / 24;
    for (int i = 0; i < 24; ++i) {
        const float left = outer.min.x + 1.5f + static_cast<float>(i) * (segment + 1.5f);
        // The column is widened by 0.2 on each side so float placement does not lose the segment's
        // edge.
        const Rect column{ImVec2(left - 0.2f, outer.min.y),
                          ImVec2(left + segment + 0.2f, outer.max.y)};
        // A reading of 151 lights 15 segments, so indices 0 to 14 are lit and 15 to 23 are dim.
        const Color expected = segment_colour(i, i < 15);
        const auto drawn = s.h.color_bounds(expected.u32(), column);
        ASSERT_TRUE(drawn.has_value()) << "segment " << i;
        EXPECT_NEAR(drawn->min.x, left + kFringe, 0.05f) << i;
        EXPECT_NEAR(drawn->max.x, left + segment - kFringe, 0.05f) << i;
        // Segments are inset 2 points from the bar's top and bottom, then by the fringe of their
        // own fill.
        EXPECT_NEAR(drawn->min.y, outer.min.y + 2 + kFringe, 0.05f) << i;
        EXPECT_NEAR(drawn->max.y, outer.max.y - 2 - kFringe, 0.05f) << i;
    }
    // These pairs pin the bands: green up to 13, amber from 14 to 19, red from 20 to 23, with a
    // dark variant of each for unlit segments.
    EXPECT_EQ(segment_colour(0, true), rgb(0, 230, 118));
    EXPECT_EQ(segment_colour(13, false), rgb(10, 45, 25));
    EXPECT_EQ(segment_colour(14, true), rgb(255, 215, 0));
    EXPECT_EQ(segment_colour(19, false), rgb(55, 45, 10));
    EXPECT_EQ(segment_colour(20, true), rgb(255, 40, 40));
    EXPECT_EQ(segment_colour(23, false), rgb(55, 15, 15));
    EXPECT_EQ(kMeterBarFill, rgb(18, 18, 22));
    EXPECT_EQ(kMeterBarOutline, rgb(45, 45, 50));
}

// Setting transmitting takes effect on the very next frame: the S-meter and its value disappear
// and all four transmit meters are drawn.
TEST(ReceptionMeters, TransmittingReplacesTheSMeterByTheFourTransmitMetersInTheSameFrame) {
    ReceptionScene s;
    s.app.meters.s = 200;
    s.app.meters.po = 107;
    s.app.meters.swr = 60;
    s.app.meters.alc = 63;
    s.app.meters.comp = 210;
    s.frame();
    ASSERT_NE(s.first_text("Indicateur Signal (S-Meter / RX)"), nullptr);
    // 200 is 80 readings past 120, which reads +40dB; the value text takes the S-meter colour for
    // that reading.
    const DrawnText* s_value = s.first_text("S9 +40dB");
    ASSERT_NE(s_value, nullptr);
    EXPECT_EQ(s_value->color, s_meter_colour(200).u32());
    EXPECT_EQ(s.first_text("Puissance Émission (PO)"), nullptr);

    s.app.transmit.transmitting = true;
    s.frame();
    EXPECT_EQ(s.first_text("Indicateur Signal (S-Meter / RX)"), nullptr);
    EXPECT_EQ(s.first_text("S9 +40dB"), nullptr);
    struct Shown {
        const char* label;
        const char* value;
        ImU32 colour;
        int lit;
    };
    // The lit counts trace through lit_segments: 107 of 213 gives 12.06 → 12, and 60 of 120 gives
    // exactly 12.
    const Shown meters[] = {
        {"Puissance Émission (PO)", "50W", IM_COL32(255, 110, 64, 255), 12},
        {"Rapport d'Ondes Stationnaires (SWR)", "2.0", IM_COL32(245, 0, 87, 255), 12},
        {"Contrôle ALC", "52%", IM_COL32(41, 182, 246, 255), 13},
        {"Taux de Compression (COMP)", "25dB", IM_COL32(255, 235, 59, 255), 24},
    };
    float previous_top = -1;
    for (const Shown& m : meters) {
        const DrawnText* label = s.first_text(m.label);
        ASSERT_NE(label, nullptr) << m.label;
        // Copied because the next first_text call overwrites the run the pointer refers to.
        const DrawnText label_run = *label;
        EXPECT_EQ(label_run.color, palette::kLabelGrey.u32());
        EXPECT_NEAR(label_run.size, 11.0f, 0.01f);
        EXPECT_GT(label_run.rect.min.y, previous_top) << "in order, top to bottom";
        previous_top = label_run.rect.min.y;

        const DrawnText* found = s.first_text(m.value);
        ASSERT_NE(found, nullptr) << m.value;
        const DrawnText value = *found;
        EXPECT_EQ(value.color, m.colour) << m.value;
        EXPECT_NEAR(value.origin.y, label_run.origin.y, 0.01f) << "on the label's row";

        const auto bar = s.bar_under(m.label);
        ASSERT_TRUE(bar.has_value()) << m.label;
        // The value must end within 2 points of the bar's drawn right edge.
        EXPECT_NEAR(value.rect.max.x, bar->max.x + kFringe, 2.0f) << "right-aligned";
        // The first unlit segment is where the lit count ends.
        const float segment = (bar->width() + 2 * kFringe - 37.5f) / 24;
        const float left = bar->min.x - kFringe;
        // Only the last lit and first unlit segments are checked; indices outside 0 to 23 are
        // skipped, so COMP at 24 lit checks segment 23 alone.
        for (const int i : {m.lit - 1, m.lit}) {
            if (i < 0 || i > 23) {
                continue;
            }
            const float x0 = left + 1.5f + static_cast<float>(i) * (segment + 1.5f);
            const Rect column{ImVec2(x0, bar->min.y), ImVec2(x0 + segment, bar->max.y)};
            EXPECT_TRUE(s.h.color_bounds(segment_colour(i, i < m.lit).u32(), column).has_value())
                << m.label << " segment " << i;
        }
    }
}

// --- switches -------------------------------------------------------------------------------

struct FilterCase {
    const char* name;
    std::uint8_t active_vfo;
    bool connected;
    bool synced;
};

class ReceptionFilter : public ::testing::TestWithParam<FilterCase> {};

// The click must change the state whether or not a link can send; only a connected and synced link
// may receive commands.
TEST_P(ReceptionFilter, SetsTheActiveVfosFilterAndSendsModeThenDataOnlyWhenSynced) {
    const FilterCase& c = GetParam();
    ReceptionScene s;
    TestLink link = TestLink::attach(s.app, c.synced);
    s.app.link.connected = c.connected;
    s.app.tuning.active_vfo = c.active_vfo;
    // All three filter fields start at 1, so the later checks can tell which VFO's copy the click
    // changed.
    s.app.tuning.filter = s.app.tuning.vfo_a.filter = s.app.tuning.vfo_b.filter = 1;
    s.app.tuning.mode = Mode::Lsb;
    s.app.tuning.is_data_mode = true;
    // Advancing the clock makes a last_user_change equal to now() prove that the click stamped it.
    s.fx.clock.advance(std::chrono::seconds(5));

    s.click_text("FIL2");
    EXPECT_EQ(s.app.tuning.filter, 2);
    // A nonzero active_vfo selects VFO B; only the active VFO's filter changes and the other keeps
    // 1.
    EXPECT_EQ(s.app.tuning.vfo_b.filter, c.active_vfo != 0 ? 2 : 1);
    EXPECT_EQ(s.app.tuning.vfo_a.filter, c.active_vfo != 0 ? 1 : 2);
    EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    const bool sends = c.connected && c.synced;
    // Sends the mode with the new filter number and the unchanged mode, then the data flag, in
    // that order.
    const std::vector<CatCommand> expected = {CatCommand::set_mode(2, Mode::Lsb),
                                              CatCommand::set_data_mode(true)};
    EXPECT_EQ(described(link.drain()), described(sends ? expected : std::vector<CatCommand>{}));
    s.frame();
    EXPECT_EQ(s.h.texts_equal("FIL2").size(), 2u) << "selected: drawn twice";
    EXPECT_EQ(s.h.texts_equal("FIL1").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, ReceptionFilter,
                         ::testing::Values(FilterCase{"VfoBSynced", 1, true, true},
                                           FilterCase{"VfoASynced", 0, true, true},
                                           FilterCase{"VfoBNotSynced", 1, true, false},
                                           FilterCase{"VfoBDisconnected", 1, false, true}),
                         test::ByLabel());

struct ChoiceCase {
    const char* caption;
    // A pointer to the RadioLevels field that the caption controls.
    std::uint8_t RadioLevels::*field;
    std::uint8_t value;
    Kind kind;
};

std::string label_of(const ChoiceCase& c) {
    return c.caption;
}

class ReceptionChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ReceptionChoice, EveryClickSetsTheValueAndSendsItEvenWhenAlreadySelected) {
    const ChoiceCase& c = GetParam();
    ReceptionScene s;
    TestLink link = TestLink::attach(s.app, true);
    // Preamp 1 and AGC 2 start selected, so the AMP1 and MID cases click a value that is already
    // chosen.
    s.app.levels.preamp = 1;
    s.app.levels.agc = 2;
    // Two clicks with a clock advance before each, so both the command and the timestamp must
    // repeat on the second click.
    for (int round = 0; round < 2; ++round) {
        s.fx.clock.advance(std::chrono::seconds(1));
        s.click_text(c.caption);
        EXPECT_EQ(s.app.levels.*c.field, c.value);
        EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    }
    const CatCommand sent = CatCommand::with_value(c.kind, c.value);
    EXPECT_EQ(described(link.drain()), described({sent, sent}));
    s.frame();
    EXPECT_EQ(s.h.texts_equal(c.caption).size(), 2u) << "selected";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReceptionChoice,
    ::testing::Values(ChoiceCase{"AMP1", &RadioLevels::preamp, 1, Kind::SetPreamp},
                      ChoiceCase{"OFF", &RadioLevels::preamp, 0, Kind::SetPreamp},
                      ChoiceCase{"AMP2", &RadioLevels::preamp, 2, Kind::SetPreamp},
                      ChoiceCase{"FAST", &RadioLevels::agc, 1, Kind::SetAgc},
                      ChoiceCase{"MID", &RadioLevels::agc, 2, Kind::SetAgc},
                      ChoiceCase{"SLOW", &RadioLevels::agc, 3, Kind::SetAgc}),
    test::ByLabel());

struct ToggleCase {
    const char* caption;
    // A pointer to the RadioSwitches flag, which must start false for the first click to turn it
    // on.
    bool RadioSwitches::*field;
    Kind kind;
};

std::string label_of(const ToggleCase& c) {
    return c.caption;
}

class ReceptionToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ReceptionToggle, InvertsTheSwitchAndSendsTheNewValue) {
    const ToggleCase& c = GetParam();
    ReceptionScene s;
    TestLink link = TestLink::attach(s.app, true);
    // The first click must send true and the second false, each read back from the inverted field.
    s.click_text(c.caption);
    EXPECT_TRUE(s.app.switches.*c.field);
    s.frame();
    EXPECT_EQ(s.h.texts_equal(c.caption).size(), 2u) << "selected while on";
    s.click_text(c.caption);
    EXPECT_FALSE(s.app.switches.*c.field);
    EXPECT_EQ(described(link.drain()), described({CatCommand::with_flag(c.kind, true),
                                                  CatCommand::with_flag(c.kind, false)}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReceptionToggle,
    ::testing::Values(
        ToggleCase{"NOISE BLANKER", &RadioSwitches::noise_blanker, Kind::SetNoiseBlanker},
        ToggleCase{"NOISE REDUCTION", &RadioSwitches::noise_reduction, Kind::SetNoiseReduction},
        ToggleCase{"ATT 20dB", &RadioSwitches::attenuator, Kind::SetAttenuator},
        ToggleCase{"TUNER INT.", &RadioSwitches::tuner, Kind::SetTuner}),
    test::ByLabel());

// With no TestLink attached, there is no command channel, yet clicks still update the local state.
TEST(ReceptionSwitches, ChangeTheFieldWithoutALinkAndSendNothing) {
    ReceptionScene s;
    s.click_text("NOISE BLANKER");
    s.click_text("SLOW");
    EXPECT_TRUE(s.app.switches.noise_blanker);
    EXPECT_EQ(s.app.levels.agc, 3);
    EXPECT_FALSE(s.app.link.command_tx.has_value());
}

TEST(ReceptionLayout, RowsShareTheGroupWidthWithSixPointGaps) {
    ReceptionScene s;
    s.frame();
    // The group sits inside the window padding and a 12-point margin on each side, so the row
    // width loses 24 points.
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const float left = padding + 12; // inside the framed group's margin
    const float w = 320 - 2 * padding - 24;
    const float three = three_button_width(w);
    const float two = two_button_width(w);
    const auto centre_x = [&](std::string_view text) {
        const DrawnText* run = s.first_text(text);
        EXPECT_NE(run, nullptr) << text;
        return run == nullptr ? -1.0f : run->rect.center().x;
    };
    // Text lands on whole points and its ink need not be centred on its advance: 1.5 points.
    EXPECT_NEAR(centre_x("Filtre:"), left + 27, 1.5f);
    EXPECT_NEAR(centre_x("P.AMP:"), left + 27, 1.5f);
    EXPECT_NEAR(centre_x("FIL1"), left + 54 + 6 + three / 2, 1.5f);
    EXPECT_NEAR(centre_x("FIL3"), left + 54 + 6 + 2 * (three + 6) + three / 2, 1.5f);
    // SLOW is the third AGC button, so it shares FIL3's column.
    EXPECT_NEAR(centre_x("SLOW"), left + 54 + 6 + 2 * (three + 6) + three / 2, 1.5f);
    EXPECT_NEAR(centre_x("NOISE BLANKER"), left + two / 2, 1.5f);
    EXPECT_NEAR(centre_x("TUNER INT."), left + two + 6 + two / 2, 1.5f);

    // Both section headings are drawn in the sky-blue palette colour.
    const DrawnText* filtres = s.first_text("FILTRES & RÉCEPTION");
    ASSERT_NE(filtres, nullptr);
    EXPECT_EQ(filtres->color, palette::kSkyBlue.u32());
    const DrawnText* metrologie = s.first_text("MÉTROLOGIE");
    ASSERT_NE(metrologie, nullptr);
    EXPECT_EQ(metrologie->color, palette::kSkyBlue.u32());
}

// The gains button only toggles a local window flag: no CAT command is queued and the user-change
// time stays where it was before the clicks.
TEST(ReceptionGainsToggle, OpensAndClosesTheGainsWindowAndSendsNothing) {
    ReceptionScene s;
    TestLink link = TestLink::attach(s.app, true);
    const Instant before = s.app.link.last_user_change;
    s.click_text("REGLAGES GAINS & PUISSANCE");
    EXPECT_TRUE(s.app.windows.show_gains_window);
    s.frame();
    EXPECT_EQ(s.h.texts_equal("REGLAGES GAINS & PUISSANCE").size(), 2u) << "selected while shown";
    s.click_text("REGLAGES GAINS & PUISSANCE");
    EXPECT_FALSE(s.app.windows.show_gains_window);
    EXPECT_TRUE(link.drain().empty());
    EXPECT_EQ(s.app.link.last_user_change, before);
}

} // namespace
} // namespace talvane::gui
