/*
 * Splits one EiBi schedule line at ';' and converts its kHz field to whole hertz; the returned
 * texts are views into `line`, so that text must outlive the result.
 */
#include "database/eibi_schedule_line.hpp"

#include "database/number_text.hpp"
#include "platform/text_utf8.hpp"

namespace talvane {

std::optional<ScheduleLine> parse_schedule_line(std::string_view line) {
    if (line.substr(0, 3) == "kHz" || trim_white_space(line).empty()) {
        return std::nullopt;
    }
    // No quoting of any kind: every ';' separates.
    std::string_view fields[7];
    std::size_t count = 0;
    std::size_t start = 0;
    // Stops at the seventh field, which ends at the next ';': "a;b;c;d;e;f;g;h" gives target "g".
    while (count < 7) {
        const std::size_t end = line.find(';', start);
        fields[count++] =
            line.substr(start, end == std::string_view::npos ? line.npos : end - start);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (count < 7) {
        return std::nullopt;
    }
    auto khz = parse_decimal_double(trim_white_space(fields[0]));
    if (!khz) {
        return std::nullopt;
    }
    // Whole hertz through saturation: "6070.5" gives 6070500, and a negative kHz gives 0.
    return ScheduleLine{saturating_u64(*khz * 1000.0), trim_white_space(fields[4]),
                        trim_white_space(fields[1]), trim_white_space(fields[5]),
                        trim_white_space(fields[6])};
}

} // namespace talvane
