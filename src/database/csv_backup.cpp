#include "database/csv_backup.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <functional>
#include <limits>
#include <optional>

#include "database/count_text.hpp"
#include "database/eibi.hpp"
#include "database/memories.hpp"
#include "database/number_text.hpp"
#include "database/rows.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "database/text_bound.hpp"
#include "platform/replacing_file.hpp"
#include "platform/text_file.hpp"

namespace talvane {

namespace {

constexpr const char* kMemoriesHeader = "category;name;frequency;mode;is_data;filter;preamp";
constexpr const char* kSettingsHeader = "key;value";
constexpr const char* kEibiHeader = "frequency;station;time;language;target";
// The fields each export writes on every line.
constexpr std::size_t kMemoriesFields = 7;
constexpr std::size_t kSettingsFields = 2;
constexpr std::size_t kEibiFields = 5;

constexpr const char* kInsertMemory =
    "INSERT INTO memories (category, name, frequency, mode, is_data, filter, preamp) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kInsertEibi =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";

// Every record of the file after its first (the header, whatever it holds).
Result<std::vector<std::string>> read_data_records(const std::string& name,
                                                   std::size_t record_fields) {
    auto text = read_utf8_file(name);
    if (!text) {
        return make_error(text.error());
    }
    std::vector<std::string> records = split_csv_records(text.value(), record_fields);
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
// run the insert with the values bound; a failure to bind is the database's error. The binder
// bounds the texts it binds and counts those it cut.
enum class RecordUse { Skip, Insert };
using RecordBinder =
    std::function<Result<RecordUse>(sql::Statement&, std::vector<std::string>&, std::size_t& cut)>;

Error no_readable_line(const char* kept) {
    return make_error(fmt::format("aucune ligne lisible dans ce fichier, {}.", kept));
}

// Replaces a whole table with the records of a file, all of them or none. A file that holds
// lines of which none reads keeps the table: `kept` says so.
Result<ImportSummary> import_table(const std::string& name, std::size_t record_fields,
                                   const char* delete_sql, const char* insert_sql,
                                   const RecordBinder& bind, const char* kept) {
    auto records = read_data_records(name, record_fields);
    if (!records) {
        return make_error(records.error());
    }
    ImportSummary summary;
    const Status done = run_db_transaction([&](sql::Connection& conn) -> Status {
        summary = {};
        if (Status deleted = conn.exec(delete_sql); !deleted) {
            return deleted;
        }
        auto insert = conn.prepare(insert_sql);
        if (!insert) {
            return make_error(insert.error());
        }
        for (const std::string& record : records.value()) {
            if (record.empty()) {
                continue;
            }
            std::vector<std::string> fields = split_csv_line(record);
            const Result<RecordUse> use = bind(insert.value(), fields, summary.cut);
            if (!use) {
                return make_error(use.error());
            }
            if (use.value() == RecordUse::Skip) {
                ++summary.ignored;
                continue;
            }
            if (Status inserted = insert.value().execute(); !inserted) {
                return inserted;
            }
            ++summary.stored;
        }
        // Rolled back: the table stays as it was.
        if (summary.stored == 0 && summary.ignored > 0) {
            return no_readable_line(kept);
        }
        return {};
    });
    if (!done) {
        return make_error(done.error());
    }
    return summary;
}

// The field bounded, and counted in `cut` when it had to be.
const std::string& bounded(std::string& field, std::size_t& cut) {
    cut += bound_stored_text(field) ? 1 : 0;
    return field;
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

// Whether a quoted field is still open at the end of the line. A quote opens one only at the
// start of a field, where the writer puts one; inside it "" is one quote and any other quote
// closes it. So a quote in the middle of a field (Dipole 12" coax) never leaves one open.
bool ends_inside_quotes(std::string_view line) {
    bool quoted = false;
    bool field_start = true;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    ++i;
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        quoted = c == '"' && field_start;
        field_start = c == ';';
    }
    return quoted;
}

// The record from `start` read as the export writes one: `fields` fields, each either bare
// (no quote, no line feed) or wholly quoted ("" for a quote, line breaks kept) and closed right
// before a ';' or the line end. Answers where it ends (its line feed, or the end of the
// text); nothing when the text there is not such a record, which then holds a stray quote.
std::optional<std::size_t> quoted_record_end(std::string_view text, std::size_t start,
                                             std::size_t fields) {
    std::size_t pos = start;
    for (std::size_t count = 1;; ++count) {
        if (pos < text.size() && text[pos] == '"') {
            for (++pos;; ++pos) {
                if (pos >= text.size()) {
                    return std::nullopt;
                }
                if (text[pos] == '"') {
                    if (pos + 1 < text.size() && text[pos + 1] == '"') {
                        ++pos;
                        continue;
                    }
                    ++pos;
                    break;
                }
            }
            if (pos + 1 < text.size() && text[pos] == '\r' && text[pos + 1] == '\n') {
                ++pos;
            }
        } else {
            while (pos < text.size() && text[pos] != ';' && text[pos] != '\n') {
                if (text[pos] == '"') {
                    return std::nullopt;
                }
                ++pos;
            }
        }
        if (pos < text.size() && text[pos] == ';') {
            ++pos;
            continue;
        }
        if (pos < text.size() && text[pos] != '\n') {
            return std::nullopt;
        }
        if (count != fields) {
            return std::nullopt;
        }
        return pos;
    }
}

// Where the line from `start` to `end` (a line feed or the end of the text) ends without the
// carriage return before its line feed.
std::size_t without_cr(std::string_view text, std::size_t start, std::size_t end) {
    return end < text.size() && end > start && text[end - 1] == '\r' ? end - 1 : end;
}

// Whether one of the lines (each ending in a line feed, but for a last one at the end of the
// text) reads alone as a whole record of `fields` fields: lines that would make a record of
// their own are not taken into another's quoted field.
bool holds_a_whole_record(std::string_view lines, std::size_t fields) {
    for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string_view line = lines.substr(start, without_cr(lines, start, end) - start);
        if (quoted_record_end(line, 0, fields) == line.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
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

std::vector<std::string> split_csv_records(std::string_view text, std::size_t record_fields) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        if (lf != std::string_view::npos && ends_inside_quotes(text.substr(start, lf - start))) {
            end = quoted_record_end(text, start, record_fields).value_or(lf);
            // The lines it would take, each with its line feed.
            if (end != lf && holds_a_whole_record(text.substr(lf + 1, end - lf), record_fields)) {
                end = lf;
            }
        }
        records.emplace_back(text.substr(start, without_cr(text, start, end) - start));
        start = end + 1;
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
    auto open = open_db_statement("SELECT frequency, station, time, language, target FROM eibi");
    if (!open) {
        return make_error(open.error());
    }
    std::vector<std::string> lines;
    const Status read = open.value().statement.for_each_row([&](const sql::Statement& stmt) {
        if (auto row = read_eibi_row(stmt)) {
            lines.push_back(fmt::format("{};{};{};{};{}", row->frequency,
                                        escape_csv_field(row->station), escape_csv_field(row->time),
                                        escape_csv_field(row->language),
                                        escape_csv_field(row->target)));
        }
    });
    // Rows that stop partway are not a backup: the earlier file is kept.
    if (!read) {
        return read;
    }
    return write_csv(file_name, kEibiHeader, lines);
}

Result<ImportSummary> import_memories_csv(const std::string& file_name) {
    return import_table(
        file_name, kMemoriesFields, "DELETE FROM memories", kInsertMemory,
        [](sql::Statement& insert, std::vector<std::string>& f,
           std::size_t& cut) -> Result<RecordUse> {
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
            return bind_all({insert.bind_text(1, bounded(f[0], cut)),
                             insert.bind_text(2, bounded(f[1], cut)),
                             insert.bind_uint64(3, *frequency),
                             insert.bind_text(4, bounded(f[3], cut)), insert.bind_int64(5, is_data),
                             insert.bind_int64(6, filter), insert.bind_int64(7, preamp)});
        },
        "les mémoires actuelles sont conservées");
}

Result<ImportSummary> import_eibi_csv(const std::string& file_name) {
    return import_table(
        file_name, kEibiFields, "DELETE FROM eibi", kInsertEibi,
        [](sql::Statement& insert, std::vector<std::string>& f,
           std::size_t& cut) -> Result<RecordUse> {
            if (f.size() < 5) {
                return RecordUse::Skip;
            }
            const std::optional<std::uint64_t> frequency = stored_frequency(f[0]);
            if (!frequency) {
                return RecordUse::Skip;
            }
            return bind_all(
                {insert.bind_uint64(1, *frequency), insert.bind_text(2, bounded(f[1], cut)),
                 insert.bind_text(3, bounded(f[2], cut)), insert.bind_text(4, bounded(f[3], cut)),
                 insert.bind_text(5, bounded(f[4], cut))});
        },
        "la base EiBi actuelle est conservée");
}

std::string import_note(const ImportSummary& summary) {
    std::vector<std::string> parts;
    if (summary.ignored > 0) {
        parts.push_back(counted(summary.ignored, "ligne ignorée", "lignes ignorées"));
    }
    if (summary.cut > 0) {
        parts.push_back(cut_texts_text(summary.cut));
    }
    return parts.empty() ? std::string() : fmt::format(" ({})", fmt::join(parts, " ; "));
}

Result<SettingsBackup> read_settings_csv(const std::string& file_name) {
    auto records = read_data_records(file_name, kSettingsFields);
    if (!records) {
        return make_error(records.error());
    }
    SettingsBackup backup;
    for (const std::string& record : records.value()) {
        if (record.empty()) {
            continue;
        }
        std::vector<std::string> fields = split_csv_line(record);
        if (fields.size() < 2) {
            ++backup.ignored_lines;
            continue;
        }
        if (fields[0].size() > kMaxSettingBytes) {
            ++backup.refused_keys;
            continue;
        }
        if (bound_stored_text(fields[1])) {
            backup.cut_keys.push_back(fields[0]);
        }
        backup.pairs.push_back(SettingsPair{std::move(fields[0]), std::move(fields[1])});
    }
    if (backup.pairs.empty() && backup.ignored_lines + backup.refused_keys > 0) {
        return no_readable_line("les réglages actuels sont conservés");
    }
    return backup;
}

Status import_settings_csv(const std::string& file_name) {
    auto backup = read_settings_csv(file_name);
    if (!backup) {
        return make_error(backup.error());
    }
    // One transaction: every pair of the file is stored, or none.
    return upsert_settings(backup.value().pairs);
}

} // namespace talvane
