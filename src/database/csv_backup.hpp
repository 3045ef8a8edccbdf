// The three ';'-separated CSV backups of memories.db: memories, settings and the EiBi table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "database/settings.hpp"
#include "platform/result.hpp"

namespace talvane {

// Fields of one record (no line end); quotes toggle quoting anywhere, "" inside quotes is one
// quote, a ';' outside quotes separates fields. Never fails; at least one field.
std::vector<std::string> split_csv_line(std::string_view line);

// Wraps the text in quotes (doubling its quotes) when it holds ';', '"', LF or CR.
std::string escape_csv_field(std::string_view text);

// Cuts a file's text into records, one per line (a carriage return before the line feed is
// dropped), except where a line leaves a field open that a quote opened at its start: the
// lines are then one record when they read as the export writes one, `record_fields` fields
// each bare or wholly quoted, so that a quoted line break stays in its field. Otherwise the
// quote was a stray one and costs its own line alone; no well-formed line is joined to it.
std::vector<std::string> split_csv_records(std::string_view text, std::size_t record_fields);

// Exports write the whole file beside the target and rename it over it; when the rows cannot
// be read, or the file cannot be written whole, the error is answered and an existing file is
// left as it was.
Status export_memories_csv(const std::string& file_name);
Status export_settings_csv(const std::string& file_name);
Status export_eibi_csv(const std::string& file_name);

// Imports store every usable line of the file in one transaction or nothing: the first
// statement that fails rolls it back and its error is answered. The memories and EiBi imports
// replace their whole table; the settings import adds or replaces the file's keys.
Status import_memories_csv(const std::string& file_name);
Status import_settings_csv(const std::string& file_name);
Status import_eibi_csv(const std::string& file_name);

// The pairs of a settings backup, in file order, bounded as the table's rows are: a value
// beyond kMaxSettingBytes is cut (its key listed in `cut_keys`), a longer key is left out
// (counted in `refused_keys`).
struct SettingsBackup {
    std::vector<SettingsPair> pairs;
    std::vector<std::string> cut_keys;
    std::size_t refused_keys = 0;
};
Result<SettingsBackup> read_settings_csv(const std::string& file_name);

} // namespace talvane
