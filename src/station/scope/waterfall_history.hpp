// The raw spectrum lines behind the waterfall, newest first, all in one buffer: a long
// history is thousands of short rows, and one allocation each would cost more than the bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace talvane {

// One row of the history, comparable with the line it was made from.
template <class Byte>
class BasicHistoryRow : public std::span<Byte> {
public:
    using const_iterator = typename std::span<Byte>::iterator;
    BasicHistoryRow(Byte* data, std::size_t size) : std::span<Byte>(data, size) {}

    friend bool operator==(BasicHistoryRow a, BasicHistoryRow b) { return equal(a, b); }
    friend bool operator==(BasicHistoryRow a, const std::vector<std::uint8_t>& b) {
        return equal(a, b);
    }

private:
    template <class A, class B>
    static bool equal(const A& a, const B& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
};
using HistoryRow = BasicHistoryRow<std::uint8_t>;
using ConstHistoryRow = BasicHistoryRow<const std::uint8_t>;

class WaterfallHistory {
public:
    WaterfallHistory() = default;
    // Rows newest first.
    WaterfallHistory(std::initializer_list<std::vector<std::uint8_t>> rows);

    std::size_t size() const { return rows_.size() - first_; }
    bool empty() const { return size() == 0; }
    void clear();

    HistoryRow operator[](std::size_t i);
    ConstHistoryRow operator[](std::size_t i) const;
    HistoryRow front() { return (*this)[0]; }
    HistoryRow back() { return (*this)[size() - 1]; }
    ConstHistoryRow front() const { return (*this)[0]; }
    ConstHistoryRow back() const { return (*this)[size() - 1]; }

    // A new newest row.
    void push_front(std::span<const std::uint8_t> row);
    // A new oldest row: each row costs a move of the others, so long histories are built with
    // from_newest_first instead.
    void push_back(std::span<const std::uint8_t> row);
    // Drops the oldest row.
    void pop_back();
    // A row that becomes row `at`, the rows from there on moving one older.
    void insert(std::size_t at, std::span<const std::uint8_t> row);

    // Rows of `width` bytes cut from `bytes` in order, newest first; a trailing part shorter
    // than a row is dropped.
    static WaterfallHistory from_newest_first(std::span<const std::uint8_t> bytes,
                                              std::size_t width);

    friend bool operator==(const WaterfallHistory& a, const WaterfallHistory& b);

private:
    struct Extent {
        std::size_t offset;
        std::size_t length;
    };
    void drop_dead_rows();

    // Oldest first, so that the newest row is an append and dropping the oldest a step of
    // first_; the rows before first_ are dropped and their bytes reclaimed now and then.
    std::vector<std::uint8_t> bytes_;
    std::vector<Extent> rows_;
    std::size_t first_ = 0;
};

} // namespace talvane
