// Schema probing and the rules that turn one result row into a record.
#pragma once

#include <optional>
#include <string_view>

#include "database/eibi.hpp"
#include "database/memories.hpp"
#include "database/sqlite.hpp"

namespace talvane {

// True when table `memories` has a column of exactly this name (case-sensitive).
bool column_exists(sql::Connection& db, std::string_view column);

// A row of "SELECT id, category, name, frequency, mode, is_data, filter, preamp"; nothing when
// the id, texts, frequency or mode do not read. Data flag, filter and preamp fall back instead.
std::optional<Memory> read_memory_row(const sql::Statement& row);

// A row of "SELECT frequency, station, time, language, target"; nothing unless the frequency
// is an integer of 0 or more and the four others are texts. The two apply the same rule: the
// first serves the nearby list, the second the search list.
std::optional<EibiRow> read_eibi_row(const sql::Statement& row);
std::optional<EibiRow> read_eibi_search_row(const sql::Statement& row);

} // namespace talvane
