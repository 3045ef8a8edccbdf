/*
 * Keeps the history rows in one byte buffer plus a list of extents, both ordered oldest first,
 * with first_ marking how many leading extents are already dropped. Row 0 is always the last
 * extent, so adding a newest row appends and dropping the oldest just advances first_. Inserting
 * an older or middle row first compacts the dropped rows away, then shifts the offsets of every
 * later extent.
 */
#include "station/scope/waterfall_history.hpp"

#include <algorithm>
#include <cstring>

namespace talvane {

WaterfallHistory::WaterfallHistory(std::initializer_list<std::vector<std::uint8_t>> rows) {
    // Walking the list from its last (oldest) row to its first makes each push_front append a
    // newer row, which leaves the list's first row as row 0.
    for (auto it = rows.end(); it != rows.begin();) {
        --it;
        push_front(*it);
    }
}

void WaterfallHistory::clear() {
    bytes_.clear();
    rows_.clear();
    first_ = 0;
}

HistoryRow WaterfallHistory::operator[](std::size_t i) {
    // Counts back from the newest extent; with i below size() this never reaches a dropped extent
    // before first_.
    const Extent& e = rows_[rows_.size() - 1 - i];
    return HistoryRow(bytes_.data() + e.offset, e.length);
}

ConstHistoryRow WaterfallHistory::operator[](std::size_t i) const {
    const Extent& e = rows_[rows_.size() - 1 - i];
    return ConstHistoryRow(bytes_.data() + e.offset, e.length);
}

void WaterfallHistory::push_front(std::span<const std::uint8_t> row) {
    rows_.push_back({bytes_.size(), row.size()});
    bytes_.insert(bytes_.end(), row.begin(), row.end());
}

void WaterfallHistory::push_back(std::span<const std::uint8_t> row) {
    // Compacting first puts the oldest live row at offset 0, so the new row can go in at the very
    // front.
    drop_dead_rows();
    for (Extent& e : rows_) {
        e.offset += row.size();
    }
    rows_.insert(rows_.begin(), {0, row.size()});
    bytes_.insert(bytes_.begin(), row.begin(), row.end());
}

void WaterfallHistory::pop_back() {
    ++first_;
    if (first_ == rows_.size()) {
        // Clearing once every row is dropped releases the dead bytes without moving any.
        clear();
    } else if (rows_[first_].offset > bytes_.size() / 2) {
        // Only when more than half the bytes are dead: each byte moves once per dropping.
        drop_dead_rows();
    }
}

void WaterfallHistory::insert(std::size_t at, std::span<const std::uint8_t> row) {
    if (at == 0) {
        push_front(row);
        return;
    }
    drop_dead_rows();
    // Row `at` goes just before (in the buffer's oldest-first order) the row now at `at - 1`.
    const std::size_t place = rows_.size() - at;
    const std::size_t offset = rows_[place].offset;
    for (std::size_t k = place; k < rows_.size(); ++k) {
        rows_[k].offset += row.size();
    }
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(place), {offset, row.size()});
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), row.begin(), row.end());
}

WaterfallHistory WaterfallHistory::from_newest_first(std::span<const std::uint8_t> bytes,
                                                     std::size_t width) {
    WaterfallHistory h;
    if (width == 0) {
        return h;
    }
    const std::size_t count = bytes.size() / width;
    h.bytes_.resize(count * width);
    h.rows_.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        // Input row r becomes extent count - 1 - r: 10 bytes at width 4 give 2 rows, input row 0
        // as the last extent (newest) and the 2 trailing bytes dropped.
        const std::size_t place = count - 1 - r;
        std::memcpy(h.bytes_.data() + place * width, bytes.data() + r * width, width);
        h.rows_[place] = {place * width, width};
    }
    return h;
}

void WaterfallHistory::drop_dead_rows() {
    if (first_ == 0) {
        return;
    }
    // The first live row's offset equals the number of bytes the dropped rows occupy.
    const std::size_t dead = rows_[first_].offset;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(dead));
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(first_));
    for (Extent& e : rows_) {
        e.offset -= dead;
    }
    first_ = 0;
}

bool operator==(const WaterfallHistory& a, const WaterfallHistory& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace talvane
