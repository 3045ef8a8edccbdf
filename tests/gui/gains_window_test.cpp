/*
 * Tests the level slider widget and the gains window that stacks eleven of them, driving both
 * through an ImGui harness that replays frames with simulated pointer input and records drawn
 * text, named items and the bounds of each fill colour. SliderScene draws one slider per frame and
 * logs whether that frame reported a change; GainsScene draws the whole window and finds a
 * slider's track by colour just below its label. The tests keep a fixed order: move the pointer,
 * run a frame, then press, so hover is known before the press arrives. Geometry checks allow for
 * the anti-aliasing fringe.
 */
#include "gui/windows/gains_window.hpp"

#include <algorithm>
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

// Fill colours the harness searches for to locate the track body and the hover outline.
constexpr ImU32 kTrack = kLevelSlider.track.u32();
constexpr ImU32 kHoverOutline = kLevelSlider.hover_outline.u32();
constexpr Color kBlue = rgb(13, 71, 161);
constexpr Color kRed = rgb(183, 28, 28);
constexpr float kFringe = 0.5f; // anti-aliased fills keep their opaque vertices this far inside

// One slider alone, its track captured after every frame.
struct SliderScene {
    // A 320 by 200 viewport, large enough for one slider row and its track.
    ImGuiHarness h{ImVec2(320, 200)};
    // 100 of 255 is 39.2 %, so the first frame shows "39 %", which the click test checks before
    // moving anything.
    std::uint8_t value = 100;
    Color colour = kBlue;
    std::vector<bool> changes; // one entry per frame

    // The theme is applied every frame, and the slider is captured right after it is drawn so that
    // track() reads the rectangle of this very slider.
    std::function<void()> draw() {
        return [this] {
            apply_theme(build_theme_style(Theme::Dark));
            changes.push_back(draw_level_slider("Squelch", value, colour));
            h.capture("track");
        };
    }
    void frame() { h.frame(draw()); }
    Rect track() const { return h.item("track")->rect; }
    // Returns the first drawn text ending in " %", or an empty string when no percentage was
    // drawn.
    std::string percent_shown() const {
        for (const DrawnText& t : h.texts()) {
            if (t.text.ends_with(" %")) {
                return t.text;
            }
        }
        return "";
    }
    // Counts the frames in which draw_level_slider returned true.
    int change_count() const {
        return static_cast<int>(std::count(changes.begin(), changes.end(), true));
    }
};

// level_percent scales 0..255 to 0..100; level_at maps an x between the two ends onto 0..255 and
// clamps outside them. Here the ends are 510 apart, so x = 355 gives 255 * 255 / 510 = 127.5,
// which rounds to 128, and x = 101 gives 0.5, which rounds to 1.
TEST(LevelValues, PercentAndPointerPositionRoundHalfAwayFromZero) {
    EXPECT_EQ(level_percent(0), 0);
    EXPECT_EQ(level_percent(1), 0); // 0.39
    EXPECT_EQ(level_percent(2), 1); // 0.78
    EXPECT_EQ(level_percent(128), 50);
    EXPECT_EQ(level_percent(129), 51); // 50.59
    EXPECT_EQ(level_percent(255), 100);
    EXPECT_EQ(level_at(100, 100, 610), 0);
    EXPECT_EQ(level_at(355, 100, 610), 128); // 127.5
    EXPECT_EQ(level_at(610, 100, 610), 255);
    EXPECT_EQ(level_at(-1000, 100, 610), 0);
    EXPECT_EQ(level_at(5000, 100, 610), 255);
    EXPECT_EQ(level_at(101, 100, 610), 1); // 0.5
}

struct ClickCase {
    const char* name;
    float fraction; // of the track's width from its left edge
    std::uint8_t value;
    const char* text;
};

class LevelSliderClick : public ::testing::TestWithParam<ClickCase> {};

// The press frame changes the value and reports it, yet the percentage text for that frame was
// already laid out with the old value. The new text appears only on the next frame, the release
// frame, which reports no change.
TEST_P(LevelSliderClick, JumpsToThePointerAndShowsItFromTheNextFrame) {
    const ClickCase& c = GetParam();
    SliderScene s;
    s.frame();
    EXPECT_EQ(s.percent_shown(), "39 %");
    const Rect track = s.track();
    // Point on the track at the case's fraction, e.g. 0.5 is the centre, which maps to 128.
    const float x = track.min.x + c.fraction * track.width();
    s.h.mouse_move(ImVec2(x, track.center().y));
    // A frame with the pointer already in place lets the slider see hover before the press.
    s.frame();
    s.h.mouse_down();
    s.frame();
    EXPECT_EQ(s.value, c.value);
    EXPECT_TRUE(s.changes.back());
    EXPECT_EQ(s.percent_shown(), "39 %") << "the row was drawn before the change";
    s.h.mouse_up();
    s.frame();
    EXPECT_FALSE(s.changes.back()) << "releasing at the same place changes nothing";
    EXPECT_EQ(s.percent_shown(), c.text);
    EXPECT_EQ(s.value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelSliderClick,
                         ::testing::Values(ClickCase{"LeftEdge", 0.0f, 0, "0 %"},
                                           ClickCase{"RightEdge", 1.0f, 255, "100 %"},
                                           ClickCase{"Middle", 0.5f, 128, "50 %"}),
                         test::ByLabel());

// After a press on the track, dragging keeps following the pointer even far outside the track, and
// the value is clamped to 0 or 255. A move that leaves the value where it was reports no change.
TEST(LevelSlider, DraggingBeyondEitherEndClampsAndReportsEachChangeOnce) {
    SliderScene s;
    s.frame();
    const Rect track = s.track();
    const float y = track.center().y;
    // Each step gives a pointer x, the expected value and whether that frame reports a change. The
    // first step moves 100 to 128; the repeated clamped steps report false.
    const struct {
        float x;
        std::uint8_t value;
        bool changed;
    } steps[] = {{track.center().x, 128, true},   {track.min.x - 60, 0, true},
                 {track.min.x - 5, 0, false},     {track.max.x + 60, 255, true},
                 {track.max.x + 500, 255, false}, {track.center().x, 128, true}};
    s.h.mouse_move(ImVec2(track.center().x, y));
    s.frame();
    s.h.mouse_down();
    for (const auto& step : steps) {
        s.h.mouse_move(ImVec2(step.x, y));
        s.frame();
        EXPECT_EQ(s.value, step.value) << step.x;
        EXPECT_EQ(s.changes.back(), step.changed) << step.x;
    }
    s.h.mouse_up();
    s.frame();
    // The pointer moving over the track without a press does nothing.
    s.h.mouse_move(ImVec2(track.min.x + 3, y));
    s.frame();
    // After release, hovering near the left end leaves the last dragged value of 128.
    EXPECT_EQ(s.value, 128);
    EXPECT_FALSE(s.changes.back());
}

struct GeometryCase {
    std::uint8_t value;
};

// Instance label, e.g. "value 128".
std::string label_of(const GeometryCase& c) {
    return fmt::format("value {}", c.value);
}

class LevelSliderPaint : public ::testing::TestWithParam<GeometryCase> {};

// Each value's paint is checked against the track rect: the track body spans the whole width, the
// coloured fill and the sheen stop at the handle, and the handle straddles the value position.
TEST_P(LevelSliderPaint, FillsUpToTheValueAndPutsTheHandleThere) {
    SliderScene s;
    s.value = GetParam().value;
    s.colour = kRed;
    s.frame();
    const Rect track = s.track();
    EXPECT_NEAR(track.height(), 14.0f, 0.01f);
    // Handle x, e.g. value 255 lands on track.max.x and value 0 on track.min.x.
    const float hx = track.min.x + s.value / 255.0f * track.width();

    const auto body = s.h.color_bounds(kTrack);
    ASSERT_TRUE(body.has_value());
    EXPECT_NEAR(body->min.x, track.min.x + kFringe, 0.05f);
    EXPECT_NEAR(body->max.x, track.max.x - kFringe, 0.05f);
    EXPECT_TRUE(s.h.color_bounds(kLevelSlider.track_border.u32()).has_value());

    const auto filled = s.h.color_bounds(kRed.u32());
    const auto sheen = s.h.color_bounds(kLevelSlider.sheen.u32());
    // At 0 the fill would have no width, so neither the fill nor the sheen is drawn.
    if (s.value == 0) {
        EXPECT_FALSE(filled.has_value()) << "no filled part at 0";
        EXPECT_FALSE(sheen.has_value());
    } else {
        ASSERT_TRUE(filled.has_value());
        EXPECT_NEAR(filled->min.x, track.min.x + kFringe, 0.05f);
        EXPECT_NEAR(filled->max.x, hx - kFringe, 0.05f);
        EXPECT_NEAR(filled->max.y, track.max.y - kFringe, 0.05f);
        ASSERT_TRUE(sheen.has_value());
        // The sheen covers only the top 4 points of the fill.
        EXPECT_NEAR(sheen->max.y, track.min.y + 4 - kFringe, 0.05f);
        EXPECT_NEAR(sheen->max.x, hx - kFringe, 0.05f);
    }

    const auto handle = s.h.color_bounds(kLevelSlider.handle.u32());
    ASSERT_TRUE(handle.has_value());
    // The handle is 8 points wide around hx but may stick out at most 2 points past either end. At
    // value 0 it spans min.x - 2 to min.x + 4.
    EXPECT_NEAR(handle->min.x, std::max(hx - 4, track.min.x - 2) + kFringe, 0.05f);
    EXPECT_NEAR(handle->max.x, std::min(hx + 4, track.max.x + 2) - kFringe, 0.05f);
    // The handle also rises 2 points above and below the 14-point track.
    EXPECT_NEAR(handle->min.y, track.min.y - 2 + kFringe, 0.05f);
    EXPECT_NEAR(handle->max.y, track.max.y + 2 - kFringe, 0.05f);
    const auto line = s.h.color_bounds(kLevelSlider.handle_line.u32());
    ASSERT_TRUE(line.has_value());
    EXPECT_NEAR(line->center().x, hx + 0.5f, 0.3f); // lines run through pixel centres

    // The percentage is in the slider's colour, the label in light grey.
    const auto label = s.h.texts_equal("Squelch");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label.front().color, palette::kLabelGrey.u32());
    // Expected text built from level_percent, e.g. "50 %" for 128.
    const std::string percent = std::to_string(level_percent(s.value)) + " %";
    const auto shown = s.h.texts_equal(percent);
    ASSERT_EQ(shown.size(), 1u) << percent;
    EXPECT_EQ(shown.front().color, kRed.u32());
    // Right-aligned with the end of the track, within 2 points.
    EXPECT_NEAR(shown.front().rect.max.x, track.max.x, 2.0f) << "at the right end of the row";
}

INSTANTIATE_TEST_SUITE_P(Table, LevelSliderPaint,
                         ::testing::Values(GeometryCase{0}, GeometryCase{1}, GeometryCase{128},
                                           GeometryCase{255}),
                         test::ByLabel());

// The slider's fixed colours as designed; the other tests find its parts by these names.
TEST(LevelSlider, FixedColoursAreTheDesignedOnes) {
    EXPECT_EQ(kLevelSlider.track, rgb(15, 15, 18));
    EXPECT_EQ(kLevelSlider.track_border, rgb(45, 45, 50));
    EXPECT_EQ(kLevelSlider.sheen, rgba(255, 255, 255, 30));
    EXPECT_EQ(kLevelSlider.handle, rgb(180, 180, 185));
    EXPECT_EQ(kLevelSlider.handle_border, rgb(50, 50, 55));
    EXPECT_EQ(kLevelSlider.handle_line, rgb(30, 30, 35));
    EXPECT_EQ(kLevelSlider.hover_outline, rgb(255, 255, 255));
}

// The white outline exists only in frames where the pointer is over the track; moving 40 points
// below it removes the outline again.
TEST(LevelSlider, OutlinesTheTrackInWhiteOnlyWhileHovered) {
    SliderScene s;
    s.frame();
    const Rect track = s.track();
    EXPECT_FALSE(s.h.color_bounds(kHoverOutline).has_value());
    s.h.mouse_move(ImVec2(track.min.x + 20, track.center().y));
    s.frame();
    const auto outline = s.h.color_bounds(kHoverOutline);
    ASSERT_TRUE(outline.has_value());
    // A one-point stroke spreads a point either side of its path.
    EXPECT_NEAR(outline->min.x, track.min.x, 1.1f);
    EXPECT_NEAR(outline->max.x, track.max.x, 1.1f);
    EXPECT_NEAR(outline->min.y, track.min.y, 1.1f);
    EXPECT_NEAR(outline->max.y, track.max.y, 1.1f);
    s.h.mouse_move(ImVec2(track.min.x + 20, track.max.y + 40));
    s.frame();
    EXPECT_FALSE(s.h.color_bounds(kHoverOutline).has_value());
}

// --- the window -----------------------------------------------------------------------------

struct GainsScene : WindowScene<draw_gains_window> {
    // A 320 by 540 window, tall enough for all eleven rows and the close button.
    GainsScene() : WindowScene(ImVec2(320, 540)) {}

    // The point at `fraction` of the track under a slider's label.
    std::optional<ImVec2> on_track(std::string_view label, float fraction) const {
        const auto runs = h.texts_equal(label);
        if (runs.size() != 1) {
            return std::nullopt;
        }
        // The search for track colour is limited to a 20-point band under the label, so it finds
        // this slider's track and not another's.
        const float top = runs.front().rect.max.y;
        const auto track = h.color_bounds(kTrack, Rect{ImVec2(0, top), ImVec2(320, top + 20)});
        if (!track) {
            return std::nullopt;
        }
        // Widening by the fringe recovers the real track ends from the opaque fill bounds.
        const float x0 = track->min.x - kFringe;
        const float x1 = track->max.x + kFringe;
        return ImVec2(x0 + fraction * (x1 - x0), track->center().y);
    }
};

// field is a pointer to member, so one table can reset and read any of the RadioLevels values.
struct SliderCase {
    const char* label;
    std::uint8_t RadioLevels::*field;
    Kind kind;
    Color colour;
};

// Listed in the window's order from top to bottom; only the two transmit levels are drawn in red.
const SliderCase kSliderCases[] = {
    {"Volume / AF Gain", &RadioLevels::af_gain, Kind::SetAfGain, kBlue},
    {"Gain Réception RF", &RadioLevels::rf_gain, Kind::SetRfGain, kBlue},
    {"Squelch", &RadioLevels::squelch, Kind::SetSquelch, kBlue},
    {"Niveau Noise Blanker (NB)", &RadioLevels::noise_blanker_level, Kind::SetNoiseBlankerLevel,
     kBlue},
    {"Niveau Noise Reduction (NR)", &RadioLevels::noise_reduction_level,
     Kind::SetNoiseReductionLevel, kBlue},
    {"Gain Microphone", &RadioLevels::mic_gain, Kind::SetMicGain, kBlue},
    {"Niveau Compresseur", &RadioLevels::comp_level, Kind::SetCompLevel, kBlue},
    {"Niveau Moniteur", &RadioLevels::monitor_level, Kind::SetMonitorLevel, kBlue},
    {"Puissance Émission RF", &RadioLevels::rf_power, Kind::SetRfPower, kRed},
    {"Volume Carte Son USB (RX)", &RadioLevels::usb_rx_level, Kind::SetUsbRxLevel, kBlue},
    {"Modulation Carte Son USB (TX)", &RadioLevels::usb_tx_level, Kind::SetUsbTxLevel, kRed},
};

class GainsSlider : public ::testing::TestWithParam<SliderCase> {};

TEST_P(GainsSlider, SetsItsLevelAndSendsItsCommandWhileConnectedEvenBeforeSync) {
    const SliderCase& c = GetParam();
    GainsScene s;
    // false leaves the link connected without any event, so the command must go out even before
    // sync.
    TestLink link = TestLink::attach(s.app, false); // connected, no event yet
    for (const SliderCase& other : kSliderCases) {
        // Zeroing every level makes each slider show "0 %", which the count of eleven below
        // confirms.
        s.app.levels.*other.field = 0;
    }
    // Moving the clock on makes the click time differ from the starting stamp, so the stamp check
    // can tell them apart.
    s.fx.clock.advance(std::chrono::seconds(4));
    s.frame();
    ASSERT_EQ(s.h.texts_equal("0 %").size(), 11u);
    const auto at = s.on_track(c.label, 0.5f);
    ASSERT_TRUE(at.has_value()) << c.label;
    // Clicking halfway along the track sets 128, as in level_at.
    s.h.click(*at, s.draw());
    EXPECT_EQ(s.app.levels.*c.field, 128);
    EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    // Exactly one command, carrying the new value.
    EXPECT_EQ(described(link.drain()), described({CatCommand::with_value(c.kind, 128)}));
    s.frame();
    const auto shown = s.h.texts_equal("50 %");
    // Only the clicked slider now reads "50 %", in its own colour.
    ASSERT_EQ(shown.size(), 1u) << "only this slider moved";
    EXPECT_EQ(shown.front().color, c.colour.u32());
}

INSTANTIATE_TEST_SUITE_P(Table, GainsSlider, ::testing::ValuesIn(kSliderCases), test::ByLabel());

// Each label must lie below the one before it, and the gap between labels must be the same for
// every pair.
TEST(GainsWindow, ShowsTheElevenSlidersInOrderAndEvenlySpaced) {
    GainsScene s;
    s.frame();
    std::vector<float> tops;
    for (const SliderCase& c : kSliderCases) {
        const auto runs = s.h.texts_equal(c.label);
        ASSERT_EQ(runs.size(), 1u) << c.label;
        tops.push_back(runs.front().origin.y);
    }
    for (std::size_t i = 1; i < tops.size(); ++i) {
        EXPECT_GT(tops[i], tops[i - 1]) << kSliderCases[i].label;
        // Row, 2 points, 14-point track, 8 points: one pitch for every slider.
        EXPECT_NEAR(tops[i] - tops[i - 1], tops[1] - tops[0], 0.01f) << kSliderCases[i].label;
    }
    const auto first_track = s.on_track(kSliderCases[0].label, 0.0f);
    const auto second_label = s.h.texts_equal(kSliderCases[1].label);
    ASSERT_TRUE(first_track.has_value());
    // on_track gives the track's centre, so adding 7 gives the bottom of a 14-point track; the
    // next label must start 8 points below that.
    EXPECT_NEAR(second_label.front().origin.y - (first_track->y + 7), 8.0f, 0.01f);
}

// rf_gain is already 255 and the click lands at the right end, so the value does not change: no
// command is queued and the stamp stays as it was.
TEST(GainsWindow, ClickingAtTheValueHeldSendsNothingAndKeepsTheStamp) {
    GainsScene s;
    TestLink link = TestLink::attach(s.app, true);
    s.app.levels.rf_gain = 255;
    const Instant before = s.app.link.last_user_change;
    s.fx.clock.advance(std::chrono::seconds(2));
    s.frame();
    const auto at = s.on_track("Gain Réception RF", 1.0f);
    ASSERT_TRUE(at.has_value());
    s.h.click(*at, s.draw());
    EXPECT_EQ(s.app.levels.rf_gain, 255);
    EXPECT_EQ(s.app.link.last_user_change, before);
    EXPECT_TRUE(link.drain().empty());
}

// With no link attached, the click still sets the level and the stamp, but no command channel
// exists.
TEST(GainsWindow, WithoutALinkASliderOnlyChangesTheLevel) {
    GainsScene s;
    s.app.levels.af_gain = 60;
    s.fx.clock.advance(std::chrono::seconds(2));
    s.frame();
    const auto at = s.on_track("Volume / AF Gain", 0.0f);
    ASSERT_TRUE(at.has_value());
    s.h.click(*at, s.draw());
    EXPECT_EQ(s.app.levels.af_gain, 0);
    EXPECT_EQ(s.app.link.last_user_change, s.fx.clock.now());
    EXPECT_FALSE(s.app.link.command_tx.has_value());
}

TEST(GainsWindow, FermerClosesTheWindow) {
    GainsScene s;
    s.app.windows.show_gains_window = true;
    s.frame();
    const auto fermer = s.h.texts_equal("Fermer");
    ASSERT_EQ(fermer.size(), 1u);
    // Stretched across the window: its label is centred in it.
    EXPECT_NEAR(fermer.front().rect.center().x, 160.0f, 2.0f);
    // The button sits below the last label by more than that label's row gap plus a 14-point
    // track.
    EXPECT_GT(fermer.front().rect.min.y,
              s.h.texts_equal("Modulation Carte Son USB (TX)").front().rect.max.y + 12 + 14);
    s.h.click(fermer.front().rect.center(), s.draw());
    EXPECT_FALSE(s.app.windows.show_gains_window);
}

} // namespace
} // namespace talvane::gui
