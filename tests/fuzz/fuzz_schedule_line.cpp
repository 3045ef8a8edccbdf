// The schedule line reader: whatever it takes from a line are trimmed pieces of that line, and a
// line made of seven fields reads back as those fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fmt/ranges.h>
#include <string>
#include <string_view>
#include <vector>

#include "database/eibi_schedule_line.hpp"
#include "fuzz_check.hpp"
#include "platform/text_utf8.hpp"

using namespace talvane;

namespace {

bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

bool trimmed(std::string_view text) {
    return trim_white_space(text).size() == text.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (const auto read = parse_schedule_line(line)) {
        FUZZ_CHECK(line.substr(0, 3) != "kHz");
        FUZZ_CHECK(std::count(line.begin(), line.end(), ';') >= 6);
        for (std::string_view field : {read->station, read->time, read->language, read->target}) {
            FUZZ_CHECK(inside(field, line) && trimmed(field));
        }
    }

    // Seven fields from the input (byte 00 ends one), the first replaced by a whole number of
    // kHz taken from the input's first bytes.
    if (size < 4) {
        return 0;
    }
    const std::uint32_t khz =
        (std::uint32_t{data[0]} << 16 | std::uint32_t{data[1]} << 8 | data[2]);
    std::vector<std::string> fields(7);
    std::size_t field = 1;
    for (char c : line.substr(3)) {
        if (c == '\0') {
            if (++field == fields.size()) {
                break;
            }
        } else if (c != ';' && c != '\n') {
            fields[field].push_back(c);
        }
    }
    fields[0] = fmt::format(" {} ", khz);
    const std::string text = fmt::format("{}", fmt::join(fields, ";"));
    const auto read = parse_schedule_line(text);
    FUZZ_CHECK(read && read->frequency == std::uint64_t{khz} * 1000);
    FUZZ_CHECK(read->time == trim_white_space(fields[1]));
    FUZZ_CHECK(read->station == trim_white_space(fields[4]));
    FUZZ_CHECK(read->language == trim_white_space(fields[5]));
    FUZZ_CHECK(read->target == trim_white_space(fields[6]));
    return 0;
}
