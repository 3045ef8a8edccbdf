// Lookups in the EiBi broadcast schedule (table `eibi`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvane {

struct EibiRow {
    std::uint64_t frequency = 0; // Hz
    std::string station;
    std::string time; // "HHMM-HHMM", UTC
    std::string language;
    std::string target;

    friend bool operator==(const EibiRow&, const EibiRow&) = default;
};

// At most 50 rows in ascending frequency: around `frequency_hz` (±100 kHz) for a blank text,
// within ±10 kHz of a number of kHz, else the stations whose name contains the text.
std::vector<EibiRow> search_eibi(std::string_view text, std::uint64_t frequency_hz);

// Every row within 2000 Hz of the frequency, both ends included, in ascending frequency.
std::vector<EibiRow> load_eibi_near(std::uint64_t frequency_hz);

// Whether hour:minute (UTC) lies inside the "HHMM-HHMM" window, both ends included.
bool is_on_air(std::string_view time, std::uint32_t hour, std::uint32_t minute);

} // namespace talvane
