#include "database/csv_backup.hpp"

#include <fmt/format.h>
#include <functional>
#include <limits>
#include <optional>

#include "database/eibi.hpp"
#include "database/memories.hpp"
#include "database/number_text.hpp"
#include "database/rows.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "platform/replacing_file.hpp"
#include "platform/text_file.hpp"

namespace talvane {

namespace {

constexpr const char* kMemoriesHeader = "category;name;frequency;mode;is_data;filter;preamp";
constexpr const char* kSettingsHeader = "key;value";
constexpr const char* kEibiHeader = "frequency;station;time;language;target";

constexpr const char* kInsertMemory =
    "INSERT INTO memories (category, name, frequency, mode, is_data, filter, preamp) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kInsertEibi =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";

// Every record of the file after its first (the header, whatever it holds).
Result<std::vector<std::string>> read_data_records(const std::string& name) {
    auto text = read_utf8_file(name);
    if (!text) {
        return make_error(text.error());
    }
    std::vector<std::string> records = split_csv_records(text.value());
    if (!records.empty()) {
        records.erase(records.begin());
    }
    return records;
}

// The header and the lines, each ending in a line feed, written beside the target and renamed
// over it: a failure leaves an earlier backup as it was.
Status write_csv(const std::string& name, const char* header,
                 const std::vector<std::string>& lines) {
    ReplacingFile file;
    if (Status created = file.create(name); !created) {
        return created;
    }
    std::string text = std::string(header) + '\n';
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    if (Status written = file.write(text); !written) {
        return written;
    }
    return file.commit();
}

// What to do with one record: leave it out (too short, or a value no SQL integer holds), or
// run the insert with the values bound; a failure to bind is the database's error.
enum class RecordUse { Skip, Insert };
using RecordBinder =
    std::function<Result<RecordUse>(sql::Statement&, const std::vector<std::string>&)>;

// Replaces a whole table with the records of a file, all of them or none.
Status import_table(const std::string& name, const char* delete_sql, const char* insert_sql,
                    const RecordBinder& bind) {
    auto records = read_data_records(name);
    if (!records) {
        return make_error(records.error());
    }
    auto db = open_db();
    if (!db) {
        return make_error(db.error());
    }
    sql::Connection& conn = db.value();
    return sql::run_transaction(conn, [&]() -> Status {
        if (Status deleted = conn.exec(delete_sql); !deleted) {
            return deleted;
        }
        auto insert = conn.prepare(insert_sql);
        if (!insert) {
            return make_error(insert.error());
        }
        for (const std::string& record : records.value()) {
            const Result<RecordUse> use = bind(insert.value(), split_csv_line(record));
            if (!use) {
                return make_error(use.error());
            }
            if (use.value() == RecordUse::Insert) {
                if (Status inserted = insert.value().execute(); !inserted) {
                    return inserted;
                }
            }
        }
        return {};
    });
}

Result<RecordUse> bind_all(std::initializer_list<Status> outcomes) {
    for (const Status& s : outcomes) {
        if (!s) {
            return make_error(s.error());
        }
    }
    return RecordUse::Insert;
}

// The frequency field in Hz (0 when it does not read); nothing when no SQL integer (signed
// 64-bit) holds it, which leaves its line out.
std::optional<std::uint64_t> stored_frequency(const std::string& field) {
    const std::uint64_t hz = parse_unsigned_u64(field).value_or(0);
    if (hz > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return hz;
}

} // namespace

std::vector<std::string> split_csv_line(std::string_view line) {
    std::vector<std::string> fields;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current.push_back('"');
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == ';' && !quoted) {
            fields.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    fields.push_back(std::move(current));
    return fields;
}

std::string escape_csv_field(std::string_view text) {
    if (text.find_first_of(";\"\n\r") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::vector<std::string> split_csv_records(std::string_view text) {
    std::vector<std::string> records;
    // One record from `from` to the line feed at `to`, without a carriage return before it.
    auto take = [&](std::size_t from, std::size_t to) {
        std::size_t end = to;
        if (end > from && text[end - 1] == '\r') {
            --end;
        }
        records.emplace_back(text.substr(from, end - from));
    };
    // A quote opens a quoted field only at the start of a field, where the writer puts one;
    // inside it "" is one quote and any other quote closes it, and a line feed belongs to the
    // field. So a quote in the middle of a field (Dipole 12" coax) never joins lines.
    bool quoted = false;
    bool field_start = true;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    ++i;
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        if (c == '"' && field_start) {
            quoted = true;
        } else if (c == '\n') {
            take(start, i);
            start = i + 1;
        }
        field_start = c == ';' || c == '\n';
    }
    if (quoted) {
        // A quoted field still open at the end was a stray quote: from the record it opened
        // in, the text is plain lines, so that the quote costs no more than its own line.
        for (std::size_t lf; (lf = text.find('\n', start)) != std::string_view::npos;
             start = lf + 1) {
            take(start, lf);
        }
    }
    if (start < text.size()) {
        records.emplace_back(text.substr(start));
    }
    return records;
}

Status export_memories_csv(const std::string& file_name) {
    auto memories = load_memories_or_error();
    if (!memories) {
        return make_error(memories.error());
    }
    std::vector<std::string> lines;
    for (const Memory& m : memories.value()) {
        lines.push_back(fmt::format("{};{};{};{};{};{};{}", escape_csv_field(m.category),
                                    escape_csv_field(m.name), m.frequency, mode_text(m.mode),
                                    m.is_data ? 1 : 0, m.filter, m.preamp));
    }
    return write_csv(file_name, kMemoriesHeader, lines);
}

Status export_settings_csv(const std::string& file_name) {
    auto settings = load_settings_or_error();
    if (!settings) {
        return make_error(settings.error());
    }
    std::vector<std::string> lines;
    for (const auto& [key, value] : settings.value()) {
        lines.push_back(fmt::format("{};{}", escape_csv_field(key), escape_csv_field(value)));
    }
    return write_csv(file_name, kSettingsHeader, lines);
}

Status export_eibi_csv(const std::string& file_name) {
    auto db = open_db();
    if (!db) {
        return make_error(db.error());
    }
    auto stmt = db.value().prepare("SELECT frequency, station, time, language, target FROM eibi");
    if (!stmt) {
        return make_error(stmt.error());
    }
    std::vector<std::string> lines;
    sql::Step step;
    while ((step = stmt.value().step()) == sql::Step::Row) {
        if (auto row = read_eibi_row(stmt.value())) {
            lines.push_back(fmt::format("{};{};{};{};{}", row->frequency,
                                        escape_csv_field(row->station), escape_csv_field(row->time),
                                        escape_csv_field(row->language),
                                        escape_csv_field(row->target)));
        }
    }
    // Rows that stop partway are not a backup: the earlier file is kept.
    if (step == sql::Step::Error) {
        return make_error(stmt.value().error_message());
    }
    return write_csv(file_name, kEibiHeader, lines);
}

Status import_memories_csv(const std::string& file_name) {
    return import_table(
        file_name, "DELETE FROM memories", kInsertMemory,
        [](sql::Statement& insert, const std::vector<std::string>& f) -> Result<RecordUse> {
            if (f.size() < 4) {
                return RecordUse::Skip;
            }
            const std::optional<std::uint64_t> frequency = stored_frequency(f[2]);
            if (!frequency) {
                return RecordUse::Skip;
            }
            const std::int32_t is_data =
                f.size() > 4 ? parse_signed<std::int32_t>(f[4]).value_or(0) : 0;
            const std::uint8_t filter =
                f.size() > 5 ? parse_unsigned<std::uint8_t>(f[5]).value_or(1) : 1;
            const std::uint8_t preamp =
                f.size() > 6 ? parse_unsigned<std::uint8_t>(f[6]).value_or(0) : 0;
            return bind_all({insert.bind_text(1, f[0]), insert.bind_text(2, f[1]),
                             insert.bind_uint64(3, *frequency), insert.bind_text(4, f[3]),
                             insert.bind_int64(5, is_data), insert.bind_int64(6, filter),
                             insert.bind_int64(7, preamp)});
        });
}

Status import_eibi_csv(const std::string& file_name) {
    return import_table(
        file_name, "DELETE FROM eibi", kInsertEibi,
        [](sql::Statement& insert, const std::vector<std::string>& f) -> Result<RecordUse> {
            if (f.size() < 5) {
                return RecordUse::Skip;
            }
            const std::optional<std::uint64_t> frequency = stored_frequency(f[0]);
            if (!frequency) {
                return RecordUse::Skip;
            }
            return bind_all({insert.bind_uint64(1, *frequency), insert.bind_text(2, f[1]),
                             insert.bind_text(3, f[2]), insert.bind_text(4, f[3]),
                             insert.bind_text(5, f[4])});
        });
}

Status import_settings_csv(const std::string& file_name) {
    auto records = read_data_records(file_name);
    if (!records) {
        return make_error(records.error());
    }
    std::vector<SettingsPair> pairs;
    for (const std::string& record : records.value()) {
        std::vector<std::string> fields = split_csv_line(record);
        if (fields.size() >= 2) {
            pairs.push_back(SettingsPair{std::move(fields[0]), std::move(fields[1])});
        }
    }
    // One transaction: every pair of the file is stored, or none.
    return upsert_settings(pairs);
}

} // namespace talvane
