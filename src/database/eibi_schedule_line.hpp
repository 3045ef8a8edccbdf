// One line of the downloaded EiBi schedule, read as the import takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvane {

struct ScheduleLine {
    std::uint64_t frequency; // Hz
    std::string_view station;
    std::string_view time;
    std::string_view language;
    std::string_view target;
};

// Fields split at every ';' (no quoting), at least 7 of them: kHz, time, -, -, station,
// language, target, each trimmed of white space. Nothing for a "kHz" header, a blank line, too
// few fields or a frequency that does not read; such a line is neither imported nor counted.
std::optional<ScheduleLine> parse_schedule_line(std::string_view line);

} // namespace talvane
