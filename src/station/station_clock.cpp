/*
 * Turns UTC seconds into the clock window's times with plain integer arithmetic. station_times
 * splits the seconds with civil_from_seconds, asks is_central_european_summer_time (which uses
 * last_sunday_of) whether the summer offset applies, then splits the seconds plus that offset
 * again to get the local time. No state is shared between calls.
 */
#include "station/station_clock.hpp"

#include <array>

namespace talvane {

namespace {

constexpr std::uint64_t kDaysPer400Years = 146'097;
constexpr std::array<unsigned, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr std::int64_t kSummerOffset = 7'200;
constexpr std::int64_t kWinterOffset = 3'600;
constexpr std::uint32_t kChangeOverSecond = 3'600; // 01:00:00 UTC

} // namespace

bool is_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

CivilTime civil_from_seconds(std::uint64_t seconds) {
    std::uint64_t days = seconds / kSecondsPerDay;
    const std::uint64_t s = seconds % kSecondsPerDay;

    CivilTime t;
    // Every run of 400 years has the same number of days, so whole runs go at once; this
    // keeps absurdly late clocks from looping for ages and changes nothing else.
    t.year = 1970 + 400 * static_cast<std::int64_t>(days / kDaysPer400Years);
    // Because 400-year runs are whole, the loop below walks at most 399 years.
    days %= kDaysPer400Years;
    for (;;) {
        const std::uint64_t in_year = is_leap_year(t.year) ? 366 : 365;
        if (days < in_year) {
            break;
        }
        days -= in_year;
        ++t.year;
    }
    unsigned month = 0;
    // The loop stops at month index 11, so December takes whatever days remain; the year loop has
    // already left fewer days than the year holds. Example: 31,539,661 s gives 365 days and 3,661
    // s; 1970 uses all 365, leaving day 0 of 1971, so month 1, day 1, 01:01:01.
    for (; month < 11; ++month) {
        const unsigned in_month = kMonthDays[month] + (month == 1 && is_leap_year(t.year) ? 1 : 0);
        if (days < in_month) {
            break;
        }
        days -= in_month;
    }
    t.month = month + 1;
    t.day = static_cast<unsigned>(days) + 1;
    t.hour = static_cast<unsigned>(s / 3600);
    t.minute = static_cast<unsigned>((s / 60) % 60);
    t.second = static_cast<unsigned>(s % 60);
    return t;
}

unsigned last_sunday_of(std::int64_t year, unsigned month) {
    const std::int64_t y = year;
    const std::int64_t l = y / 400 + y % 100 + 5 * (y / 100) + (y % 100) / 4;
    // Only month 3 takes the 41 branch; every other month takes 59. The answer counts back `a`
    // days from the 31st, with `a` being w - 1, or 6 when w is 0.
    const std::int64_t w = (l + (month == 3 ? 41 : 59)) % 7;
    const std::int64_t a = w > 0 ? w - 1 : 6;
    return static_cast<unsigned>(31 - a);
}

bool is_central_european_summer_time(std::int64_t year, unsigned month, unsigned day,
                                     std::uint32_t seconds_of_day) {
    if (month >= 4 && month <= 9) {
        return true;
    }
    if (month == 3) {
        const unsigned last = last_sunday_of(year, 3);
        // The change-over Sunday counts from 01:00 UTC on; the rest of March follows the day
        // comparison.
        return day > last || (day == last && seconds_of_day >= kChangeOverSecond);
    }
    if (month == 10) {
        const unsigned last = last_sunday_of(year, 10);
        return day < last || (day == last && seconds_of_day < kChangeOverSecond);
    }
    return false;
}

std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point t) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch());
    // A negative count, meaning an instant before 1970, gives 0 rather than wrapping around.
    return since.count() > 0 ? static_cast<std::uint64_t>(since.count()) : 0;
}

StationTimes station_times(std::uint64_t seconds) {
    StationTimes times;
    times.utc = civil_from_seconds(seconds);
    // The summer rule is decided on the UTC date and time of day, not the local one.
    const auto of_day = static_cast<std::uint32_t>(seconds % kSecondsPerDay);
    times.summer =
        is_central_european_summer_time(times.utc.year, times.utc.month, times.utc.day, of_day);
    // The offset is added before splitting, so the local date rolls over by itself: 23:30 UTC in
    // winter shows as 00:30 of the next day.
    times.local = civil_from_seconds(
        seconds + static_cast<std::uint64_t>(times.summer ? kSummerOffset : kWinterOffset));
    return times;
}

} // namespace talvane
