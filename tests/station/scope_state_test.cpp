/*
 * Tests the scope's waterfall state: colour mapping, construction and resizing, and how
 * push_scope_line smooths a line, keeps history newest first, handles a width change, refuses an
 * overlong line and recolours the image. It also covers rebuild_waterfall and split_history_rows.
 * Reference helpers recompute everything from scratch through waterfall_colour. A randomised test
 * runs the real functions and these references through the same 500 operations, comparing the
 * whole state after each step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "station/scope/scope_state.hpp"
#include "support/param_name.hpp"

namespace talvane {

// Declared in the library's namespace so gtest finds it for Rgba and prints failing colours as
// four numbers.
void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::PrintTo;

// Opaque black, the colour of every pixel no row paints.
constexpr Rgba kBlack{0, 0, 0, 255};

Rgba rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b), 255};
}

// The largest float just under x toward zero, used to sample just below a palette segment's bound.
float below(float x) {
    return std::nextafter(x, 0.0f);
}

// The image exactly as defined: every pixel of every shown row through waterfall_colour.
std::vector<Rgba> straight_image(const ScopeState& s) {
    // Image row r shows history row r, newest first. Rows past the history, or past the height,
    // stay black, and a row whose length is not the width is skipped and stays black.
    const std::size_t w = s.scope_waterfall_width;
    const std::size_t h = s.scope_waterfall_height;
    std::vector<Rgba> image(w * h, kBlack);
    for (std::size_t r = 0; r < h && r < s.line_history.size(); ++r) {
        if (s.line_history[r].size() != w) {
            continue;
        }
        for (std::size_t x = 0; x < w; ++x) {
            image[r * w + x] = waterfall_colour(s.line_history[r][x], s.scope_waterfall_offset,
                                                s.scope_waterfall_gain, s.scope_waterfall_palette);
        }
    }
    return image;
}

// Points at the first differing pixel instead of dumping two images.
::testing::AssertionResult same_image(const std::vector<Rgba>& actual,
                                      const std::vector<Rgba>& expected, std::size_t width) {
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "image has " << actual.size() << " pixels, expected " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (!(actual[i] == expected[i])) {
            return ::testing::AssertionFailure()
                   << "pixel (row " << i / width << ", x " << i % width << ") is "
                   << ::testing::PrintToString(actual[i]) << ", expected "
                   << ::testing::PrintToString(expected[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

Bytes filled(std::size_t n, std::uint8_t v) {
    return Bytes(n, v);
}

// --- colours -----------------------------------------------------------------------------------

struct PaletteCase {
    // Palette number, intensity S in 0..1, and the colour expected there.
    std::uint8_t palette;
    float s;
    Rgba expected;
};

std::string label_of(const PaletteCase& c) {
    return fmt::format("palette {} at {}", c.palette, c.s);
}

class PaletteSamples : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteSamples, ColourAtIntensity) {
    const auto& c = GetParam();
    EXPECT_EQ(palette_colour(c.s, c.palette), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rainbow, PaletteSamples, ::testing::Values(
    PaletteCase{0, 0.0f, rgb(0, 0, 0)},
    PaletteCase{0, 0.13f, rgb(0, 0, 41)},
    // A bound belongs to the segment above it.
    PaletteCase{0, below(0.2f), rgb(0, 0, 63)},
    PaletteCase{0, 0.2f, rgb(0, 0, 64)},
    // 3.33 is not 10/3: that would give (0, 100, 114) here...
    PaletteCase{0, 0.35008f, rgb(0, 99, 113)},
    // ...and the ramps stop one short of the next segment's first colour.
    PaletteCase{0, below(0.5f), rgb(0, 199, 163)},
    PaletteCase{0, 0.5f, rgb(0, 200, 164)},
    PaletteCase{0, below(0.8f), rgb(254, 254, 0)},
    PaletteCase{0, 0.8f, rgb(255, 255, 0)},
    PaletteCase{0, 0.9f, rgb(255, 127, 0)},
    PaletteCase{0, 1.0f, rgb(255, 0, 0)}), test::ByLabel());

INSTANTIATE_TEST_SUITE_P(Viridis, PaletteSamples, ::testing::Values(
    PaletteCase{1, 0.0f, rgb(68, 1, 84)},
    PaletteCase{1, 0.11f, rgb(64, 36, 108)},
    PaletteCase{1, 0.25f, rgb(59, 82, 139)},
    PaletteCase{1, 0.5f, rgb(33, 145, 140)},
    PaletteCase{1, 0.6f, rgb(57, 167, 123)},
    PaletteCase{1, 0.75f, rgb(94, 201, 98)},
    PaletteCase{1, 1.0f, rgb(253, 231, 37)}), test::ByLabel());

INSTANTIATE_TEST_SUITE_P(Ice, PaletteSamples, ::testing::Values(
    PaletteCase{2, 0.0f, rgb(0, 0, 50)},
    PaletteCase{2, 0.5f, rgb(45, 120, 152)},
    PaletteCase{2, 1.0f, rgb(180, 240, 255)}), test::ByLabel());

// At S = 1 the last segment's t is just under 1 in single precision.
INSTANTIATE_TEST_SUITE_P(FiveSegments, PaletteSamples, ::testing::Values(
    PaletteCase{3, 0.0f, rgb(0, 0, 4)},
    PaletteCase{3, 0.3f, rgb(57, 19, 92)},
    PaletteCase{3, 0.4f, rgb(87, 22, 116)},
    PaletteCase{3, 0.73f, rgb(195, 69, 84)},
    PaletteCase{3, 1.0f, rgb(252, 252, 191)},
    PaletteCase{4, 0.46f, rgb(103, 22, 106)},
    PaletteCase{4, 0.6f, rgb(143, 37, 98)},
    PaletteCase{4, 1.0f, rgb(252, 254, 164)},
    PaletteCase{5, 0.0f, rgb(13, 8, 135)},
    PaletteCase{5, 0.2f, rgb(84, 2, 163)},
    PaletteCase{5, 0.67f, rgb(207, 73, 115)},
    PaletteCase{5, 1.0f, rgb(240, 248, 33)}), test::ByLabel());

INSTANTIATE_TEST_SUITE_P(Grey, PaletteSamples, ::testing::Values(
    PaletteCase{6, 1.0f, rgb(255, 255, 255)},
    PaletteCase{6, 0.5f, rgb(127, 127, 127)},
    PaletteCase{7, 0.5f, rgb(127, 127, 127)},
    PaletteCase{200, 1.0f, rgb(255, 255, 255)},
    PaletteCase{255, 0.0f, rgb(0, 0, 0)}), test::ByLabel());
// clang-format on

struct IntensityCase {
    std::uint8_t value;
    float offset;
    float gain;
    std::uint8_t grey; // S x 255, truncated
};
std::string label_of(const IntensityCase& c) {
    return fmt::format("byte {}, offset {}, gain {}", c.value, c.offset, c.gain);
}

class Intensity : public ::testing::TestWithParam<IntensityCase> {};

// The grey palette shows S directly.
TEST_P(Intensity, NoiseFloorAndContrastThenClamp) {
    const auto& c = GetParam();
    const Rgba colour = waterfall_colour(c.value, c.offset, c.gain, 6);
    EXPECT_EQ(colour, rgb(c.grey, c.grey, c.grey));
}

// 78 at offset 15 and gain 2.5 gives 63 × 2.5 / 160 = 0.984375, so grey 251. 79 gives exactly 1,
// so 255. An infinite gain above the floor clamps to 255.
INSTANTIATE_TEST_SUITE_P(
    Settings, Intensity,
    ::testing::Values(IntensityCase{25, 25.0f, 1.0f, 0}, IntensityCase{0, 25.0f, 1.0f, 0},
                      IntensityCase{184, 25.0f, 1.0f, 253}, IntensityCase{185, 25.0f, 1.0f, 255},
                      IntensityCase{255, 25.0f, 1.0f, 255}, IntensityCase{78, 15.0f, 2.5f, 251},
                      IntensityCase{79, 15.0f, 2.5f, 255},
                      // Negative contrast turns everything above the floor black.
                      IntensityCase{200, 15.0f, -1.0f, 0},
                      // Settings are stored as read, NaN included: it colours black, no fault.
                      IntensityCase{100, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0},
                      IntensityCase{100, 0.0f, std::numeric_limits<float>::infinity(), 255}),
    test::ByLabel());

TEST(WaterfallColour, FullScaleBytesReachThePaletteEnd) {
    // Byte 79 reaches S = 1 with the default offset and gain, so palette 3 shows its last colour.
    EXPECT_EQ(waterfall_colour(79, 15.0f, 2.5f, 3), rgb(252, 252, 191));
    EXPECT_EQ(waterfall_colour(185, 25.0f, 1.0f, 0), rgb(255, 0, 0));
    EXPECT_EQ(waterfall_colour(57, 25.0f, 1.0f, 0), rgb(0, 0, 64)); // S = 32 / 160 = 0.2
}

TEST(PaletteName, SixNamesThenGreyForEverythingAbove) {
    EXPECT_EQ(palette_name(0), "Arc-en-ciel (SDR)");
    EXPECT_EQ(palette_name(5), "Plasma (Vibrant)");
    // Every palette number above 5 shares the grey name, matching the grey colours tested above.
    for (int p : {6, 7, 200, 255}) {
        EXPECT_EQ(palette_name(static_cast<std::uint8_t>(p)), "Niveaux de Gris") << p;
    }
}

// --- construction and sizes --------------------------------------------------------------------

TEST(NewScopeState, StartsBlackWithTheBuiltInSettings) {
    // An arbitrary non-zero instant, so last_upload must have come from the argument.
    const Instant now = Instant{} + std::chrono::seconds(42);
    const ScopeState s = new_scope_state(now);
    // Defaults are a 475 × 100 black image, a zero smoothed line, no history and no cursor, with
    // the image marked dirty so the first frame uploads it.
    EXPECT_EQ(s.smoothed_line, Bytes(475, 0));
    EXPECT_EQ(s.waterfall_image, std::vector<Rgba>(475 * 100, kBlack));
    EXPECT_EQ(s.scope_waterfall_width, 475u);
    EXPECT_EQ(s.scope_waterfall_height, 100u);
    EXPECT_TRUE(s.line_history.empty());
    EXPECT_FALSE(s.cursor.has_value());
    EXPECT_EQ(s.last_upload, now);
    EXPECT_EQ(s.scope_span, 50'000u);
    EXPECT_EQ(s.scope_waterfall_offset, 15.0f);
    EXPECT_EQ(s.scope_waterfall_gain, 2.5f);
    EXPECT_FALSE(s.scope_show_window);
    EXPECT_FALSE(s.scope_enabled);
    EXPECT_TRUE(s.image_dirty);
    EXPECT_EQ(s.scope_waterfall_palette, 0);
}

TEST(ResetWaterfallSize, BlackImageAndZeroLineOfTheNewSize) {
    ScopeState s = new_scope_state(Instant{});
    push_scope_line(s, filled(475, 200));
    // Resizing gives a black image of width × height and a zero smoothed line of the new width,
    // whatever was pushed before.
    reset_waterfall_size(s, 64, 3);
    EXPECT_EQ(s.scope_waterfall_width, 64u);
    EXPECT_EQ(s.scope_waterfall_height, 3u);
    EXPECT_EQ(s.waterfall_image, std::vector<Rgba>(64 * 3, kBlack));
    EXPECT_EQ(s.smoothed_line, Bytes(64, 0));
}

// --- push_scope_line ---------------------------------------------------------------------------

TEST(PushScopeLine, EmptyLineChangesNothing) {
    ScopeState s = new_scope_state(Instant{});
    push_scope_line(s, filled(475, 90));
    push_scope_line(s, filled(475, 30));
    s.image_dirty = false;
    // Full copy of the state, so each part can be compared after the empty push.
    const ScopeState before = s;
    push_scope_line(s, Bytes{});
    // An empty line leaves even the dirty flag alone, so it causes no upload.
    EXPECT_FALSE(s.image_dirty);
    EXPECT_EQ(s.line_history, before.line_history);
    EXPECT_EQ(s.smoothed_line, before.smoothed_line);
    EXPECT_EQ(s.waterfall_image, before.waterfall_image);
    EXPECT_EQ(s.scope_waterfall_width, 475u);
}

TEST(PushScopeLine, MarksTheImageDirty) {
    ScopeState s = new_scope_state(Instant{});
    s.image_dirty = false;
    push_scope_line(s, filled(475, 90));
    EXPECT_TRUE(s.image_dirty);
}

struct SmoothingCase {
    // Bytes pushed into a fresh line, each with the smoothed value expected after it; then the
    // second push and its expected value.
    std::uint8_t first, after_first;   // into a fresh (all-zero) line
    std::uint8_t second, after_second; // then a second line on top
};

// Each case occupies one index of the line, so one pair of pushes checks them all.
TEST(PushScopeLine, SmoothingRoundsHalvesAwayFromZero) {
    // Smoothing keeps 0.75 of the old value and adds 0.25 of the new, rounding halves away from
    // zero.
    const std::vector<SmoothingCase> cases = {
        {255, 64, 255, 112}, // 63.75; then 48 + 63.75
        {2, 1, 255, 65},     // 0.5 rounds up; then 0.75 + 63.75 = 64.5
        {10, 3, 0, 2},       // 2.5 gives 3, not the even 2; then 2.25
        {6, 2, 0, 2},        // 1.5; then 1.5
        {1, 0, 3, 1},        // 0.25; then 0.75
        {3, 1, 3, 2},        // 0.75; then 0.75 + 0.75 = 1.5
        {0, 0, 0, 0},
    };
    // Matches the default width, so neither push triggers a width change that would replace the
    // smoothed line.
    const std::size_t n = 475;
    Bytes first(n, 0), second(n, 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        first[i] = cases[i].first;
        second[i] = cases[i].second;
    }
    ScopeState s = new_scope_state(Instant{});
    push_scope_line(s, first);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(s.smoothed_line[i], cases[i].after_first) << "first push, case " << i;
    }
    push_scope_line(s, second);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(s.smoothed_line[i], cases[i].after_second) << "second push, case " << i;
    }
}

TEST(PushScopeLine, SmoothedLineOfAnotherLengthBecomesACopy) {
    ScopeState s = new_scope_state(Instant{});
    // A smoothed line whose length differs from the pushed line is replaced by a copy of it
    // instead of being mixed.
    s.smoothed_line = Bytes(10, 7); // e.g. left from settings of another width
    const Bytes line = filled(475, 200);
    push_scope_line(s, line);
    EXPECT_EQ(s.smoothed_line, line);
}

TEST(PushScopeLine, NewWidthStartsAnEmptyHistoryAndABlackImage) {
    ScopeState s = new_scope_state(Instant{});
    for (int i = 0; i < 5; ++i) {
        push_scope_line(s, filled(475, static_cast<std::uint8_t>(100 + i)));
    }
    Bytes wide(689);
    for (std::size_t x = 0; x < wide.size(); ++x) {
        wide[x] = static_cast<std::uint8_t>(x % 160);
    }
    // A width change throws away the five older lines, since rows of another width cannot be
    // shown.
    push_scope_line(s, wide);

    EXPECT_EQ(s.scope_waterfall_width, 689u);
    EXPECT_EQ(s.scope_waterfall_height, 100u);
    ASSERT_EQ(s.line_history.size(), 1u);
    EXPECT_EQ(s.line_history[0], wide);
    EXPECT_EQ(s.smoothed_line, wide);
    ASSERT_EQ(s.waterfall_image.size(), 689u * 100u);
    for (std::size_t x = 0; x < 689; ++x) {
        // Only row 0 is painted, with the default offset 15, gain 2.5 and palette 0; every other
        // row stays black.
        ASSERT_EQ(s.waterfall_image[x], waterfall_colour(wide[x], 15.0f, 2.5f, 0)) << x;
    }
    for (std::size_t i = 689; i < s.waterfall_image.size(); ++i) {
        ASSERT_EQ(s.waterfall_image[i], kBlack) << "pixel " << i;
    }
}

TEST(PushScopeLine, HistoryGrowsToTheRowCountThenDropsTheOldest) {
    ScopeState s = new_scope_state(Instant{});
    reset_waterfall_size(s, 8, 100);
    for (int i = 0; i < 101; ++i) {
        push_scope_line(s, filled(8, static_cast<std::uint8_t>(i)));
        // History grows by one each push until it holds the row count, then stays at 100.
        ASSERT_EQ(s.line_history.size(), std::min(i + 1, 100)) << "after line " << i;
    }
    EXPECT_EQ(s.line_history.front(), filled(8, 100)); // newest first
    EXPECT_EQ(s.line_history.back(), filled(8, 1));    // line 0 was dropped
}

TEST(PushScopeLine, LongerLoadedHistoryKeepsItsLengthAndShowsOnlyTheRowCount) {
    ScopeState s = new_scope_state(Instant{});
    reset_waterfall_size(s, 8, 100);
    // Grey over the full byte range, so neighbouring rows differ in colour.
    s.scope_waterfall_palette = 6;
    s.scope_waterfall_offset = 0.0f;
    s.scope_waterfall_gain = 1.0f;
    // 150 rows pushed straight into the history, as when a longer file is loaded.
    for (int i = 0; i < 150; ++i) {
        s.line_history.push_back(filled(8, static_cast<std::uint8_t>(i)));
    }
    rebuild_waterfall(s);
    push_scope_line(s, filled(8, 222));

    // A push drops exactly one row when history is at or past the row count, so a longer loaded
    // history keeps its length instead of being cut to 100.
    ASSERT_EQ(s.line_history.size(), 150u);
    EXPECT_EQ(s.line_history[0], filled(8, 222));
    EXPECT_EQ(s.line_history[1], filled(8, 0));
    EXPECT_EQ(s.line_history[149], filled(8, 148)); // only the oldest, 149, went
    EXPECT_TRUE(same_image(s.waterfall_image, straight_image(s), 8));
    // Row 99 shows history row 99 (line 98); history rows 100..149 are nowhere in the image.
    EXPECT_EQ(s.waterfall_image[99 * 8], rgb(156, 156, 156));
    EXPECT_EQ(s.waterfall_image.size(), 8u * 100u);
}

// A line is bounded as a stored width is: one longer than any model's sweep is refused whole,
// so that the width the save stores always reads back and no line claims a large image.
struct IntakeCase {
    // Label, row count, pushed width, and whether the line should be accepted.
    const char* label;
    std::uint64_t rows;
    std::size_t width;
    bool taken;
};
class LineIntake : public ::testing::TestWithParam<IntakeCase> {};

TEST_P(LineIntake, TakesNoLineLongerThanAStoredWidth) {
    const IntakeCase& c = GetParam();
    ScopeState s = new_scope_state(Instant{});
    reset_waterfall_size(s, 475, c.rows);
    push_scope_line(s, filled(475, 70));
    const ScopeState before = s;
    push_scope_line(s, filled(c.width, 90));
    if (c.taken) {
        EXPECT_EQ(s.scope_waterfall_width, c.width);
        EXPECT_EQ(s.waterfall_image.size(), c.width * c.rows);
        // lines_taken counts accepted lines: 2 when the second line is taken, 1 when it is
        // refused.
        EXPECT_EQ(s.lines_taken, 2u);
        return;
    }
    EXPECT_EQ(s.scope_waterfall_width, 475u);
    EXPECT_EQ(s.waterfall_image, before.waterfall_image);
    EXPECT_EQ(s.line_history, before.line_history);
    EXPECT_EQ(s.smoothed_line, before.smoothed_line);
    EXPECT_EQ(s.lines_taken, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineIntake,
    ::testing::Values(IntakeCase{"689 points into the most rows", kMaxWaterfallRows, 689, true},
                      IntakeCase{"690 points into the most rows", kMaxWaterfallRows, 690, false},
                      IntakeCase{"689 points into 100 rows", 100, 689, true},
                      IntakeCase{"690 points into 100 rows", 100, 690, false},
                      IntakeCase{"28000 points into 100 rows", 100, 28'000, false},
                      IntakeCase{"a million points into 1 row", 1, 1'000'000, false}),
    test::ByLabel());

TEST(PushScopeLine, NoRowsKeepsTheHistoryEmpty) {
    ScopeState s = new_scope_state(Instant{});
    // Zero rows: a push adds a row and then drops it at once, so history stays empty and the 475 ×
    // 0 image stays empty.
    reset_waterfall_size(s, 475, 0);
    push_scope_line(s, filled(475, 80));
    EXPECT_TRUE(s.line_history.empty());
    EXPECT_TRUE(s.waterfall_image.empty());
    // Smoothing still runs with no rows: 0.25 × 80 = 20.
    EXPECT_EQ(s.smoothed_line, filled(475, 20));
}

TEST(PushScopeLine, SettingsChangedBetweenLinesRecolourEveryShownRow) {
    ScopeState s = new_scope_state(Instant{});
    for (int i = 0; i < 30; ++i) {
        push_scope_line(s, filled(475, static_cast<std::uint8_t>(20 + 2 * i)));
    }
    // What the sliders do, without asking for a rebuild.
    s.scope_waterfall_palette = 4;
    s.scope_waterfall_offset = 5.0f;
    push_scope_line(s, filled(475, 60));
    EXPECT_TRUE(same_image(s.waterfall_image, straight_image(s), 475));
    s.scope_waterfall_gain = 0.5f;
    push_scope_line(s, filled(475, 61));
    EXPECT_TRUE(same_image(s.waterfall_image, straight_image(s), 475));
}

TEST(PushScopeLine, GreyForEveryPaletteAboveFive) {
    std::vector<std::vector<Rgba>> images;
    for (int p : {6, 7, 200}) {
        ScopeState s = new_scope_state(Instant{});
        s.scope_waterfall_palette = static_cast<std::uint8_t>(p);
        Bytes line(475);
        for (std::size_t x = 0; x < line.size(); ++x) {
            // Bytes 0 to 255 and then wrapping, so the images compare every byte value under each
            // palette.
            line[x] = static_cast<std::uint8_t>(x);
        }
        push_scope_line(s, line);
        images.push_back(s.waterfall_image);
    }
    EXPECT_EQ(images[1], images[0]);
    EXPECT_EQ(images[2], images[0]);
    // Byte 47 is S = 32 x 2.5 / 160 = 0.5.
    EXPECT_EQ(images[0][47], rgb(127, 127, 127));
}

// --- rebuild_waterfall -------------------------------------------------------------------------

TEST(RebuildWaterfall, RowsOfAnotherLengthAreBlack) {
    ScopeState s = new_scope_state(Instant{});
    reset_waterfall_size(s, 4, 4);
    s.scope_waterfall_palette = 6;
    // Rows of length 5 and 3 do not match the width of 4 and stay black. Byte 79 with the default
    // offset and gain reaches S = 1 (white), and 47 reaches 0.5 (127).
    s.line_history = {filled(4, 79), filled(5, 79), filled(4, 47), filled(3, 79)};
    rebuild_waterfall(s);
    const std::vector<Rgba> expected = {
        rgb(255, 255, 255),
        rgb(255, 255, 255),
        rgb(255, 255, 255),
        rgb(255, 255, 255),
        kBlack,
        kBlack,
        kBlack,
        kBlack,
        rgb(127, 127, 127),
        rgb(127, 127, 127),
        rgb(127, 127, 127),
        rgb(127, 127, 127),
        kBlack,
        kBlack,
        kBlack,
        kBlack,
    };
    EXPECT_EQ(s.waterfall_image, expected);
}

TEST(RebuildWaterfall, ZeroWidthOrRowsOnlyMarksTheImageDirty) {
    for (auto [w, h] : {std::pair<std::uint64_t, std::uint64_t>{0, 100}, {475, 0}}) {
        ScopeState s = new_scope_state(Instant{});
        // Either dimension at zero makes an empty image, so the rebuild has nothing to paint but
        // still sets the dirty flag.
        reset_waterfall_size(s, w, h);
        s.line_history = {filled(475, 100)};
        s.image_dirty = false;
        rebuild_waterfall(s);
        EXPECT_TRUE(s.image_dirty) << w << " x " << h;
        EXPECT_TRUE(s.waterfall_image.empty()) << w << " x " << h;
    }
}

// A pushed line after a direct write to the image's buffer is not expected to repair it, but
// a rebuild is: it never trusts what it painted before.
TEST(RebuildWaterfall, RepaintsAnImageOverwrittenInPlace) {
    ScopeState s = new_scope_state(Instant{});
    for (int i = 0; i < 10; ++i) {
        push_scope_line(s, filled(475, static_cast<std::uint8_t>(40 + i)));
    }
    // Overwrites the image behind the state's back; only the rebuild is required to restore it.
    std::fill(s.waterfall_image.begin(), s.waterfall_image.end(), kBlack);
    rebuild_waterfall(s);
    EXPECT_TRUE(same_image(s.waterfall_image, straight_image(s), 475));
}

// --- waterfall_history.bin ---------------------------------------------------------------------

struct SplitCase {
    // File size in bytes, row width, and the number of whole rows expected.
    std::size_t bytes;
    std::uint64_t width;
    std::size_t rows;
};
std::string label_of(const SplitCase& c) {
    return fmt::format("{} bytes, width {}", c.bytes, c.width);
}

class SplitHistory : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitHistory, WholeRowsInFileOrder) {
    const auto& c = GetParam();
    Bytes content(c.bytes);
    for (std::size_t i = 0; i < content.size(); ++i) {
        // A pattern that repeats neither with the row width nor every 256 bytes, so a row taken
        // from the wrong offset differs.
        content[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    // Only whole rows are taken, starting from the beginning in file order. 1000 bytes of width
    // 475 give 2 rows with 50 bytes left over and ignored; width 0 gives no rows.
    const auto rows = split_history_rows(content, c.width);
    ASSERT_EQ(rows.size(), c.rows);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto start = content.begin() + static_cast<std::ptrdiff_t>(r * c.width);
        EXPECT_EQ(rows[r], Bytes(start, start + static_cast<std::ptrdiff_t>(c.width))) << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SplitHistory,
                         ::testing::Values(SplitCase{1000, 475, 2}, SplitCase{950, 475, 2},
                                           SplitCase{3 * 475 + 3, 475, 3}, SplitCase{474, 475, 0},
                                           SplitCase{0, 475, 0}, SplitCase{1000, 0, 0},
                                           SplitCase{5, 1, 5}),
                         test::ByLabel());

// --- the incremental recolouring against the definition ----------------------------------------

// The same state driven through the definition, step by step, with no cache.
void straight_push(ScopeState& s, const Bytes& line) {
    // Each step here is the reference definition, recolouring every shown row on every push.
    if (line.empty()) {
        return;
    }
    const std::uint64_t rows = s.scope_waterfall_height;
    // A new width replaces the image with black of the new size and clears history; the smoothed
    // line is left to the length check below.
    if (line.size() != s.scope_waterfall_width) {
        s.waterfall_image.assign(line.size() * rows, kBlack);
        s.scope_waterfall_width = line.size();
        s.line_history.clear();
    }
    if (s.smoothed_line.size() == line.size()) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const float mixed = 0.75f * s.smoothed_line[i] + 0.25f * line[i];
            // floor(x + 0.5) rounds halves up, which for these non-negative values is away from
            // zero.
            s.smoothed_line[i] = static_cast<std::uint8_t>(std::floor(mixed + 0.5f));
        }
    } else {
        s.smoothed_line = line;
    }
    // Taken before the push, so a history already at or past the row count loses exactly one row.
    // A longer loaded history keeps its length, and zero rows leaves it empty.
    const bool full = s.line_history.size() >= rows;
    s.line_history.push_front(line);
    if (full) {
        s.line_history.pop_back();
    }
    // A zero dimension keeps the image as it is, which the width branch has already made empty.
    if (s.scope_waterfall_width != 0 && rows != 0) {
        s.waterfall_image = straight_image(s);
    }
    s.image_dirty = true;
}

void straight_rebuild(ScopeState& s) {
    if (s.scope_waterfall_width != 0 && s.scope_waterfall_height != 0) {
        s.waterfall_image = straight_image(s);
    }
    s.image_dirty = true;
}

void straight_resize(ScopeState& s, std::uint64_t w, std::uint64_t h) {
    // Resets only the image and the smoothed line; history is kept, so its rows may no longer fit
    // the new width.
    s.waterfall_image.assign(w * h, kBlack);
    s.smoothed_line.assign(w, 0);
    s.scope_waterfall_width = w;
    s.scope_waterfall_height = h;
}

class IncrementalRecolour : public ::testing::TestWithParam<unsigned> {};

TEST_P(IncrementalRecolour, MatchesTheStraightComputationPixelForPixel) {
    // Each seed replays its exact sequence, so a failure can be reproduced from its name.
    std::mt19937 rng(GetParam());
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto random_line = [&](std::size_t n) {
        Bytes line(n);
        // Mostly noise near the floor with a few strong signals, like a real band.
        for (auto& b : line) {
            // One byte in ten is anywhere in 0..255; the rest stay in 0..90.
            b = static_cast<std::uint8_t>(uniform(0, 9) == 0 ? uniform(0, 255) : uniform(0, 90));
        }
        return line;
    };

    ScopeState fast = new_scope_state(Instant{});
    ScopeState ref = new_scope_state(Instant{});
    Bytes previous = random_line(475);
    const std::vector<std::size_t> widths = {1, 50, 475, 689};
    const std::vector<std::uint8_t> palettes = {0, 1, 2, 3, 4, 5, 6, 7, 200};

    for (int step = 0; step < 500; ++step) {
        // Weights out of 100: half are ordinary pushes; the rest repeat a line, change width, push
        // empty, change settings, rebuild, load or corrupt history, or resize.
        const int op = uniform(0, 99);
        const std::size_t w = fast.scope_waterfall_width;
        std::string what;
        if (op < 50) {
            what = "push";
            // Uses the current width so the push does not change it, falling back to 475 if the
            // width is 0.
            previous = random_line(w == 0 ? 475 : w);
            push_scope_line(fast, previous);
            straight_push(ref, previous);
        } else if (op < 58) {
            what = "push the same line again";
            push_scope_line(fast, previous);
            straight_push(ref, previous);
        } else if (op < 61) {
            what = "push a line of another width";
            previous = random_line(widths[uniform(0, 3)]);
            push_scope_line(fast, previous);
            straight_push(ref, previous);
        } else if (op < 63) {
            what = "push an empty line";
            push_scope_line(fast, Bytes{});
            straight_push(ref, Bytes{});
        } else if (op < 69) {
            what = "palette";
            fast.scope_waterfall_palette = ref.scope_waterfall_palette = palettes[uniform(0, 8)];
        } else if (op < 74) {
            what = "offset";
            // Offsets from −20.0 to 120.0 in tenths, and gains below from 0.1 to 6.0, so the floor
            // and clamp land at many byte values.
            fast.scope_waterfall_offset = ref.scope_waterfall_offset =
                static_cast<float>(uniform(-200, 1200)) / 10.0f;
        } else if (op < 79) {
            what = "gain";
            fast.scope_waterfall_gain = ref.scope_waterfall_gain =
                static_cast<float>(uniform(1, 60)) / 10.0f;
        } else if (op < 84) {
            what = "rebuild";
            rebuild_waterfall(fast);
            straight_rebuild(ref);
        } else if (op < 87) {
            what = "history loaded with 150 rows";
            WaterfallHistory rows;
            for (int r = 0; r < 150; ++r) {
                rows.push_back(random_line(w));
            }
            // A 150-row history replaces the old one, more rows than any height chosen here.
            fast.line_history = ref.line_history = rows;
            // Half the time no rebuild follows, so the next push alone must show the new rows.
            if (uniform(0, 1) == 0) {
                rebuild_waterfall(fast);
                straight_rebuild(ref);
            }
        } else if (op < 91) {
            what = "odd-length row in the history";
            // One longer or shorter than the width, inserted anywhere including after the last
            // row, and drawn black in either version.
            const std::size_t n = w > 1 && uniform(0, 1) == 0 ? w - 1 : w + 1;
            const Bytes odd = random_line(n);
            const auto at = static_cast<std::ptrdiff_t>(uniform(0, int(fast.line_history.size())));
            fast.line_history.insert(static_cast<std::size_t>(at), odd);
            ref.line_history.insert(static_cast<std::size_t>(at), odd);
        } else if (op < 95) {
            what = "history byte changed in place";
            if (!fast.line_history.empty()) {
                const auto r =
                    static_cast<std::size_t>(uniform(0, int(fast.line_history.size()) - 1));
                if (!fast.line_history[r].empty()) {
                    const auto x =
                        static_cast<std::size_t>(uniform(0, int(fast.line_history[r].size()) - 1));
                    const auto v = static_cast<std::uint8_t>(uniform(0, 255));
                    // Changed without telling the state, so a later push or rebuild must repaint
                    // from the history, not from earlier colours.
                    fast.line_history[r][x] = ref.line_history[r][x] = v;
                }
            }
        } else {
            what = "new size";
            const std::uint64_t nw = widths[uniform(1, 3)];
            // Heights of 1, 37 and 100 rows, so the history often exceeds the row count.
            const std::uint64_t nh = std::vector<std::uint64_t>{1, 37, 100}[uniform(0, 2)];
            reset_waterfall_size(fast, nw, nh);
            straight_resize(ref, nw, nh);
            if (uniform(0, 1) == 0) {
                rebuild_waterfall(fast);
                straight_rebuild(ref);
            }
        }

        // Names the step and operation in any failure below.
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        ASSERT_EQ(fast.scope_waterfall_width, ref.scope_waterfall_width);
        ASSERT_EQ(fast.scope_waterfall_height, ref.scope_waterfall_height);
        ASSERT_EQ(fast.line_history, ref.line_history);
        ASSERT_EQ(fast.smoothed_line, ref.smoothed_line);
        ASSERT_EQ(fast.image_dirty, ref.image_dirty);
        ASSERT_TRUE(same_image(fast.waterfall_image, ref.waterfall_image,
                               std::max<std::size_t>(fast.scope_waterfall_width, 1)));
        // Cleared after each comparison, so every step must set the flag itself for the two to
        // agree.
        fast.image_dirty = ref.image_dirty = false; // as the texture upload does
    }
}

// Five fixed seeds, each instance named after its seed.
INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalRecolour, ::testing::Values(1u, 2u, 3u, 4u, 5u),
                         test::NameBy([](unsigned seed) { return fmt::format("seed_{}", seed); }));

} // namespace
} // namespace talvane
