/*
 * Answers lookups in the `eibi` table: a search by blank text, by a number of kHz or by part of a
 * station name, the rows near a frequency, and a check of whether a "HHMM-HHMM" window holds a
 * given time. Each lookup opens its own connection through `open_db`. The frequency lookups bind
 * the two ends of a `Window` built by `window_around` into a prepared query. `collect` then
 * gathers each row that a `RowReader` turns into an `EibiRow`. A connection, prepare or bind that
 * fails gives an empty list.
 */
#include "database/eibi.hpp"

#include <limits>

#include "database/number_text.hpp"
#include "database/rows.hpp"
#include "database/sqlite.hpp"
#include "database/text_bound.hpp"
#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

// The search queries stop at 50 rows, while `kSelectNear` returns every row in its window.
constexpr const char* kSelectWindow =
    "SELECT frequency, station, time, language, target FROM eibi WHERE frequency >= ?1 AND "
    "frequency <= ?2 ORDER BY frequency ASC LIMIT 50";
constexpr const char* kSelectNear =
    "SELECT frequency, station, time, language, target FROM eibi WHERE frequency >= ?1 AND "
    "frequency <= ?2 ORDER BY frequency ASC";
constexpr const char* kSelectByName =
    "SELECT frequency, station, time, language, target FROM eibi WHERE station LIKE ?1 ORDER BY "
    "frequency ASC LIMIT 50";

// Half widths in Hz: 100 kHz around the receiver for a blank search, 10 kHz around a typed number
// of kHz, and 2 kHz for nearby rows.
constexpr std::uint64_t kSearchHalfWidth = 100000;
constexpr std::uint64_t kKhzHalfWidth = 10000;
constexpr std::uint64_t kNearHalfWidth = 2000;

struct Window {
    std::uint64_t low;
    std::uint64_t high;
};

// Each end saturates instead of wrapping. A centre of 50000 with half width 100000 gives [0,
// 150000], and a centre near the 64-bit maximum gives a high end of that maximum.
Window window_around(std::uint64_t centre, std::uint64_t half_width) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    return {centre > half_width ? centre - half_width : 0,
            centre > max - half_width ? max : centre + half_width};
}

using RowReader = std::optional<EibiRow> (*)(const sql::Statement&);

std::vector<EibiRow> collect(sql::Statement& stmt, RowReader read) {
    std::vector<EibiRow> rows;
    // A failed step keeps the rows read before it.
    (void)stmt.for_each_row([&](const sql::Statement& current) {
        // A row the reader rejects is skipped, and the rows after it are still read.
        if (auto row = read(current)) {
            rows.push_back(std::move(*row));
        }
    });
    return rows;
}

// A window query; a bound beyond the signed 64-bit SQL range cannot be bound, which gives
// an empty list like any other failure.
std::vector<EibiRow> query_window(sql::Connection& db, const char* sql, Window window,
                                  RowReader read) {
    auto stmt = db.prepare(sql);
    if (!stmt || !stmt.value().bind_uint64(1, window.low) ||
        !stmt.value().bind_uint64(2, window.high)) {
        return {};
    }
    return collect(stmt.value(), read);
}

std::optional<EibiRow> read_eibi_columns(const sql::Statement& row) {
    auto frequency = row.column_int64(0);
    // SQL integers are signed, so a negative stored frequency has no meaning as Hz and its row is
    // rejected.
    if (!frequency || *frequency < 0) {
        return std::nullopt;
    }
    auto station = row.column_text(1);
    auto time = row.column_text(2);
    auto language = row.column_text(3);
    auto target = row.column_text(4);
    // A missing text in any of the four columns rejects the whole row.
    if (!station || !time || !language || !target) {
        return std::nullopt;
    }
    // A text stored beyond the bound (by an earlier version, another tool) is cut when read.
    for (std::string* text : {&*station, &*time, &*language, &*target}) {
        bound_stored_text(*text);
    }
    return EibiRow{static_cast<std::uint64_t>(*frequency), std::move(*station), std::move(*time),
                   std::move(*language), std::move(*target)};
}

} // namespace

std::optional<EibiRow> read_eibi_row(const sql::Statement& row) {
    return read_eibi_columns(row);
}

std::optional<EibiRow> read_eibi_search_row(const sql::Statement& row) {
    return read_eibi_columns(row);
}

std::vector<EibiRow> search_eibi(std::string_view text, std::uint64_t frequency_hz) {
    auto db = open_db();
    if (!db) {
        return {};
    }
    if (trim_white_space(text).empty()) {
        return query_window(db.value(), kSelectWindow,
                            window_around(frequency_hz, kSearchHalfWidth), read_eibi_search_row);
    }
    // The text as typed: a blank around a number makes it a name search.
    if (auto khz = parse_decimal_double(text)) {
        // The typed number is in kHz, so "7300" becomes 7300000 Hz and is searched over 7290000 to
        // 7310000 Hz.
        const std::uint64_t centre = saturating_u64(*khz * 1000.0);
        return query_window(db.value(), kSelectWindow, window_around(centre, kKhzHalfWidth),
                            read_eibi_search_row);
    }
    auto stmt = db.value().prepare(kSelectByName);
    if (!stmt) {
        return {};
    }
    std::string pattern;
    pattern.reserve(text.size() + 2);
    // The text is wrapped in '%' on both sides, so LIKE matches the name anywhere within the
    // station.
    pattern.append("%").append(text).append("%");
    if (!stmt.value().bind_text(1, pattern)) {
        return {};
    }
    return collect(stmt.value(), read_eibi_search_row);
}

std::vector<EibiRow> load_eibi_near(std::uint64_t frequency_hz) {
    auto db = open_db();
    if (!db) {
        return {};
    }
    return query_window(db.value(), kSelectNear, window_around(frequency_hz, kNearHalfWidth),
                        read_eibi_row);
}

bool is_on_air(std::string_view time, std::uint32_t hour, std::uint32_t minute) {
    const std::size_t hyphen = time.find('-');
    // The time needs exactly one hyphen; none, or a second one, means the station is not on air.
    if (hyphen == std::string_view::npos || time.find('-', hyphen + 1) != std::string_view::npos) {
        return false;
    }
    // A piece that does not read counts as 0, that is 00:00.
    const std::uint64_t start = parse_unsigned<std::uint32_t>(time.substr(0, hyphen)).value_or(0);
    const std::uint64_t end = parse_unsigned<std::uint32_t>(time.substr(hyphen + 1)).value_or(0);
    // The current time is written as an HHMM number, so 14:05 becomes 1405 and compares directly
    // with the two ends.
    const std::uint64_t now = std::uint64_t{hour} * 100 + minute;
    // For example, "2200-0200" runs across midnight: 23:30 (2330) is on air, while 03:00 (300) is
    // not.
    if (start <= end) {
        return start <= now && now <= end;
    }
    // Across midnight UTC.
    return now >= start || now <= end;
}

} // namespace talvane
