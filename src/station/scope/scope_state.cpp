/*
 * Builds the waterfall's RGBA image from the newest-first history of raw scope lines. A table
 * holds one colour per byte value, built from offset, gain and palette. The cache keeps, for each
 * image row, the bytes it was painted from and a row state, so that only rows that changed are
 * repainted. push_scope_line is the per-line path: it resets on a width change, smooths the line,
 * pushes it into the history, then refreshes the colours and repaints. rebuild_waterfall repaints
 * every row, and reset_waterfall_size blanks the image. HistoryRowCutter gathers stored history
 * bytes, capped at kMaxWaterfallRows rows.
 */
#include "station/scope/scope_state.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The palettes are defined with every product rounded to float before its addition; a fused
// multiply-add could move a channel across a whole step, so keep the compiler from forming one.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__) && defined(__FP_FAST_FMAF)
#pragma GCC optimize("fp-contract=off")
#endif

namespace talvane {

namespace {

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr std::uint8_t kGreyPalette = 6;

// Black rows have no matching history row, and coloured rows were painted from row_bytes with the
// current colours. Unknown rows are never trusted by row_shows, so they are always repainted.
constexpr std::uint8_t kRowBlack = 0;
constexpr std::uint8_t kRowColoured = 1;
constexpr std::uint8_t kRowUnknown = 2;

// Clamped to 0..255 and truncated; NaN (from a NaN or infinite setting) gives 0.
std::uint8_t channel(float x) {
    // One test catches both negatives and NaN.
    if (!(x > 0.0f)) {
        return 0;
    }
    if (x >= 255.0f) {
        return 255;
    }
    // Truncates toward zero: 127.9 gives 127.
    return static_cast<std::uint8_t>(x);
}

Rgba rgb(float r, float g, float b) {
    return {channel(r), channel(g), channel(b), 255};
}

// One channel of a segment: t * a + b.
struct Ramp {
    float a, b;
};
struct Segment {
    Ramp r, g, b;
};

// Palettes of equal segments in S; within a segment t = (S - start) * scale.
template <std::size_t N>
Rgba segmented(float s, float scale, const std::array<float, N>& starts,
               const std::array<Segment, N>& segments) {
    std::size_t k = 0;
    // Picks the last segment whose start is not above s; for example, s 0.6 in quarters gives k 2.
    while (k + 1 < N && !(s < starts[k + 1])) {
        ++k;
    }
    // Continuing that example, t is 0.4, and Viridis red is 0.4 * 61 + 33 = 57.4, which truncates
    // to 57.
    const float t = (s - starts[k]) * scale;
    const Segment& seg = segments[k];
    return rgb(t * seg.r.a + seg.r.b, t * seg.g.a + seg.g.b, t * seg.b.a + seg.b.b);
}

constexpr std::array<float, 4> kQuarters = {0.0f, 0.25f, 0.5f, 0.75f};
constexpr std::array<float, 5> kFifths = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};

constexpr std::array<Segment, 4> kViridis = {{
    {{-9, 68}, {81, 1}, {55, 84}},
    {{-26, 59}, {63, 82}, {1, 139}},
    {{61, 33}, {56, 145}, {-42, 140}},
    {{159, 94}, {30, 201}, {-61, 98}},
}};
constexpr std::array<Segment, 5> kMagma = {{
    {{28, 0}, {16, 0}, {64, 4}},
    {{59, 28}, {6, 16}, {48, 68}},
    {{61, 87}, {19, 22}, {-4, 116}},
    {{73, 148}, {44, 41}, {-42, 112}},
    {{31, 221}, {168, 85}, {121, 70}},
}};
constexpr std::array<Segment, 5> kInferno = {{
    {{31, 0}, {11, 0}, {68, 4}},
    {{56, 31}, {5, 11}, {38, 72}},
    {{56, 87}, {21, 16}, {-12, 110}},
    {{78, 143}, {43, 37}, {-57, 98}},
    {{31, 221}, {175, 80}, {123, 41}},
}};
constexpr std::array<Segment, 5> kPlasma = {{
    {{71, 13}, {-6, 8}, {28, 135}},
    {{57, 84}, {10, 2}, {0, 163}},
    {{49, 141}, {40, 12}, {-30, 163}},
    {{50, 190}, {62, 52}, {-51, 133}},
    {{0, 240}, {135, 114}, {-49, 82}},
}};

Rgba rainbow(float s) {
    if (s < 0.2f) {
        const float t = s * 5.0f;
        return rgb(0.0f, 0.0f, t * 64.0f);
    }
    // 3.33 rather than 10/3: the ramps stop one step short of the next segment's colour.
    if (s < 0.5f) {
        const float t = (s - 0.2f) * 3.33f;
        // Blue starts at 64, where the first segment ends; its maximum of 99 + 64 still fits in a
        // byte.
        return {0, channel(t * 200.0f), static_cast<std::uint8_t>(channel(t * 100.0f) + 64), 255};
    }
    if (s < 0.8f) {
        const float t = (s - 0.5f) * 3.33f;
        return {channel(t * 255.0f), static_cast<std::uint8_t>(channel(t * 55.0f) + 200),
                channel(164.0f - t * 164.0f), 255};
    }
    // t runs from 0 down toward -1, so green falls from 255 toward 0 while red stays full.
    const float t = (s - 0.8f) * -5.0f;
    return {255, channel(t * 255.0f + 255.0f), 0, 255};
}

std::uint8_t effective_palette(std::uint8_t palette) {
    // Any palette index past grey is drawn, cached and named as grey: 9 behaves as 6.
    return std::min(palette, kGreyPalette);
}

// --- the recolouring cache -------------------------------------------------------------------

// Brings the per-byte colours in line with the current settings. Rows coloured with the old
// colours are no longer known to be right.
void refresh_colours(ScopeState& scope) {
    WaterfallCache& c = scope.waterfall_cache;
    // Bit patterns are compared rather than floats so that a NaN setting still matches itself and
    // does not rebuild the table every line.
    const auto offset_bits = std::bit_cast<std::uint32_t>(scope.scope_waterfall_offset);
    const auto gain_bits = std::bit_cast<std::uint32_t>(scope.scope_waterfall_gain);
    const std::uint8_t palette = effective_palette(scope.scope_waterfall_palette);
    if (c.colours_valid && c.offset_bits == offset_bits && c.gain_bits == gain_bits &&
        c.palette == palette) {
        return;
    }
    for (std::size_t v = 0; v < c.colours.size(); ++v) {
        c.colours[v] = waterfall_colour(static_cast<std::uint8_t>(v), scope.scope_waterfall_offset,
                                        scope.scope_waterfall_gain, palette);
    }
    c.colours_valid = true;
    c.offset_bits = offset_bits;
    c.gain_bits = gain_bits;
    c.palette = palette;
    // Black rows stay valid because black does not depend on the palette. Coloured rows become
    // unknown, so recolour_changed repaints them with the new table.
    std::replace(c.row_state.begin(), c.row_state.end(), kRowColoured, kRowUnknown);
}

// Records that the image is entirely black at the current size.
void describe_black_image(ScopeState& scope) {
    WaterfallCache& c = scope.waterfall_cache;
    c.width = scope.scope_waterfall_width;
    c.height = scope.scope_waterfall_height;
    // The buffer's address is recorded so that a reallocated image fails cache_describes_image and
    // gets a full repaint.
    c.image_data = scope.waterfall_image.data();
    c.row_bytes.assign(c.width * c.height, 0);
    c.row_state.assign(c.height, kRowBlack);
}

bool cache_describes_image(const ScopeState& scope) {
    const WaterfallCache& c = scope.waterfall_cache;
    const std::uint64_t w = scope.scope_waterfall_width;
    const std::uint64_t h = scope.scope_waterfall_height;
    // Any mismatch in size or buffer sends recolour_changed to recolour_all.
    return c.width == w && c.height == h && c.image_data == scope.waterfall_image.data() &&
           scope.waterfall_image.size() == w * h && c.row_bytes.size() == w * h &&
           c.row_state.size() == h;
}

std::optional<ConstHistoryRow> shown_history_row(const ScopeState& scope, std::size_t r) {
    const WaterfallHistory& history = scope.line_history;
    // A history row of another width counts as absent and is shown black.
    if (r < history.size() && history[r].size() == scope.scope_waterfall_width) {
        return history[r];
    }
    return std::nullopt;
}

// Whether cached image row `image_row` already shows what history row `history_row` asks for.
bool row_shows(const ScopeState& scope, std::size_t image_row, std::size_t history_row) {
    const WaterfallCache& c = scope.waterfall_cache;
    const std::uint8_t state = c.row_state[image_row];
    const auto row = shown_history_row(scope, history_row);
    if (!row) {
        return state == kRowBlack;
    }
    const std::size_t w = scope.scope_waterfall_width;
    // A row whose saved bytes equal the history row's bytes is left as painted.
    return state == kRowColoured &&
           std::memcmp(c.row_bytes.data() + image_row * w, row->data(), w) == 0;
}

void paint_row(ScopeState& scope, std::size_t r) {
    WaterfallCache& c = scope.waterfall_cache;
    const std::size_t w = scope.scope_waterfall_width;
    // Image row r shows history row r, with row 0, the newest, at the top.
    Rgba* out = scope.waterfall_image.data() + r * w;
    if (const auto row = shown_history_row(scope, r)) {
        const std::uint8_t* bytes = row->data();
        for (std::size_t x = 0; x < w; ++x) {
            out[x] = c.colours[bytes[x]];
        }
        std::memcpy(c.row_bytes.data() + r * w, bytes, w);
        c.row_state[r] = kRowColoured;
    } else {
        std::fill(out, out + w, kBlack);
        c.row_state[r] = kRowBlack;
    }
}

void recolour_all(ScopeState& scope) {
    const std::uint64_t w = scope.scope_waterfall_width;
    const std::uint64_t h = scope.scope_waterfall_height;
    if (scope.waterfall_image.size() != w * h) {
        scope.waterfall_image.assign(w * h, kBlack);
    }
    WaterfallCache& c = scope.waterfall_cache;
    c.width = w;
    c.height = h;
    c.image_data = scope.waterfall_image.data();
    c.row_bytes.resize(w * h);
    // Every row is marked unknown first; each paint_row call then sets its real state.
    c.row_state.assign(h, kRowUnknown);
    for (std::size_t r = 0; r < h; ++r) {
        paint_row(scope, r);
    }
}

// The same image as recolour_all, but touching only rows whose content changed. When the
// history moved down by one row, as it does for every new line, the image is moved down with
// it and only the top row is coloured.
void recolour_changed(ScopeState& scope) {
    if (!cache_describes_image(scope)) {
        recolour_all(scope);
        return;
    }
    WaterfallCache& c = scope.waterfall_cache;
    const std::size_t w = scope.scope_waterfall_width;
    const std::size_t h = scope.scope_waterfall_height;
    bool shifted = true;
    // A shift means each image row r - 1 already shows history row r. With h = 3, rows 0 and 1
    // must show history rows 1 and 2. With h = 1 the loop does not run and only row 0 is
    // repainted.
    for (std::size_t r = 1; r < h && shifted; ++r) {
        shifted = row_shows(scope, r - 1, r);
    }
    if (shifted) {
        // memmove because the source and destination overlap. The bottom row falls off, and row 0
        // is then painted from the newest line.
        std::memmove(scope.waterfall_image.data() + w, scope.waterfall_image.data(),
                     (h - 1) * w * sizeof(Rgba));
        std::memmove(c.row_bytes.data() + w, c.row_bytes.data(), (h - 1) * w);
        std::memmove(c.row_state.data() + 1, c.row_state.data(), h - 1);
        paint_row(scope, 0);
        return;
    }
    // Without a shift, every row is checked in place and only the differing ones are repainted.
    for (std::size_t r = 0; r < h; ++r) {
        if (!row_shows(scope, r, r)) {
            paint_row(scope, r);
        }
    }
}

} // namespace

std::string_view palette_name(std::uint8_t palette) {
    return kPaletteNames[effective_palette(palette)];
}

Rgba palette_colour(float s, std::uint8_t palette) {
    switch (palette) {
    case 0:
        return rainbow(s);
    case 1:
        return segmented(s, 4.0f, kQuarters, kViridis);
    case 2:
        // For example, s 0.5 gives red 45, green 120 and blue 152.
        return rgb((s * s) * 180.0f, s * 240.0f, s * 205.0f + 50.0f);
    case 3:
        return segmented(s, 5.0f, kFifths, kMagma);
    case 4:
        return segmented(s, 5.0f, kFifths, kInferno);
    case 5:
        return segmented(s, 5.0f, kFifths, kPlasma);
    default: {
        // Covers palette 6 and every larger value.
        const std::uint8_t g = channel(s * 255.0f);
        return {g, g, g, 255};
    }
    }
}

Rgba waterfall_colour(std::uint8_t value, float offset, float gain, std::uint8_t palette) {
    // Offset is subtracted before gain: value 100, offset 20 and gain 2 give 160 before division
    // by full scale.
    float s = ((static_cast<float>(value) - offset) * gain) / kScopeLevelFullScale;
    if (s < 0.0f) {
        s = 0.0f;
    } else if (s > 1.0f) {
        s = 1.0f;
    }
    return palette_colour(s, palette);
}

ScopeState new_scope_state(Instant now) {
    ScopeState scope;
    scope.last_upload = now;
    // The cache starts out describing an all-black image at the default size, so the first line
    // can be compared against it.
    describe_black_image(scope);
    return scope;
}

void push_scope_line(ScopeState& scope, std::span<const std::uint8_t> line) {
    const std::size_t n = line.size();
    const std::uint64_t rows = scope.scope_waterfall_height;
    // Empty or over-wide lines are dropped before they are counted.
    if (n == 0 || n > kMaxStoredWaterfallWidth) {
        return;
    }
    ++scope.lines_taken;
    // A new width discards the history, since old rows no longer line up with the new bins.
    if (n != scope.scope_waterfall_width) {
        scope.waterfall_image.assign(n * rows, kBlack);
        scope.scope_waterfall_width = n;
        scope.line_history.clear();
        describe_black_image(scope);
    }

    if (scope.smoothed_line.size() == n) {
        for (std::size_t i = 0; i < n; ++i) {
            // Three parts old to one part new: old 100 and new 140 give 75 + 35 = 110.
            const float mixed = 0.75f * static_cast<float>(scope.smoothed_line[i]) +
                                0.25f * static_cast<float>(line[i]);
            scope.smoothed_line[i] =
                static_cast<std::uint8_t>(std::clamp(std::round(mixed), 0.0f, 255.0f));
        }
    } else {
        // The first line, or one of a new width, seeds the smoothed line directly.
        scope.smoothed_line.assign(line.begin(), line.end());
    }

    auto& history = scope.line_history;
    // Taken before the insert. One row goes out and one comes in, so a history already longer than
    // rows keeps its length.
    const bool was_full = history.size() >= rows;
    // With no rows at all the new line would be dropped as soon as it is inserted.
    if (!(was_full && history.empty())) {
        if (was_full) {
            history.pop_back();
        }
        history.push_front(line);
    }

    // Zero rows skip painting, but the image is still marked dirty for upload.
    if (scope.scope_waterfall_width != 0 && rows != 0) {
        refresh_colours(scope);
        recolour_changed(scope);
    }
    scope.image_dirty = true;
}

void rebuild_waterfall(ScopeState& scope) {
    if (scope.scope_waterfall_width != 0 && scope.scope_waterfall_height != 0) {
        refresh_colours(scope);
        // Every row is repainted, even when the colour table was already current.
        recolour_all(scope);
    }
    scope.image_dirty = true;
}

void reset_waterfall_size(ScopeState& scope, std::uint64_t width, std::uint64_t height) {
    // The history is left as it is; rows of another width are shown black from then on. The new
    // buffer's address is recorded by describe_black_image.
    scope.waterfall_image = std::vector<Rgba>(width * height, kBlack);
    scope.smoothed_line.assign(width, 0);
    scope.scope_waterfall_width = width;
    scope.scope_waterfall_height = height;
    describe_black_image(scope);
}

void HistoryRowCutter::take(std::span<const std::uint8_t> piece) {
    // The cap is kMaxWaterfallRows rows of width_ bytes, saturating at UINT64_MAX when that
    // product would overflow.
    const std::uint64_t most =
        width_ <= UINT64_MAX / kMaxWaterfallRows ? kMaxWaterfallRows * width_ : UINT64_MAX;
    // kept_'s size is clamped to the cap, so the room never goes below zero.
    const std::uint64_t room = most - std::min<std::uint64_t>(kept_.size(), most);
    // Bytes past the cap are dropped, and once the cap is reached later pieces add nothing.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), room));
    kept_.insert(kept_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n));
}

WaterfallHistory HistoryRowCutter::finish() && {
    return WaterfallHistory::from_newest_first(kept_, static_cast<std::size_t>(width_));
}

WaterfallHistory split_history_rows(std::span<const std::uint8_t> bytes, std::uint64_t width) {
    // The whole input is taken as one piece, under the same cap as piecewise reading.
    HistoryRowCutter cutter(width);
    cutter.take(bytes);
    return std::move(cutter).finish();
}

} // namespace talvane
