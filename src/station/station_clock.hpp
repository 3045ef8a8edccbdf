// The calendar arithmetic of the station clock: UTC seconds split into a civil date and time,
// and the European summer-time rule, without any time-zone database or system zone setting.
#pragma once

#include <chrono>
#include <cstdint>

namespace talvane {

// A civil date and time of day in the proleptic Gregorian calendar.
struct CivilTime {
    std::int64_t year = 1970;
    unsigned month = 1; // 1-12
    unsigned day = 1;   // 1-31
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;

    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

inline constexpr std::uint64_t kSecondsPerDay = 86'400;

// Divisible by 4 and not by 100, or divisible by 400.
bool is_leap_year(std::int64_t year);

// Seconds since 1970-01-01 00:00:00 UTC split into date and time of day.
CivilTime civil_from_seconds(std::uint64_t seconds);

// The day of the month of the last Sunday of March (month 3) or October (month 10).
unsigned last_sunday_of(std::int64_t year, unsigned month);

// Central European summer time is in force at that UTC date and time of day: from the last
// Sunday of March at 01:00 UTC (inclusive) to the last Sunday of October at 01:00 UTC
// (exclusive).
bool is_central_european_summer_time(std::int64_t year, unsigned month, unsigned day,
                                     std::uint32_t seconds_of_day);

// Whole seconds since the epoch at `t`; 0 for any instant before 1970.
std::uint64_t seconds_since_epoch(std::chrono::system_clock::time_point t);

// What the clock window shows for one reading: UTC, whether summer time applies, and the
// French legal time (UTC+1 in winter, UTC+2 in summer).
struct StationTimes {
    CivilTime utc;
    bool summer = false;
    CivilTime local;
};

StationTimes station_times(std::uint64_t seconds);

} // namespace talvane
