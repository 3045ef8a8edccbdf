/*
 * Checks the scope window and its parts, starting with pure functions: span labels, segment and
 * gradient colours, and the fixed colours the other tests search for. ScopeScene builds a
 * StationApp from a fixture whose clock the tests advance. It draws draw_scope_window in an ImGui
 * harness with an uploader that records each call and hands out increasing texture ids. Tests find
 * the plot from its background colour and the waterfall from its texture coordinates, then move,
 * click or scroll there. They check tuning, the stored cursor, uploads and the commands on a test
 * link. PlotScene draws draw_spectrum alone at a fixed centre and span and keeps the response it
 * returns.
 */
#include "gui/scope/scope_window.hpp"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/windows/widgets.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"

namespace talvane::gui {
namespace {

using namespace std::chrono_literals;
using test::PrintTo;

// The plot background as drawn on its opaque inner vertices; the fringe vertices carry the same
// RGB at alpha 0, which is how plot() tells the two rings apart.
constexpr ImU32 kPlotFillOpaque = kPlotFill.u32();
constexpr ImU32 kPlotFillFringe = kPlotFill.with_alpha(0).u32();

// --- pure computations ----------------------------------------------------------------------

struct SpanTextCase {
    std::uint32_t span;
    const char* text;
};

// Test name suffix for a case, for example span_5000.
std::string label_of(const SpanTextCase& c) {
    return fmt::format("span_{}", c.span);
}

class SpanText : public ::testing::TestWithParam<SpanTextCase> {};

// The closed chooser shows the entry, or half the span in whole kHz for a span off the list.
TEST_P(SpanText, ClosedComboShowsTheEntry) {
    const SpanTextCase& c = GetParam();
    // 5,000 halves to 2,500 Hz and shows as ±2.5 kHz; 3,999 halves to 1,999.5 Hz and, off the
    // list, shows as ±1 kHz, the fraction of a kHz dropped.
    EXPECT_EQ(span_entry_text(c.span), c.text);

    // A whole app is built, but only the combo is drawn; while it is closed, its text and its
    // "Span :" label each appear exactly once.
    test::AppFixture f;
    StationApp app = f.build();
    app.scope.scope_span = c.span;
    ImGuiHarness h;
    h.frame([&] { draw_span_combo(app); });
    EXPECT_EQ(h.texts_equal(c.text).size(), 1u);
    EXPECT_EQ(h.texts_equal("Span :").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanText,
    ::testing::Values(SpanTextCase{5'000, "±2.5 kHz"}, SpanTextCase{10'000, "±5.0 kHz"},
                      SpanTextCase{50'000, "±25 kHz"}, SpanTextCase{1'000'000, "±500 kHz"},
                      SpanTextCase{30'000, "±15 kHz"}, SpanTextCase{3'999, "±1 kHz"}),
    test::ByLabel());

struct LevelCase {
    std::uint8_t left;
    std::uint8_t right;
    Color colour;
};

std::string label_of(const LevelCase& c) {
    return fmt::format("levels_{}_{}", c.left, c.right);
}

class SegmentColour : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SegmentColour, FollowsTheAverageLevel) {
    const LevelCase& c = GetParam();
    // The levels are printed as numbers because streaming a uint8_t would print a character.
    EXPECT_EQ(spectrum_segment_colour(c.left, c.right), c.colour)
        << int(c.left) << ", " << int(c.right);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentColour,
    ::testing::Values(LevelCase{0, 0, rgb(0, 220, 80)},
                      LevelCase{24, 25, rgb(0, 220, 80)},   // average 24: at the floor
                      LevelCase{40, 40, rgb(102, 226, 48)}, // a divisor of exactly 0.5: 101
                      LevelCase{63, 64, rgb(248, 234, 1)},  // average 63, not 63.5
                      LevelCase{64, 64, rgb(255, 234, 0)},  // just past the middle
                      LevelCase{104, 104, rgb(255, 30, 0)},
                      LevelCase{255, 255, rgb(255, 30, 0)}), // no byte overflow
    test::ByLabel());

// The ends and quarter points of the gradient; -3 and 7 give the end colours, so inputs are
// clamped to 0..1.
TEST(SpectrumColour, RunsFromGreenThroughYellowToRed) {
    EXPECT_EQ(spectrum_colour(0.0f), rgb(0, 220, 80));
    EXPECT_EQ(spectrum_colour(0.25f), rgb(127, 227, 40));
    EXPECT_EQ(spectrum_colour(0.5f), rgb(255, 235, 0));
    EXPECT_EQ(spectrum_colour(0.75f), rgb(255, 132, 0));
    EXPECT_EQ(spectrum_colour(1.0f), rgb(255, 30, 0));
    EXPECT_EQ(spectrum_colour(-3.0f), rgb(0, 220, 80));
    EXPECT_EQ(spectrum_colour(7.0f), rgb(255, 30, 0));
}

// The plot's and the waterfall's colours as designed; the other tests find them by these names.
TEST(ScopeColours, FixedColoursAreTheDesignedOnes) {
    EXPECT_EQ(kPlotFill, rgb(10, 12, 10));
    EXPECT_EQ(kPlotGrid, rgb(25, 30, 25));
    EXPECT_EQ(kCursorLabel, rgb(255, 235, 59));
    EXPECT_EQ(kCursorLine, rgba(255, 235, 59, 140));
    EXPECT_EQ(kWaterfallCentreMark, rgb(255, 87, 34));
}

// --- the scope window in a harness ------------------------------------------------------------

struct UploadCall {
    // One recorded uploader call; rgba keeps only the pointer, which a test compares with the
    // address of waterfall_image's data.
    ImTextureID existing;
    int width;
    int height;
    const std::uint8_t* rgba;
    int row_begin;
    int row_end;
};

struct ScopeScene {
    // Tests that derive widths from 800 rely on this default display width.
    explicit ScopeScene(ImVec2 display = ImVec2(800, 600)) : h(display) {}

    // f is declared before app because members are initialised in declaration order and app is
    // built from f.
    test::AppFixture f;
    StationApp app = f.build();
    ImGuiHarness h;
    std::vector<UploadCall> uploads;
    // Each upload returns this id and then increments it, so the first texture is 0x100 and the
    // second 0x101; distinct ids let a test see a later call receive the earlier id as existing.
    std::uintptr_t next_texture = 0x100;

    // A fresh uploader is made for every draw, but it writes into this scene's uploads and
    // counter, so the record carries across frames.
    TextureUploader uploader() {
        return [this](ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                      int row_begin, int row_end) {
            uploads.push_back(UploadCall{existing, width, height, rgba, row_begin, row_end});
            return texture_id_of(next_texture++);
        };
    }
    std::function<void()> draw() {
        return [this] { draw_scope_window(app, uploader()); };
    }
    void frame() { h.frame(draw()); }
    // The harness is given the draw function so the frames it runs for the click draw the window.
    void click(ImVec2 at) { h.click(at, draw()); }
    // A combo's list shows from the frame after the click that opens it.
    void open(ImVec2 at) {
        click(at);
        frame();
    }
    // The first upload, after which the waterfall shows.
    void show_waterfall() {
        // The image is built dirty with last_upload at construction, so advancing one interval
        // makes the first upload due.
        f.clock.advance(kWaterfallUploadInterval);
        frame();
        // A failure here ends only this helper; callers check waterfall() again before using the
        // image.
        ASSERT_NE(app.scope.waterfall_texture, 0u);
    }

    // The plot's rectangle from its background: anti-aliased fills put their opaque vertices
    // half a point inside the shape and the transparent fringe half a point outside.
    Rect plot() const {
        // Example: with the background's edge at x = 10, opaque vertices sit at 10.5 and fringe
        // vertices at 9.5, and their mean gives 10; without a fringe the opaque bounds are
        // returned as they are.
        const auto inner = h.color_bounds(kPlotFillOpaque);
        EXPECT_TRUE(inner.has_value());
        if (!inner) {
            return Rect{};
        }
        const auto outer = h.color_bounds(kPlotFillFringe);
        if (!outer) {
            return *inner;
        }
        return Rect{ImVec2((inner->min.x + outer->min.x) / 2, (inner->min.y + outer->min.y) / 2),
                    ImVec2((inner->max.x + outer->max.x) / 2, (inner->max.y + outer->max.y) / 2)};
    }

    // The waterfall image: the one quad textured from (0, 0) to (1, 1).
    std::optional<Rect> waterfall() const {
        // Only untinted white vertices that are not glyphs count, so text and coloured shapes are
        // skipped; if several vertices match, the last one drawn wins.
        std::optional<ImVec2> min;
        std::optional<ImVec2> max;
        for (const DrawnVertex& v : h.vertices()) {
            if (v.glyph || v.color != IM_COL32_WHITE) {
                continue;
            }
            if (v.uv.x == 0.0f && v.uv.y == 0.0f) {
                min = v.pos;
            } else if (v.uv.x == 1.0f && v.uv.y == 1.0f) {
                max = v.pos;
            }
        }
        // Without both corners no textured image was drawn, as before the first upload.
        if (!min || !max) {
            return std::nullopt;
        }
        return Rect{*min, *max};
    }

    // ImGui floors the pointer: the fractions used land on whole points.
    static ImVec2 at_fraction(const Rect& r, float fraction) {
        // x moves along the width and y stays at the rectangle's vertical centre.
        return ImVec2(r.min.x + fraction * r.width(), r.center().y);
    }

    std::optional<DrawnText> text_containing(std::string_view part) const {
        // Returns the first run in draw order whose text contains part.
        for (const DrawnText& t : h.texts()) {
            if (t.text.find(part) != std::string::npos) {
                return t;
            }
        }
        return std::nullopt;
    }
    // The last run of exactly `text`: in an open combo, the entry rather than the closed text.
    ImVec2 last_text_centre(std::string_view text) const {
        const auto runs = h.texts_equal(text);
        EXPECT_FALSE(runs.empty()) << text;
        // (-1, -1) lies off the display, so clicking it after the recorded failure reaches no
        // widget.
        return runs.empty() ? ImVec2(-1, -1) : runs.back().rect.center();
    }
};

TEST(ScopeUpload, UploadsTheDirtyImageAtMostEvery33Ms) {
    ScopeScene s;
    // The state starts dirty with last_upload set at construction, so the 33 ms are counted from
    // then.
    ASSERT_TRUE(s.app.scope.image_dirty); // built dirty, last_upload at construction

    // 32 ms is one short of the interval, so nothing is uploaded and no waterfall is drawn.
    s.f.clock.advance(32ms);
    s.frame();
    EXPECT_TRUE(s.uploads.empty());
    EXPECT_EQ(s.app.scope.waterfall_texture, 0u);
    EXPECT_FALSE(s.waterfall()) << "no waterfall before the first texture";

    // At 33 ms the first upload has no existing texture and sends all 100 rows of a 475 by 100
    // image.
    s.f.clock.advance(1ms);
    s.frame();
    ASSERT_EQ(s.uploads.size(), 1u);
    const UploadCall& first = s.uploads[0];
    EXPECT_EQ(first.existing, nullptr);
    EXPECT_EQ(first.width, 475);
    EXPECT_EQ(first.height, 100);
    EXPECT_EQ(first.row_begin, 0);
    EXPECT_EQ(first.row_end, 100);
    EXPECT_EQ(first.rgba,
              reinterpret_cast<const std::uint8_t*>(s.app.scope.waterfall_image.data()));
    EXPECT_EQ(s.app.scope.waterfall_texture, 0x100u);
    EXPECT_FALSE(s.app.scope.image_dirty);
    EXPECT_EQ(s.app.scope.last_upload, s.f.clock.now());
    EXPECT_TRUE(s.waterfall()) << "the waterfall shows once a texture exists";

    // Dirty again right away: not before 33 ms after that upload, then onto the same texture.
    rebuild_waterfall(s.app.scope);
    s.f.clock.advance(32ms);
    s.frame();
    EXPECT_EQ(s.uploads.size(), 1u);
    EXPECT_TRUE(s.app.scope.image_dirty);
    s.f.clock.advance(1ms);
    s.frame();
    ASSERT_EQ(s.uploads.size(), 2u);
    // The second upload is handed the first texture, and the id it returns, 0x101, becomes the
    // stored one.
    EXPECT_EQ(s.uploads[1].existing, texture_id_of(0x100));
    EXPECT_EQ(s.app.scope.waterfall_texture, 0x101u);
    EXPECT_FALSE(s.app.scope.image_dirty);

    // Clean: nothing to upload however long it waits.
    s.f.clock.advance(500ms);
    s.frame();
    EXPECT_EQ(s.uploads.size(), 2u);
}

struct PlotClickCase {
    std::uint32_t span;
    std::int64_t tuned;
    const char* label;
};

class PlotClick : public ::testing::TestWithParam<PlotClickCase> {};

// Hovering shows the cursor's frequency in the next frame; clicking tunes there.
TEST_P(PlotClick, HoverLabelsAndClickTunesAtThreeQuarters) {
    // Tuned frequency = centre + (fraction - 0.5) × span: at 0.75 and 14,074,000, span 50,000 adds
    // 12,500 to give 14,086,500, and span 100,000 adds 25,000 to give 14,099,000.
    const PlotClickCase& c = GetParam();
    ScopeScene s;
    s.app.tuning.frequency = 14'074'000;
    s.app.scope.scope_span = c.span;
    s.frame();
    EXPECT_FALSE(s.app.scope.cursor);
    EXPECT_EQ(s.h.texts_equal("Historique Cascade (Waterfall) - Cliquer pour accorder").size(), 1u);
    const Rect plot = s.plot();
    const ImVec2 at = ScopeScene::at_fraction(plot, 0.75f);

    // The move sets the stored cursor in the next frame; the label is checked one frame later,
    // once drawing reads that cursor.
    s.h.mouse_move(at);
    s.frame();
    ASSERT_TRUE(s.app.scope.cursor);
    EXPECT_FLOAT_EQ(*s.app.scope.cursor, 0.75f);
    s.frame();
    const std::string label = std::string(c.label) + " MHz";
    const auto drawn = s.h.texts_equal(label);
    ASSERT_EQ(drawn.size(), 1u) << label;
    EXPECT_EQ(drawn[0].color, kCursorLabel.u32());
    EXPECT_NEAR(drawn[0].size, 10.0f, 0.05f);
    // At 0.75 the label starts 6 points to the right of the cursor, floored to a whole point, and
    // 6 points below the plot's top.
    EXPECT_NEAR(drawn[0].origin.x, std::floor(at.x + 6), 0.01f); // at 0.75: to the right
    EXPECT_NEAR(drawn[0].origin.y, plot.min.y + 6, 0.01f);
    EXPECT_EQ(s.h.texts_equal("Historique Cascade (Waterfall) - Curseur : " + label +
                              " (Cliquer pour accorder)")
                  .size(),
              1u);
    // Over the plot the pointer shows a hand.
    EXPECT_EQ(s.h.mouse_cursor(), ImGuiMouseCursor_Hand);

    s.click(at);
    EXPECT_EQ(static_cast<std::int64_t>(s.app.tuning.frequency), c.tuned);

    // Pointer over neither plot nor waterfall: no cursor is kept.
    s.h.mouse_move(ImVec2(plot.center().x, 4));
    s.frame();
    EXPECT_FALSE(s.app.scope.cursor);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotClick,
                         ::testing::Values(PlotClickCase{50'000, 14'086'500, "14.0865"},
                                           PlotClickCase{100'000, 14'099'000, "14.099"}),
                         test::ByLabel());

TEST(WaterfallClick, TunesToTheClickedFraction) {
    ScopeScene s;
    s.app.tuning.frequency = 14'074'000;
    // The waterfall is drawn only once a texture exists, so one upload comes first.
    s.show_waterfall();
    const auto image = s.waterfall();
    ASSERT_TRUE(image);
    const ImVec2 at = ScopeScene::at_fraction(*image, 0.25f);
    s.click(at);
    // 14,074,000 + (0.25 - 0.5) × 50,000 = 14,061,500, with the default span of 50,000 that the
    // chooser test opens from (±25 kHz).
    EXPECT_EQ(s.app.tuning.frequency, 14'061'500u);
    ASSERT_TRUE(s.app.scope.cursor);
    EXPECT_FLOAT_EQ(*s.app.scope.cursor, 0.25f);

    // The waterfall's marks and its cursor line, at the stored cursor.
    s.frame();
    // Two marks are drawn: the plot's and, second, the waterfall's centre mark.
    const auto mark = s.h.texts_equal("▼");
    ASSERT_EQ(mark.size(), 2u);
    EXPECT_EQ(mark[1].color, kWaterfallCentreMark.u32());
    // Lines are drawn half a point off the pixel grid.
    const Rect below_plot{ImVec2(0, image->min.y - 1), ImVec2(800, image->max.y + 1)};
    const auto line = s.h.color_bounds(kCursorLine.u32(), below_plot);
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->center().x, at.x, 1.0f);
    EXPECT_NEAR(line->min.y, image->min.y, 1.0f);
    EXPECT_NEAR(line->max.y, image->max.y, 1.0f);
}

struct WheelCase {
    bool over_waterfall;
    float wheel;
    std::uint64_t frequency;
    std::uint64_t step;
    std::uint64_t tuned;
};

std::string label_of(const WheelCase& c) {
    return fmt::format("{}_wheel_{}_step_{}", c.over_waterfall ? "waterfall" : "spectrum",
                       test::spelled(fmt::format("{}", c.wheel)), c.step);
}

class ScopeWheel : public ::testing::TestWithParam<WheelCase> {};

// One vfo_step per frame with wheel movement, whatever the amount; the floor catches negatives.
TEST_P(ScopeWheel, StepsByVfoStep) {
    const WheelCase& c = GetParam();
    ScopeScene s;
    s.app.tuning.frequency = c.frequency;
    s.app.tuning.vfo_step = c.step;
    s.show_waterfall();
    const auto image = s.waterfall();
    ASSERT_TRUE(image);
    const Rect area = c.over_waterfall ? *image : s.plot();
    // The pointer moves first, and the wheel comes a frame later, so the wheel frame already knows
    // what the pointer is over.
    s.h.mouse_move(area.center());
    s.frame();
    s.h.wheel(c.wheel);
    s.frame();
    EXPECT_EQ(s.app.tuning.frequency, c.tuned);
}

// +1 with step 10 gives 14,074,010; -3 and 0.5 still move one step; 30,500 or 500,000 minus
// 1,000,000 would pass the floor and stop at 30,000.
INSTANTIATE_TEST_SUITE_P(Cases, ScopeWheel,
                         ::testing::Values(WheelCase{false, 1.0f, 14'074'000, 10, 14'074'010},
                                           WheelCase{false, -3.0f, 14'074'000, 1'000, 14'073'000},
                                           WheelCase{false, -1.0f, 30'500, 1'000'000, 30'000},
                                           WheelCase{true, 0.5f, 7'100'000, 100, 7'100'100},
                                           WheelCase{true, -1.0f, 7'100'000, 100, 7'099'900},
                                           WheelCase{true, -1.0f, 500'000, 1'000'000, 30'000}),
                         test::ByLabel());

struct HeightCase {
    float display_height;
    bool minimum; // true: the image keeps its 150 points
};

std::string label_of(const HeightCase& c) {
    return fmt::format("height_{}", c.display_height);
}

class WaterfallHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(WaterfallHeight, FillsTheRestButThirtyAndNeverBelow150) {
    const HeightCase& c = GetParam();
    ScopeScene s(ImVec2(800, c.display_height));
    s.show_waterfall();
    s.frame();
    const auto image = s.waterfall();
    ASSERT_TRUE(image);
    // The image spans the content width: 800 minus the window padding on both sides.
    const float content_width = 800 - 2 * ImGui::GetStyle().WindowPadding.x;
    EXPECT_NEAR(image->width(), content_width, 0.01f);
    if (c.minimum) {
        EXPECT_NEAR(image->height(), 150.0f, 0.01f);
    } else {
        const float content_bottom = c.display_height - ImGui::GetStyle().WindowPadding.y;
        // Given room, the image ends 30 points above the content's bottom edge.
        EXPECT_NEAR(image->max.y, content_bottom - 30, 0.01f);
        EXPECT_GT(image->height(), 150.0f);
    }
}

// Displays 250 and 380 points high are too short, so the image keeps 150 points; 800 leaves room
// to grow.
INSTANTIATE_TEST_SUITE_P(Cases, WaterfallHeight,
                         ::testing::Values(HeightCase{250, true}, HeightCase{380, true},
                                           HeightCase{800, false}),
                         test::ByLabel());

struct SpanChoiceCase {
    const char* entry;
    std::uint32_t span;
    bool sent;
};

std::string label_of(const SpanChoiceCase& c) {
    return fmt::format("span_{}", c.span);
}

class SpanChooser : public ::testing::TestWithParam<SpanChoiceCase> {};

TEST_P(SpanChooser, SendsTheNewSpanOnceAndNothingForTheSameOne) {
    const SpanChoiceCase& c = GetParam();
    ScopeScene s;
    auto link = test::TestLink::attach(s.app, true);
    const Instant before = s.app.link.last_user_change;
    // Moving the clock 5 s makes now() differ from before, so an update of last_user_change shows.
    s.f.clock.advance(5s);
    s.frame();
    // The closed combo shows the current span, 50,000 by default, as ±25 kHz.
    s.open(s.last_text_centre("±25 kHz"));
    s.click(s.last_text_centre(c.entry));
    EXPECT_EQ(s.app.scope.scope_span, c.span);
    const auto sent = link.drain();
    if (c.sent) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], CatCommand::set_scope_span(c.span));
        EXPECT_EQ(s.app.link.last_user_change, s.f.clock.now());
    } else {
        // The message is only built when the check fails, so sent[0] is read only when sent holds
        // a command.
        EXPECT_TRUE(sent.empty()) << describe(sent[0]);
        EXPECT_EQ(s.app.link.last_user_change, before);
    }
}

// ±50 kHz sends 100,000 and ±2.5 kHz sends 5,000; choosing the current ±25 kHz sends nothing.
INSTANTIATE_TEST_SUITE_P(Cases, SpanChooser,
                         ::testing::Values(SpanChoiceCase{"±50 kHz", 100'000, true},
                                           SpanChoiceCase{"±2.5 kHz", 5'000, true},
                                           SpanChoiceCase{"±25 kHz", 50'000, false}),
                         test::ByLabel());

struct StreamCase {
    bool connected;
    bool sends;
};

std::string label_of(const StreamCase& c) {
    return c.connected ? "Connected" : "Offline";
}

class StreamButton : public ::testing::TestWithParam<StreamCase> {};

// The flag and caption flip on each click; the radio hears of it only while connected (the
// link need not be synchronised).
TEST_P(StreamButton, FlipsTheStreamAndTellsTheRadioWhenConnected) {
    const StreamCase& c = GetParam();
    ScopeScene s;
    auto link = test::TestLink::attach(s.app, false);
    s.app.link.connected = c.connected;
    // Moving the clock 2 s lets the click's timestamp be told apart from the start.
    s.f.clock.advance(2s);
    s.frame();
    ASSERT_EQ(s.h.texts_equal("ACTIVER LE FLUX").size(), 1u);

    s.click(s.last_text_centre("ACTIVER LE FLUX"));
    EXPECT_TRUE(s.app.scope.scope_enabled);
    // last_user_change is set by the click whether or not the radio is connected.
    EXPECT_EQ(s.app.link.last_user_change, s.f.clock.now());
    s.frame();
    EXPECT_FALSE(s.h.texts_equal("DÉSACTIVER LE FLUX").empty());
    EXPECT_TRUE(s.h.texts_equal("ACTIVER LE FLUX").empty());

    s.click(s.last_text_centre("DÉSACTIVER LE FLUX"));
    EXPECT_FALSE(s.app.scope.scope_enabled);
    s.frame();
    EXPECT_EQ(s.h.texts_equal("ACTIVER LE FLUX").size(), 1u);

    const auto sent = link.drain();
    if (c.sends) {
        // Commands follow the clicks in order: enable, then disable.
        EXPECT_EQ(sent, (std::vector<CatCommand>{CatCommand::set_scope_enabled(true),
                                                 CatCommand::set_scope_enabled(false)}));
    } else {
        EXPECT_TRUE(sent.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamButton,
                         ::testing::Values(StreamCase{false, false}, StreamCase{true, true}),
                         test::ByLabel());

struct HeaderCase {
    Theme theme;
    ImU32 colour;
};

std::string label_of(const HeaderCase& c) {
    return std::string(theme_settings_text(c.theme));
}

class ScopeHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ScopeHeader, ShowsTheTunedFrequencyInTheThemesColour) {
    const HeaderCase& c = GetParam();
    ScopeScene s;
    s.app.tuning.frequency = 7'074'000;
    s.app.selected_theme = c.theme;
    apply_theme(build_theme_style(c.theme)); // as every frame of the program does first
    s.frame();
    const auto label = s.h.texts_equal("FRÉQ VFO:");
    ASSERT_EQ(label.size(), 1u);
    // The Light theme's darker grey keeps the label readable on its white panel.
    EXPECT_EQ(label[0].color,
              c.theme == Theme::Light ? palette::kLightHint.u32() : palette::kHintGrey.u32());
    EXPECT_EQ(label[0].font, font(FontFace::Bold, 11));
    // 7,074,000 shows as 07.074.000 MHz, padded to two digits of MHz.
    const auto frequency = s.h.texts_equal("07.074.000 MHz");
    ASSERT_EQ(frequency.size(), 1u);
    EXPECT_EQ(frequency[0].color, c.colour);
    EXPECT_EQ(frequency[0].font, font(FontFace::MonoBold, 18));
    // The stream button sits at the right end of the row.
    const auto button = s.h.texts_equal("ACTIVER LE FLUX");
    ASSERT_EQ(button.size(), 1u);
    const float right = 800 - ImGui::GetStyle().WindowPadding.x;
    // The button's centre sits 75 points left of the content's right edge, within 2 points.
    EXPECT_NEAR(button[0].rect.center().x, right - 75, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScopeHeader,
                         ::testing::Values(HeaderCase{Theme::Dark, palette::kSignalGreen.u32()},
                                           HeaderCase{Theme::Light, palette::kLightAccent.u32()}),
                         test::ByLabel());

struct PaletteCase {
    const char* entry;
    std::uint8_t palette;
};

std::string label_of(const PaletteCase& c) {
    return c.entry;
}

class PaletteChooser : public ::testing::TestWithParam<PaletteCase> {};

// Any entry, the current one included, sets the palette and recolours the image.
TEST_P(PaletteChooser, RecoloursOnEveryChoice) {
    const PaletteCase& c = GetParam();
    ScopeScene s;
    s.frame();
    // The settings section starts folded, so its "Palette :" label is absent.
    EXPECT_TRUE(s.h.texts_equal("Palette :").empty()) << "the settings start folded";
    const auto header = s.text_containing("Réglages Cascade & Couleurs");
    ASSERT_TRUE(header);
    // Clicking the header unfolds the section, and the palette combo shows from that frame.
    s.click(header->rect.center());
    // Cleared after the unfolding frame, so a dirty flag seen afterwards can come only from the
    // choice.
    s.app.scope.image_dirty = false;
    // The closed combo shows the name of palette 0, the starting palette.
    s.open(s.last_text_centre("Arc-en-ciel (SDR)"));
    s.click(s.last_text_centre(c.entry));
    EXPECT_EQ(s.app.scope.scope_waterfall_palette, c.palette);
    EXPECT_TRUE(s.app.scope.image_dirty);
}

INSTANTIATE_TEST_SUITE_P(Cases, PaletteChooser,
                         ::testing::Values(PaletteCase{"Arc-en-ciel (SDR)", 0},
                                           PaletteCase{"Magma (Feu)", 3}),
                         test::ByLabel());

// --- the spectrum plot alone ----------------------------------------------------------------

struct PlotScene {
    // Each frame draws the spectrum at centre 14,074,000 and span 50,000, captures the last item
    // as "plot" right after, and replaces response.
    ImGuiHarness h;
    std::vector<std::uint8_t> line;
    std::optional<float> cursor;
    SpectrumResponse response;

    void frame() {
        h.frame([this] {
            response = draw_spectrum(line, cursor, 14'074'000, 50'000);
            h.capture("plot");
        });
    }
    Rect plot() const { return h.item("plot")->rect; }
};

class PlotPoints : public ::testing::TestWithParam<std::size_t> {};

// Background, grid, marks, cursor and label always; a fill quad per segment, all before the
// segments.
TEST_P(PlotPoints, DrawsOneSegmentAndOneFillQuadPerPair) {
    const std::size_t n = GetParam();
    PlotScene s;
    // All n points sit at level 90, so every segment and fill share one colour.
    s.line.assign(n, 90);
    s.frame();
    const Rect plot = s.plot();
    // The plot is 80 points high.
    EXPECT_NEAR(plot.height(), 80.0f, 0.01f);

    EXPECT_TRUE(s.h.color_bounds(kPlotFillOpaque));
    const auto grid = s.h.color_bounds(kPlotGrid.u32());
    ASSERT_TRUE(grid);
    EXPECT_NEAR(grid->min.y, plot.min.y, 1.0f);
    EXPECT_NEAR(grid->max.x, plot.max.x, 1.0f);
    const auto mark = s.h.texts_equal("▼");
    ASSERT_EQ(mark.size(), 1u);
    EXPECT_EQ(mark[0].color, palette::kSignalGreen.u32());
    // The centre mark is drawn in signal green, 4 points below the plot's top.
    EXPECT_NEAR(mark[0].origin.y, plot.min.y + 4, 0.01f);
    const auto cursor = s.h.color_bounds(kCursorLine.u32());
    ASSERT_TRUE(cursor);
    // With no cursor set, the cursor line and its label still appear, at the centre and at the
    // centre frequency.
    EXPECT_NEAR(cursor->center().x, plot.center().x, 1.0f);
    EXPECT_EQ(s.h.texts_equal("14.0740 MHz").size(), 1u);

    const Color segment = spectrum_segment_colour(90, 90);
    // Fill vertices use the segment colour at alpha 40; each kind keeps its draw order, the latest
    // for fills and the earliest for segments.
    int fill_vertices = 0;
    int last_fill = -1;
    int first_segment = std::numeric_limits<int>::max();
    for (const DrawnVertex& v : s.h.vertices()) {
        if (v.color == segment.with_alpha(40).u32()) {
            ++fill_vertices;
            last_fill = std::max(last_fill, v.order);
        } else if (v.color == segment.u32()) {
            first_segment = std::min(first_segment, v.order);
        }
    }
    // Four vertices per quad and one quad per neighbouring pair: 475 points give 474 quads and
    // 1,896 vertices, one point gives none.
    EXPECT_EQ(fill_vertices, 4 * static_cast<int>(n - 1));
    if (n == 1) {
        EXPECT_EQ(first_segment, std::numeric_limits<int>::max()) << "no segment for one point";
    } else {
        EXPECT_LT(last_fill, first_segment) << "the fill lies under the segments";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotPoints, ::testing::Values(1u, 2u, 5u, 475u),
                         test::NameBy([](std::size_t n) { return fmt::format("{}_points", n); }));

TEST(PlotGeometry, PointsSpreadOverTheWidthAndClampAtFullScale) {
    PlotScene s;
    // 160 is full scale on the 80-point plot, so y = bottom - level / 2: 80 lands 40 up, 160 at
    // the top, and 240 is clamped to the top.
    s.line = {80, 160, 240}; // half height, full height, beyond full scale
    s.frame();
    const Rect p = s.plot();
    const float w = p.width();
    // Point i sits at x = min + i × w / 3, so the last point is at 2w / 3; each quad runs
    // top-left, top-right, bottom-right, bottom-left.
    const std::vector<ImVec2> expected = {
        {p.min.x, p.max.y - 40},        {p.min.x + w / 3, p.min.y},
        {p.min.x + w / 3, p.max.y},     {p.min.x, p.max.y},
        {p.min.x + w / 3, p.min.y},     {p.min.x + 2 * w / 3, p.min.y},
        {p.min.x + 2 * w / 3, p.max.y}, {p.min.x + w / 3, p.max.y},
    };
    std::vector<ImVec2> fill;
    for (const DrawnVertex& v : s.h.vertices()) {
        // Both pairs average above 104, where the colour cases already show full red, so both
        // quads use this red at alpha 40.
        if (v.color == IM_COL32(255, 30, 0, 40)) {
            fill.push_back(v.pos);
        }
    }
    ASSERT_EQ(fill.size(), expected.size());
    for (std::size_t i = 0; i < fill.size(); ++i) {
        EXPECT_NEAR(fill[i].x, expected[i].x, 0.01f) << i;
        EXPECT_NEAR(fill[i].y, expected[i].y, 0.01f) << i;
    }
}

TEST(PlotCursorLabel, SitsLeftOfTheCursorPastThreeQuarters) {
    PlotScene s;
    s.cursor = 0.9f;
    s.frame();
    const Rect p = s.plot();
    const float x_c = p.min.x + 0.9f * p.width();
    const std::string text = cursor_mhz_text(14'074'000, 50'000, 0.9f) + " MHz";
    // 14,074,000 + (0.9 - 0.5) × 50,000 = 14,094,000.
    ASSERT_EQ(text, "14.0940 MHz");
    const auto label = s.h.texts_equal(text);
    ASSERT_EQ(label.size(), 1u);
    const float width = text_size(FontFace::Mono, 10, text).x;
    // Past 0.75 the label ends 6 points left of the cursor: its origin is floor(x_c - 6 - width),
    // with width measured in the 10-point mono face.
    EXPECT_NEAR(label[0].origin.x, std::floor(x_c - 6 - width), 0.01f);
}

TEST(PlotResponse, ReportsHoverWheelAndClickOnlyOverThePlot) {
    PlotScene s;
    s.frame();
    const Rect p = s.plot();
    // ImGui floors the pointer's position.
    const float x = std::floor(p.min.x + 0.2f * p.width());
    const float fraction = (x - p.min.x) / p.width();
    s.h.mouse_move(ImVec2(x, p.center().y));
    s.h.wheel(-2.0f);
    s.frame();
    ASSERT_TRUE(s.response.hover_fraction);
    EXPECT_FLOAT_EQ(*s.response.hover_fraction, fraction);
    EXPECT_TRUE(s.response.wheel_moved);
    // Only the wheel's sign is reported: -2 gives -1.
    EXPECT_EQ(s.response.wheel_direction, -1);
    EXPECT_FALSE(s.response.click_fraction);

    // The press frame reports nothing; the click fraction comes in the frame of the release.
    s.h.mouse_down();
    s.frame();
    s.h.mouse_up();
    s.frame();
    ASSERT_TRUE(s.response.click_fraction);
    EXPECT_FLOAT_EQ(*s.response.click_fraction, fraction);
    // No new wheel input arrived, so wheel_moved is false again.
    EXPECT_FALSE(s.response.wheel_moved);

    // 20 points below the plot nothing is reported, not even the wheel.
    s.h.mouse_move(ImVec2(p.center().x, p.max.y + 20));
    s.h.wheel(1.0f);
    s.frame();
    EXPECT_FALSE(s.response.hover_fraction);
    EXPECT_FALSE(s.response.wheel_moved);
    EXPECT_FALSE(s.response.click_fraction);
}

} // namespace
} // namespace talvane::gui
