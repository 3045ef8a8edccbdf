// Cost of taking in one scope line: push_scope_line against the straightforward per-line
// recolouring of every pixel through waterfall_colour, at the radio's two line widths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "station/scope/scope_state.hpp"

namespace {

using talvane::Rgba;
using talvane::ScopeState;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kRows = 100;
constexpr std::size_t kDistinctLines = 64;

// Band noise with a few carriers, different on every line.
std::vector<Bytes> make_lines(std::size_t width) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(10, 60), strong(60, 160), pick(0, 19);
    std::vector<Bytes> lines(kDistinctLines, Bytes(width));
    for (auto& line : lines) {
        for (auto& b : line) {
            b = static_cast<std::uint8_t>(pick(rng) == 0 ? strong(rng) : noise(rng));
        }
    }
    return lines;
}

// The per-line work without any cache: smoothing, history, then every pixel of the image.
void straight_push(ScopeState& s, const Bytes& line) {
    const std::uint64_t rows = s.scope_waterfall_height;
    if (line.size() != s.scope_waterfall_width) {
        s.waterfall_image.assign(line.size() * rows, Rgba{});
        s.scope_waterfall_width = line.size();
        s.line_history.clear();
    }
    if (s.smoothed_line.size() == line.size()) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const float mixed = 0.75f * s.smoothed_line[i] + 0.25f * line[i];
            s.smoothed_line[i] = static_cast<std::uint8_t>(std::round(mixed));
        }
    } else {
        s.smoothed_line = line;
    }
    const bool full = s.line_history.size() >= rows;
    s.line_history.push_front(line);
    if (full) {
        s.line_history.pop_back();
    }
    const std::size_t w = s.scope_waterfall_width;
    for (std::size_t r = 0; r < rows; ++r) {
        Rgba* out = s.waterfall_image.data() + r * w;
        if (r < s.line_history.size() && s.line_history[r].size() == w) {
            for (std::size_t x = 0; x < w; ++x) {
                out[x] =
                    talvane::waterfall_colour(s.line_history[r][x], s.scope_waterfall_offset,
                                              s.scope_waterfall_gain, s.scope_waterfall_palette);
            }
        } else {
            std::fill(out, out + w, Rgba{});
        }
    }
    s.image_dirty = true;
}

// A state at the stored defaults with a full history, as after a few seconds of scope data.
ScopeState running_state(std::size_t width, const std::vector<Bytes>& lines) {
    ScopeState s = talvane::new_scope_state({});
    s.scope_waterfall_offset = 25.0f;
    s.scope_waterfall_gain = 1.0f;
    talvane::reset_waterfall_size(s, width, kRows);
    for (std::uint64_t i = 0; i < kRows; ++i) {
        talvane::push_scope_line(s, lines[i % lines.size()]);
    }
    return s;
}

// Both ways must paint the same image, or the comparison means nothing.
void check_same_output(std::size_t width, const std::vector<Bytes>& lines) {
    ScopeState fast = running_state(width, lines);
    ScopeState straight = running_state(width, lines);
    for (std::size_t i = 0; i < kDistinctLines; ++i) {
        talvane::push_scope_line(fast, lines[i]);
        straight_push(straight, lines[i]);
    }
    if (fast.waterfall_image != straight.waterfall_image) {
        std::fprintf(stderr, "push_scope_line and the straight recolouring differ at width %zu\n",
                     width);
        std::abort();
    }
}

// The timed loop: one line after another into the state, by `push`.
template <class Push>
void time_pushes(benchmark::State& state, ScopeState& s, const std::vector<Bytes>& lines,
                 Push push) {
    std::size_t i = 0;
    for (auto _ : state) {
        push(s, lines[i++ % kDistinctLines]);
        benchmark::DoNotOptimize(s.waterfall_image.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void push_line(ScopeState& s, const Bytes& line) {
    talvane::push_scope_line(s, line);
}

void BM_PushScopeLine(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto lines = make_lines(width);
    check_same_output(width, lines);
    ScopeState s = running_state(width, lines);
    time_pushes(state, s, lines, push_line);
}

void BM_StraightRecolourPush(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto lines = make_lines(width);
    ScopeState s = running_state(width, lines);
    time_pushes(state, s, lines, straight_push);
}

// What a slider move costs: a full recolour, with the colour table rebuilt each time.
void BM_RebuildAfterSettingChange(benchmark::State& state) {
    const auto width = static_cast<std::size_t>(state.range(0));
    const auto lines = make_lines(width);
    ScopeState s = running_state(width, lines);
    int step = 0;
    for (auto _ : state) {
        s.scope_waterfall_offset = 20.0f + static_cast<float>(step++ % 10);
        talvane::rebuild_waterfall(s);
        benchmark::DoNotOptimize(s.waterfall_image.data());
        benchmark::ClobberMemory();
    }
}

// A history loaded from a long waterfall_history.bin: rows beyond the row count are kept (and
// written back), so every new line goes in front of all of them.
void BM_PushScopeLineLongHistory(benchmark::State& state) {
    const std::size_t width = 475;
    const auto history_rows = static_cast<std::size_t>(state.range(0));
    const auto lines = make_lines(width);
    ScopeState s = running_state(width, lines);
    while (s.line_history.size() < history_rows) {
        s.line_history.push_back(lines[s.line_history.size() % kDistinctLines]);
    }
    time_pushes(state, s, lines, push_line);
}

BENCHMARK(BM_PushScopeLine)->Arg(475)->Arg(689);
// 440,000 rows of 475 bytes: a 209 MB history file.
BENCHMARK(BM_PushScopeLineLongHistory)->Arg(10'000)->Arg(440'000);
BENCHMARK(BM_StraightRecolourPush)->Arg(475)->Arg(689);
BENCHMARK(BM_RebuildAfterSettingChange)->Arg(475)->Arg(689);

} // namespace

BENCHMARK_MAIN();
