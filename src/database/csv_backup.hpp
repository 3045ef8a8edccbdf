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
// lines up to the first closing that makes a whole record as the export writes one
// (`record_fields` fields, each bare or wholly quoted) are then one record, so that a quoted
// line break stays in its field; unless one of the lines it would take reads alone as such a
// record. Otherwise the quote was a stray one and costs its own line alone; no well-formed
// line is joined to it. (The price: a quoted value whose inner line reads as a whole record,
// such as a;b in a two-field file, is not joined either.)
std::vector<std::string> split_csv_records(std::string_view text, std::size_t record_fields);

// Exports write the whole file beside the target and rename it over it; when the rows cannot
// be read, or the file cannot be written whole, the error is answered and an existing file is
// left as it was.
Status export_memories_csv(const std::string& file_name);
Status export_settings_csv(const std::string& file_name);
Status export_eibi_csv(const std::string& file_name);

// What an import of memories or EiBi rows did with the file's lines (blank lines are no
// lines): how many it stored, how many it left out (too few fields, a frequency no SQL integer
// holds) and how many texts it cut to kMaxStoredTextBytes.
struct ImportSummary {
    std::size_t stored = 0;
    std::size_t ignored = 0;
    std::size_t cut = 0;
};

// Imports store every usable line of the file in one transaction or nothing: the first
// statement that fails rolls it back and its error is answered. The memories and EiBi imports
// replace their whole table; the settings import adds or replaces the file's keys. A file
// that holds lines of which none reads is refused, and the table is kept; an empty file, or
// one of only its header, empties the table.
Result<ImportSummary> import_memories_csv(const std::string& file_name);
Status import_settings_csv(const std::string& file_name);
Result<ImportSummary> import_eibi_csv(const std::string& file_name);

// What the status line adds to an import's success text: "" when every line was taken whole,
// else " (2 lignes ignorées ; 1 texte tronqué à 4096 octets)".
std::string import_note(const ImportSummary& summary);

// The pairs of a settings backup, in file order, bounded as the table's rows are: a value
// beyond kMaxSettingBytes is cut (its key listed in `cut_keys`), a longer key is left out
// (counted in `refused_keys`), a line of fewer than two fields is left out (counted in
// `ignored_lines`). A file whose lines all are left out is refused.
struct SettingsBackup {
    std::vector<SettingsPair> pairs;
    std::vector<std::string> cut_keys;
    std::size_t refused_keys = 0;
    std::size_t ignored_lines = 0;
};
Result<SettingsBackup> read_settings_csv(const std::string& file_name);

} // namespace talvane
