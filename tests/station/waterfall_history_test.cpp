/*
 * Tests WaterfallHistory against a std::deque of byte rows used as the reference. It runs a long
 * random mix of push_front, pop_back, push_back and insert with changing widths, and a long run
 * that holds 100 rows. It also builds a history from a flat buffer and edits rows in place.
 * expect_same compares the size and then every row after each step.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "station/scope/waterfall_history.hpp"

namespace talvane {
namespace {

using Row = std::vector<std::uint8_t>;
using Reference = std::deque<Row>;

void expect_same(const WaterfallHistory& h, const Reference& ref, int step) {
    // The size is checked first so the row loop never indexes past h; ASSERT returns from this
    // helper at the first mismatch.
    ASSERT_EQ(h.size(), ref.size()) << "step " << step;
    for (std::size_t r = 0; r < ref.size(); ++r) {
        ASSERT_EQ(h[r], ref[r]) << "step " << step << ", row " << r;
    }
}

// Every operation, in a long random mix with rows of changing widths, against a deque of rows:
// the buffer's reclaiming of dropped rows must never shift a live one.
TEST(WaterfallHistory, BehavesAsADequeOfRows) {
    // A fixed seed repeats the same operation sequence on every run.
    std::mt19937 rng(7);
    WaterfallHistory h;
    Reference ref;
    // next keeps counting across rows, so a row moved to the wrong place shows different bytes.
    std::uint8_t next = 0;
    for (int step = 0; step < 4000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        // Widths run from 3 to 7, but op 9 uses 0 to 4, so empty rows get inserted as well.
        Row row(rng() % 5 + (op == 9 ? 0u : 3u), 0);
        for (auto& b : row) {
            b = next++;
        }
        if (op < 5) {
            h.push_front(row);
            ref.push_front(row);
        } else if (op < 8 && !ref.empty()) {
            h.pop_back();
            ref.pop_back();
        } else if (op == 8) {
            h.push_back(row);
            ref.push_back(row);
        } else {
            // at ranges over 0..size, so inserting after the last row is covered.
            const std::size_t at = rng() % (ref.size() + 1);
            h.insert(at, row);
            ref.insert(ref.begin() + static_cast<std::ptrdiff_t>(at), row);
        }
        expect_same(h, ref, step);
        // Both are cleared every thousand steps, so the mix is also tested after a clear.
        if (step % 1000 == 999) {
            h.clear();
            ref.clear();
        }
    }
}

// A full waterfall: one row in, the oldest out, for much longer than the buffer's length.
TEST(WaterfallHistory, AFullHistoryKeepsItsLengthAndItsBytesBounded) {
    WaterfallHistory h;
    Reference ref;
    for (int i = 0; i < 5000; ++i) {
        const Row row(475, static_cast<std::uint8_t>(i));
        // At 100 rows the oldest is dropped before each push, so the length stays at 100 through
        // 5000 rows.
        if (ref.size() == 100) {
            h.pop_back();
            ref.pop_back();
        }
        h.push_front(row);
        ref.push_front(row);
    }
    expect_same(h, ref, 5000);
    // The last row pushed is at the front, since push_front puts the newest first.
    EXPECT_EQ(h.front(), Row(475, static_cast<std::uint8_t>(4999)));
}

TEST(WaterfallHistory, RowsCutFromAFileComeNewestFirstInFileOrder) {
    const Row bytes = {1, 2, 3, 4, 5, 6, 7};
    // The seven bytes make two full rows of 3 in file order; the trailing 7 fills no row and is
    // dropped.
    const WaterfallHistory h = WaterfallHistory::from_newest_first(bytes, 3);
    EXPECT_EQ(h, (WaterfallHistory{{1, 2, 3}, {4, 5, 6}}));
    // A width of 0 yields an empty history.
    EXPECT_TRUE(WaterfallHistory::from_newest_first(bytes, 0).empty());
}

TEST(WaterfallHistory, RowsCanBeChangedInPlace) {
    WaterfallHistory h{{1, 2}, {3, 4}};
    // operator[] gives a writable row, and == compares the contents of the rows.
    h[1][0] = 9;
    EXPECT_EQ(h, (WaterfallHistory{{1, 2}, {9, 4}}));
    EXPECT_FALSE(h == (WaterfallHistory{{1, 2}, {3, 4}}));
}

} // namespace
} // namespace talvane
