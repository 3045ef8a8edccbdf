// The CSV readers: any text cuts into at most one record per line feed (plus a last one), a
// record spans lines only when it reads as an exported record of the file's field count, and
// a file written with escape_csv_field reads back as the same records and fields.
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
        }
    }

    auto written = records_of(input);
    for (auto& record : written) {
        record.resize(field_count);
    }
    std::string file;
    for (const auto& fields : written) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            file += (i ? ";" : "") + escape_csv_field(fields[i]);
        }
        file += '\n';
    }
    const auto read = split_csv_records(file, field_count);
    FUZZ_CHECK(read.size() == written.size());
    for (std::size_t r = 0; r < read.size(); ++r) {
        FUZZ_CHECK(split_csv_line(read[r]) == written[r]);
    }
    return 0;
}
