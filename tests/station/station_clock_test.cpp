/*
 * Tests the station clock functions. station_times turns UTC epoch seconds into a UTC and a local
 * civil time plus a summer flag, and civil_from_seconds splits epoch seconds into a date and a
 * time of day. last_sunday_of and is_central_european_summer_time decide when summer time applies,
 * and seconds_since_epoch reads a system_clock time point. Expected values come from std::chrono's
 * calendar types, and CivilTime values are compared as formatted text so a failure prints a
 * readable date.
 */
#include "station/station_clock.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/param_name.hpp"

namespace talvane {
namespace {

using namespace std::chrono;
using test::PrintTo;

// Seconds since the epoch of a UTC date and time, worked out by the standard library's own
// calendar so that the tests do not lean on the code under test.
std::uint64_t utc_seconds(int y, unsigned m, unsigned d, unsigned hh = 0, unsigned mm = 0,
                          unsigned ss = 0) {
    // Converting the year_month_day to sys_days counts days since 1970-01-01. For example,
    // utc_seconds(1970, 1, 2, 1) gives 1 day plus 1 hour, which is 86,400 + 3,600 = 90,000.
    const sys_days day{year{y} / month{m} / std::chrono::day{d}};
    const auto t = day + hours{hh} + minutes{mm} + seconds{ss};
    // The cast to unsigned suits only dates from 1970 on, and every caller here passes such dates.
    return static_cast<std::uint64_t>(duration_cast<seconds>(t.time_since_epoch()).count());
}

CivilTime civil(int y, unsigned m, unsigned d, unsigned hh, unsigned mm, unsigned ss) {
    return CivilTime{y, m, d, hh, mm, ss};
}

std::string shown(const CivilTime& t) {
    // 64 bytes hold the widest long long year plus the fifteen other characters. The far-future
    // test's nine-digit year fits well within this.
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u",
                  static_cast<long long>(t.year), t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// --- UTC to local ---------------------------------------------------------------------------

struct LocalCase {
    const char* name;
    std::uint64_t utc;
    bool summer;
    CivilTime local;
};

// The fixture shares its name with the library's result type. Inside the test body, that type is
// reached as talvane::StationTimes.
class StationTimes : public ::testing::TestWithParam<LocalCase> {};

TEST_P(StationTimes, FollowTheEuropeanSummerTimeRule) {
    const LocalCase& c = GetParam();
    const talvane::StationTimes times = station_times(c.utc);
    EXPECT_EQ(times.summer, c.summer);
    EXPECT_EQ(shown(times.local), shown(c.local));
    // The utc field must agree with the plain calendar split of the same seconds.
    EXPECT_EQ(shown(times.utc), shown(civil_from_seconds(c.utc)));
}

// Local time is UTC+1 in winter and UTC+2 in summer, so the epoch shows 01:00. In 2025 the last
// Sundays are March 30 and October 26. At 00:59:59 UTC in March the local time is still 01:59:59,
// and one second later it jumps to 03:00. In October, 00:59:59 UTC is 02:59:59 summer time, and
// 01:00 UTC is 02:00 winter time, so local hour 02 occurs twice.
INSTANTIATE_TEST_SUITE_P(
    Table, StationTimes,
    ::testing::Values(LocalCase{"Epoch", 0, false, civil(1970, 1, 1, 1, 0, 0)},
                      LocalCase{"MarchLastSaturday2025", utc_seconds(2025, 3, 29, 23, 59, 59),
                                false, civil(2025, 3, 30, 0, 59, 59)},
                      LocalCase{"MarchBeforeOneUtc2025", utc_seconds(2025, 3, 30, 0, 59, 59), false,
                                civil(2025, 3, 30, 1, 59, 59)},
                      LocalCase{"MarchAtOneUtc2025", utc_seconds(2025, 3, 30, 1, 0, 0), true,
                                civil(2025, 3, 30, 3, 0, 0)},
                      LocalCase{"MarchAfterLastSunday2025", utc_seconds(2025, 3, 31, 0, 0, 0), true,
                                civil(2025, 3, 31, 2, 0, 0)},
                      LocalCase{"OctoberBeforeOneUtc2025", utc_seconds(2025, 10, 26, 0, 59, 59),
                                true, civil(2025, 10, 26, 2, 59, 59)},
                      LocalCase{"OctoberAtOneUtc2025", utc_seconds(2025, 10, 26, 1, 0, 0), false,
                                civil(2025, 10, 26, 2, 0, 0)},
                      LocalCase{"OctoberDayBefore2025", utc_seconds(2025, 10, 25, 23, 0, 0), true,
                                civil(2025, 10, 26, 1, 0, 0)},
                      LocalCase{"NewYearsEve2024", utc_seconds(2024, 12, 31, 23, 30, 0), false,
                                civil(2025, 1, 1, 0, 30, 0)},
                      LocalCase{"Sunday31stBefore2024", utc_seconds(2024, 3, 31, 0, 59, 59), false,
                                civil(2024, 3, 31, 1, 59, 59)},
                      LocalCase{"Sunday31stAt2024", utc_seconds(2024, 3, 31, 1, 0, 0), true,
                                civil(2024, 3, 31, 3, 0, 0)},
                      LocalCase{"October2024", utc_seconds(2024, 10, 27, 0, 59, 59), true,
                                civil(2024, 10, 27, 2, 59, 59)},
                      LocalCase{"MidSummer", utc_seconds(2025, 7, 14, 12, 0, 0), true,
                                civil(2025, 7, 14, 14, 0, 0)},
                      LocalCase{"SummerMidnightCrossesTheDay", utc_seconds(2025, 6, 30, 22, 15, 0),
                                true, civil(2025, 7, 1, 0, 15, 0)}),
    test::ByLabel());

// --- calendar -------------------------------------------------------------------------------

struct CivilCase {
    std::uint64_t seconds;
    CivilTime expected;
};

// Named by the date and time it should give.
std::string label_of(const CivilCase& c) {
    return shown(c.expected);
}

class CivilFromSeconds : public ::testing::TestWithParam<CivilCase> {};

TEST_P(CivilFromSeconds, SplitsDateAndTime) {
    EXPECT_EQ(shown(civil_from_seconds(GetParam().seconds)), shown(GetParam().expected));
}

// 2100 is not a leap year because it divides by 100 but not by 400, so its February 28 rolls over
// to March 1. 2000 divides by 400 and has a February 29.
INSTANTIATE_TEST_SUITE_P(
    Table, CivilFromSeconds,
    ::testing::Values(
        CivilCase{0, civil(1970, 1, 1, 0, 0, 0)}, CivilCase{86'399, civil(1970, 1, 1, 23, 59, 59)},
        CivilCase{utc_seconds(2024, 2, 28) + 86'400, civil(2024, 2, 29, 0, 0, 0)},
        CivilCase{utc_seconds(2100, 2, 28) + 86'400, civil(2100, 3, 1, 0, 0, 0)},
        CivilCase{utc_seconds(2000, 2, 28) + 86'400, civil(2000, 2, 29, 0, 0, 0)},
        CivilCase{utc_seconds(2023, 12, 31, 23, 59, 59), civil(2023, 12, 31, 23, 59, 59)},
        CivilCase{utc_seconds(2024, 12, 31, 12, 34, 56), civil(2024, 12, 31, 12, 34, 56)}),
    test::ByLabel());

// Every day for over five centuries, at a time of day that changes from day to day, against
// the standard library's calendar.
TEST(CivilFromSeconds, AgreesWithTheGregorianCalendarDayByDay) {
    const sys_days first{year{1970} / 1 / 1};
    const sys_days last{year{2500} / 12 / 31};
    for (sys_days d = first; d <= last; d += days{1}) {
        const std::uint64_t day_index = static_cast<std::uint64_t>((d - first).count());
        // Multiplying by 7919 and reducing modulo a day moves the time of day around. For example,
        // day 11 gives 87,109 % 86,400 = 709 s, which is 00:11:49.
        const std::uint64_t of_day = (day_index * 7919) % 86'400;
        // Because first is the epoch day, day_index * 86,400 is that day's midnight in epoch
        // seconds.
        const CivilTime t = civil_from_seconds(day_index * 86'400 + of_day);
        const year_month_day ymd{d};
        ASSERT_EQ(t.year, static_cast<int>(ymd.year())) << shown(t);
        ASSERT_EQ(t.month, static_cast<unsigned>(ymd.month())) << shown(t);
        ASSERT_EQ(t.day, static_cast<unsigned>(ymd.day())) << shown(t);
        // The sum alone could hide a minute or second of 60 balanced by a smaller hour. The two
        // bounds below rule that out.
        ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, of_day) << shown(t);
        ASSERT_LT(t.minute, 60u);
        ASSERT_LT(t.second, 60u);
    }
}

TEST(CivilFromSeconds, HandlesTheFarFutureWithoutWalkingEveryYear) {
    // 400 Gregorian years are 146,097 days whatever the starting year.
    const std::uint64_t cycles = 1'000'000;
    const std::uint64_t base = utc_seconds(2024, 2, 29, 6, 7, 8);
    // The Gregorian calendar repeats every 400 years, so the result must be the same leap day and
    // time 400 million years later. The offset is about 1.26e16 seconds, well within uint64_t.
    const CivilTime t = civil_from_seconds(base + cycles * 146'097 * 86'400);
    EXPECT_EQ(shown(t), shown(civil(2024 + 400 * 1'000'000, 2, 29, 6, 7, 8)));
}

TEST(LastSunday, IsTheLastSundayOfMarchAndOctoberEveryYear) {
    for (int y = 1970; y <= 2400; ++y) {
        for (const unsigned m : {3u, 10u}) {
            // year_month_weekday_last with Sunday gives the last Sunday of the month. For 2025
            // that is March 30 and October 26, matching the table above.
            const year_month_day expected{
                sys_days{year_month_weekday_last{year{y}, month{m}, weekday_last{Sunday}}}};
            ASSERT_EQ(last_sunday_of(y, m), static_cast<unsigned>(expected.day())) << y << "-" << m;
        }
    }
}

TEST(SummerTime, WholeMonthsAreSummerOrWinter) {
    for (unsigned m = 1; m <= 12; ++m) {
        // March and October hold the switch days, which the next test covers.
        if (m == 3 || m == 10) {
            continue;
        }
        const bool summer = m >= 4 && m <= 9;
        for (const unsigned d : {1u, 15u, 28u}) {
            // These offsets sit at both ends of the day and on either side of 01:00 UTC, where the
            // switch happens.
            for (const std::uint32_t s : {0u, 3'599u, 3'600u, 86'399u}) {
                EXPECT_EQ(is_central_european_summer_time(2025, m, d, s), summer)
                    << m << "/" << d << " " << s;
            }
        }
    }
}

TEST(SummerTime, ChangesOnlyOnTheLastSundaysAtOneUtc) {
    for (int y = 2020; y <= 2030; ++y) {
        const unsigned march = last_sunday_of(y, 3);
        const unsigned october = last_sunday_of(y, 10);
        for (unsigned d = 1; d <= 31; ++d) {
            for (const std::uint32_t s : {0u, 3'599u, 3'600u, 86'399u}) {
                // Summer begins at 3,600 s (01:00 UTC) on the last Sunday of March and ends at the
                // same second on the last Sunday of October. Both months have 31 days, so every d
                // is a real date.
                const bool after_start = d > march || (d == march && s >= 3'600);
                const bool before_end = d < october || (d == october && s < 3'600);
                EXPECT_EQ(is_central_european_summer_time(y, 3, d, s), after_start)
                    << y << "-03-" << d << " " << s;
                EXPECT_EQ(is_central_european_summer_time(y, 10, d, s), before_end)
                    << y << "-10-" << d << " " << s;
            }
        }
    }
}

TEST(SecondsSinceEpoch, CountsWholeSecondsAndIsZeroBefore1970) {
    const system_clock::time_point epoch{};
    // Times before the epoch clamp to zero rather than going negative, and 1,999 ms truncates down
    // to 1 second.
    EXPECT_EQ(seconds_since_epoch(epoch - hours{24 * 365}), 0u);
    EXPECT_EQ(seconds_since_epoch(epoch - milliseconds{1}), 0u);
    EXPECT_EQ(seconds_since_epoch(epoch), 0u);
    EXPECT_EQ(seconds_since_epoch(epoch + milliseconds{1'999}), 1u);
    // Adding the day count to the epoch gives midnight UTC on 2025-03-30.
    EXPECT_EQ(seconds_since_epoch(epoch + sys_days{year{2025} / 3 / 30}.time_since_epoch()),
              utc_seconds(2025, 3, 30));
}

} // namespace
} // namespace talvane
