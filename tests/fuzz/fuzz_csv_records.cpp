// The CSV readers: any text cuts into at most one record per line feed (plus a last one), a
// record spans lines only when it reads as an exported record of the file's field count and
// none of the lines it takes reads alone as one, and a file written with escape_csv_field
// reads back as the same records and fields unless one of its values holds such a line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "database/csv_backup.hpp"
#include "fuzz_check.hpp"

using namespace talvane;

namespace {

// The input as records of fields: byte 00 ends a field, byte 01 ends a record.
std::vector<std::vector<std::string>> records_of(std::string_view input) {
    std::vector<std::vector<std::string>> records{{""}};
    for (char c : input) {
        if (c == '\0') {
            records.back().emplace_back();
        } else if (c == '\1') {
            records.push_back({""});
        } else {
            records.back().back().push_back(c);
        }
    }
    return records;
}

// The lines of a text, each without the carriage return before its line feed.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        std::string_view line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        start = lf + 1;
    }
}

// Whether the line alone is a record as the export writes one: `fields` fields, each bare
// (no quote) or wholly quoted ("" inside for a quote) and closed right before a ';' or the end.
bool reads_alone(std::string_view line, std::size_t fields) {
    std::size_t count = 0;
    std::size_t i = 0;
    for (;;) {
        ++count;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    return false;
                }
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else {
            while (i < line.size() && line[i] != ';') {
                if (line[i] == '"') {
                    return false;
                }
                ++i;
            }
        }
        if (i == line.size()) {
            return count == fields;
        }
        if (line[i] != ';') {
            return false;
        }
        ++i;
    }
}

// Whether a record's lines after its first hold one that reads alone.
bool holds_a_record_line(std::string_view record, std::size_t fields) {
    const auto lines = lines_of(record);
    return std::any_of(lines.begin() + 1, lines.end(),
                       [&](std::string_view line) { return reads_alone(line, fields); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The field count of the file's lines, as each import knows its own.
    const std::size_t field_count = size > 0 ? data[0] % 8 + 1 : 1;

    const auto records = split_csv_records(input, field_count);
    const auto line_feeds = static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
    FUZZ_CHECK(records.size() <= line_feeds + 1);
    for (const std::string& record : records) {
        FUZZ_CHECK(!split_csv_line(record).empty());
        if (record.find('\n') != std::string::npos) {
            FUZZ_CHECK(split_csv_line(record).size() == field_count);
            FUZZ_CHECK(!holds_a_record_line(record, field_count));
        }
    }

    auto written = records_of(input);
    for (auto& record : written) {
        record.resize(field_count);
    }
    std::string file;
    for (const auto& fields : written) {
        std::string record;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            record += (i ? ";" : "") + escape_csv_field(fields[i]);
        }
        // A value with a line that reads as a record of its own is not joined back: the price
        // of never letting a stray quote take such a line.
        if (holds_a_record_line(record, field_count)) {
            return 0;
        }
        file += record + '\n';
    }
    const auto read = split_csv_records(file, field_count);
    FUZZ_CHECK(read.size() == written.size());
    for (std::size_t r = 0; r < read.size(); ++r) {
        FUZZ_CHECK(split_csv_line(read[r]) == written[r]);
    }
    return 0;
}
