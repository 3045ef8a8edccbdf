/*
 * Tests the EiBi schedule lookups (`search_eibi`, `load_eibi_near`) and the broadcast-time check
 * `is_on_air`. Each database test inserts schedule rows with raw SQL through the fixture helpers,
 * calls a lookup, and compares the returned frequencies in order. That order check covers both
 * which rows are picked and how they are sorted. `SetUp` runs `init_db` first, so the `eibi` table
 * exists before any raw insert. The `is_on_air` test needs no database and uses a plain `TEST`.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "database/eibi.hpp"
#include "database/memories.hpp"
#include "raw_db.hpp"

namespace talvane {
namespace {

using test::raw_exec;

// The largest value an SQLite integer can hold; windows whose upper end passes it are expected to
// return nothing.
constexpr std::uint64_t kI64Max = std::numeric_limits<std::int64_t>::max();
// Lies beyond any SQL integer, so it can never be bound as a search centre.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// Every test starts from a freshly initialised database, because `SetUp` calls `init_db` before
// the rows are added.
class EibiTest : public test::DatabaseTest {
protected:
    void SetUp() override { init_db(); }

    // Only the frequency and station vary between rows; `add_all` gives every row the same time,
    // language and target.
    struct Row {
        std::uint64_t frequency;
        std::string station;
    };

    // One statement for the lot: a commit per row would cost more than the lookups.
    static void add_all(const std::vector<Row>& rows) {
        std::string sql = "INSERT INTO eibi (frequency, station, time, language, target) VALUES ";
        for (const Row& r : rows) {
            std::string quoted;
            for (char c : r.station) {
                // Single quotes are doubled for SQL, so "Émission d'été" is written as 'Émission
                // d''été'.
                quoted += c == '\'' ? std::string("''") : std::string(1, c);
            }
            sql.append("(").append(std::to_string(r.frequency)).append(", '").append(quoted);
            // Each tuple ends with a comma, and the last one is turned into the statement's
            // terminator below.
            sql.append("', '0000-2400', 'F', 'Eu'),");
        }
        sql.back() = ';';
        raw_exec(sql);
    }
    static void add(std::uint64_t frequency, const std::string& station) {
        add_all({{frequency, station}});
    }

    // Keeps the result order, so a comparison checks the sort as well as the set of rows.
    static std::vector<std::uint64_t> frequencies(const std::vector<EibiRow>& rows) {
        std::vector<std::uint64_t> out;
        for (const EibiRow& r : rows) {
            out.push_back(r.frequency);
        }
        return out;
    }
};

TEST_F(EibiTest, ANumberSearchesTenKhzAroundItAndNoTextAHundredAroundTheRadio) {
    // Stored values sit one apart at each window edge to check that both bounds are inclusive; for
    // example, 9389999 and 9410001 fall just outside 9400 kHz ± 10 kHz. Frequencies are in Hz,
    // while the search text is in kHz.
    const std::uint64_t stored[] = {0,       10000,       10001,   150000,  150001,  6999999,
                                    7000000, 7100000,     7200000, 7200001, 9389999, 9390000,
                                    9390499, 9390500,     9400000, 9410000, 9410001, 9410500,
                                    9410501, kI64Max - 1, kI64Max};
    std::vector<Row> rows;
    for (std::uint64_t f : stored) {
        rows.push_back({f, std::to_string(f) + " kHz/1000"});
    }
    add_all(rows);
    struct Case {
        const char* text;
        std::uint64_t current;
        std::vector<std::uint64_t> expected;
    };
    // As the cases show, a negative number or NaN searches around 0 kHz, giving 0..10000 Hz. An
    // empty text at 50000 Hz clamps the low end to 0, giving 0..150000 Hz. "9400.5" becomes
    // 9400500 Hz, giving 9390500..9410500 Hz.
    const std::vector<Case> cases = {
        {"", 7100000, {7000000, 7100000, 7200000}},                 // ±100 kHz around the radio
        {" \t ", 7100000, {7000000, 7100000, 7200000}},             // blank counts as empty
        {"\xC2\xA0", 7100000, {7000000, 7100000, 7200000}},         // so does a no-break space
        {"", 50000, {0, 10000, 10001, 150000}},                     // the window starts at 0
        {"9400", 0, {9390000, 9390499, 9390500, 9400000, 9410000}}, // ±10 kHz of 9400 kHz
        {"+9400", 0, {9390000, 9390499, 9390500, 9400000, 9410000}},
        {"9.4e3", 0, {9390000, 9390499, 9390500, 9400000, 9410000}},
        {"9400.5", 0, {9390500, 9400000, 9410000, 9410001, 9410500}},
        {"-5", 7100000, {0, 10000}},
        {"nan", 7100000, {0, 10000}},
        {"NaN", 7100000, {0, 10000}},
        {"inf", 7100000, {}}, // the upper bound cannot be bound: nothing, not the top rows
        {"1e30", 7100000, {}},
        {"", kI64Max - 50000, {}},
        {"", kU64Max, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frequencies(search_eibi(c.text, c.current)), c.expected)
            << '"' << c.text << "\" at " << c.current;
    }
}

// Sixty rows, 100 Hz apart, run from 7100000 to 7105900 Hz.
TEST_F(EibiTest, SearchListIsCappedAtFiftyLowestFirst) {
    std::vector<Row> rows;
    // The rows are inserted highest first, so an ascending answer must come from the query's
    // ordering and not from insertion order.
    for (int i = 59; i >= 0; --i) {
        rows.push_back(
            {7100000 + static_cast<std::uint64_t>(i) * 100, "Radio " + std::to_string(i)});
    }
    add_all(rows);
    // All three texts reach all sixty rows: the empty text gives ±100 kHz, "7105" gives
    // 7095000..7115000 Hz, and "Radio" matches every name. Only the first 50 come back, ending at
    // 7100000 + 49 × 100 = 7104900 Hz.
    for (const char* text : {"", "7105", "Radio"}) {
        const auto found = search_eibi(text, 7100000);
        ASSERT_EQ(found.size(), 50u) << text;
        EXPECT_EQ(found.front().frequency, 7100000u) << text;
        EXPECT_EQ(found.back().frequency, 7104900u) << text;
    }
}

// Results come back in frequency order, so "radio" gives RADIO ROMANIA (6 MHz) before Radio France
// (9 MHz).
TEST_F(EibiTest, OtherTextMatchesNamesWithLikeWildcardsAndAsciiCaseFolding) {
    add_all({{9000000, "Radio France Internationale"},
             {6000000, "RADIO ROMANIA"},
             {7000000, "Émission d'été"},
             {8000000, "Voice 9400"},
             {8500000, "Voice9400"},
             {5000000, "100% Musique"}});
    struct Case {
        const char* text;
        std::vector<std::uint64_t> expected;
    };
    // " 9400" matches "Voice 9400" but not "Voice9400", and "9400 " matches nothing, because no
    // name contains a trailing blank after 9400.
    const std::vector<Case> cases = {
        {"radio", {6000000, 9000000}}, // ASCII letters in any case
        {"R_dio", {6000000, 9000000}}, // '_' stays a wildcard
        {"émission", {}},              // non-ASCII letters keep their case
        {"Émission", {7000000}},
        {" 9400", {8000000}}, // not a number: the blank is kept
        {"9400 ", {}},
        {"%", {5000000, 6000000, 7000000, 8000000, 8500000, 9000000}},
        {"Nowhere", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frequencies(search_eibi(c.text, 0)), c.expected) << '"' << c.text << '"';
    }
    // Checks every column of one row, not just the frequency.
    const auto rows = search_eibi("france", 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (EibiRow{9000000, "Radio France Internationale", "0000-2400", "F", "Eu"}));
}

// The near list covers ±2000 Hz inclusive, so the seventy centre rows plus the two edge rows at
// exactly ±2000 give 72. The rows at ±2001 are left out.
TEST_F(EibiTest, NearListTakesBothEndsAndHasNoLimit) {
    const std::uint64_t f = 9400000;
    std::vector<Row> rows = {
        {f - 2001, "edge"}, {f - 2000, "edge"}, {f + 2000, "edge"}, {f + 2001, "edge"}};
    for (int i = 0; i < 70; ++i) {
        rows.push_back({f, "centre " + std::to_string(i)});
    }
    add_all(rows);
    const auto near = load_eibi_near(f);
    ASSERT_EQ(near.size(), 72u);
    EXPECT_EQ(near.front().frequency, f - 2000);
    EXPECT_EQ(near.back().frequency, f + 2000);

    // Around 1000 Hz the lower end clamps to 0, so the window is 0..3000 Hz; 3001 falls outside.
    add_all({{0, "zero"}, {3000, "three k"}, {3001, "past"}});
    EXPECT_EQ(frequencies(load_eibi_near(1000)), (std::vector<std::uint64_t>{0, 3000}));
    add(kI64Max, "top");
    // kI64Max - 1000 + 2000 passes the SQL integer range, so nothing is returned, even though the
    // row at kI64Max lies inside the window.
    EXPECT_TRUE(load_eibi_near(kI64Max - 1000).empty()); // upper bound beyond SQL integers
    EXPECT_TRUE(load_eibi_near(kU64Max).empty());
    // Here the upper end is exactly kI64Max, which can still be bound, so the top row is found.
    EXPECT_EQ(frequencies(load_eibi_near(kI64Max - 2000)), (std::vector<std::uint64_t>{kI64Max}));
}

TEST_F(EibiTest, UnreadableRowsAreLeftOut) {
    // A row is dropped when its frequency is negative, text or real, or when any text column holds
    // a blob. The hex of a 2500-byte zeroblob is 5000 characters and that of a 2100-byte one is
    // 4200, and both read back cut to 4096.
    raw_exec("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
             "(7100000, 'good', '0600-0800', 'E', 'Af'),"
             "(-1, 'negative', 't', 'l', 'g'),"
             "('abc', 'text frequency', 't', 'l', 'g'),"
             "(7100000.5, 'real frequency', 't', 'l', 'g'),"
             "(7100001, X'00', 't', 'l', 'g'),"
             "(7100002, 's', X'00', 'l', 'g'),"
             "(7100003, 's', 't', X'00', 'g'),"
             "(7100004, 's', 't', 'l', X'00'),"
             "('7100005', 'text that reads as a number', 7, 8, 9),"
             "(7100006, replace(hex(zeroblob(2500)), '0', 's'), 't', 'l', "
             "replace(hex(zeroblob(2100)), '0', 'g'))");
    const std::vector<EibiRow> expected = {
        {7100000, "good", "0600-0800", "E", "Af"},
        {7100005, "text that reads as a number", "7", "8", "9"}, // stored through affinity
        // Texts stored beyond the bound are read cut.
        {7100006, std::string(4096, 's'), "t", "l", std::string(4096, 'g')},
    };
    // All three lookups apply the same row filtering; "7100" covers 7090000..7110000 Hz, which
    // holds every stored row.
    EXPECT_EQ(load_eibi_near(7100000), expected);
    EXPECT_EQ(search_eibi("", 7100000), expected);
    EXPECT_EQ(search_eibi("7100", 0), expected);
}

// While another connection's import is open, lookups answer the schedule as it was, at once.
TEST_F(EibiTest, LookupsSeeTheCommittedScheduleDuringAnOpenImport) {
    // The separate connection below writes to the same database file, since its commit is what
    // later changes the answer.
    add(7100000, "Before");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open("memories.db", &writer), SQLITE_OK);
    // The transaction starts a delete and an insert and stays open, so neither change is committed
    // while the lookups run.
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN DEFERRED; DELETE FROM eibi; INSERT INTO eibi (frequency, "
                           "station, time, language, target) VALUES (7100000, 'After', 't', "
                           "'l', 'g');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    const auto near = load_eibi_near(7100000);
    const auto found = search_eibi("", 7100000);
    // A lookup that waited on the writer's lock would take longer; the one-second bound shows the
    // reads went straight to the committed snapshot.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_EQ(near.size(), 1u);
    EXPECT_EQ(near[0].station, "Before");
    EXPECT_EQ(found, near);

    // Once the writer commits, a fresh lookup sees the new schedule.
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    ASSERT_EQ(load_eibi_near(7100000).size(), 1u);
    EXPECT_EQ(load_eibi_near(7100000)[0].station, "After");
}

TEST(EibiOnAir, RunsFromStartToEndInclusiveAndWrapsPastMidnight) {
    struct Case {
        const char* time;
        std::uint32_t hour;
        std::uint32_t minute;
        bool on_air;
    };
    // The cases show the format HHMM-HHMM, with both ends included and a wrap past midnight when
    // the end is earlier than the start. A start equal to the end means that single minute. Text
    // with no dash, or with two dashes, is never on air. Unreadable parts count as 0, so "abc-def"
    // and "-" mean 0000-0000, and " 2200-0200" becomes 0000-0200. A start one past the 32-bit
    // range, or at its top, is likewise read as midnight.
    const Case cases[] = {
        {"0600-0800", 6, 0, true},
        {"0600-0800", 7, 30, true},
        {"0600-0800", 8, 0, true},
        {"0600-0800", 8, 1, false},
        {"0600-0800", 5, 59, false},
        {"2200-0200", 23, 0, true},
        {"2200-0200", 1, 59, true},
        {"2200-0200", 2, 0, true},
        {"2200-0200", 2, 1, false},
        {"2200-0200", 12, 0, false},
        {"2200-0200", 22, 0, true},
        {"0000-2400", 0, 0, true},
        {"0000-2400", 23, 59, true},
        {"1200-1200", 12, 0, true},
        {"1200-1200", 12, 1, false},
        {"1200-1200", 11, 59, false},
        {"06000800", 7, 0, false},
        {"0600-0800-1000", 7, 0, false},
        {"", 0, 0, false},
        {"+0600-0800", 6, 0, true},
        {"+0600-0800", 5, 0, false},
        {"0600-+0800", 8, 0, true},
        {"abc-def", 0, 0, true},
        {"abc-def", 0, 1, false},
        {"-", 0, 0, true},
        {"-", 12, 0, false},
        {"++0600-0800", 3, 0, true},
        {" 2200-0200", 1, 0, true},
        {" 2200-0200", 23, 0, false}, // a blank makes the start 0
        {"4294967296-0100", 0, 30, true},
        {"4294967295-0100", 0, 30, true}, // huge start: midnight
        {"4294967295-0100", 2, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_on_air(c.time, c.hour, c.minute), c.on_air)
            << '"' << c.time << "\" at " << c.hour << ':' << c.minute;
    }
}

} // namespace
} // namespace talvane
