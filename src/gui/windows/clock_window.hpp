// The station clock window: UTC time and date, and the French legal time with its zone.
#pragma once

#include <cstdint>
#include <string>

#include "station/station_clock.hpp"
#include "station/theme.hpp"

namespace talvane::gui {

// The content of the window for this frame in the colours of `theme`, from one reading of the
// system clock.
void draw_clock_window(Theme theme);

// The same for a given number of seconds since 1970-01-01 00:00:00 UTC.
void draw_clock_window_at(Theme theme, std::uint64_t seconds);

// The system clock as whole seconds since the epoch; 0 while it is set before 1970.
std::uint64_t seconds_now();

// "HH:MM:SS" and "YYYY-MM-DD".
std::string clock_time_text(const CivilTime& t);
std::string clock_date_text(const CivilTime& t);

} // namespace talvane::gui
