/*
 * Keeps memory channels in table `memories`: init_db creates the tables, adds the columns older
 * files lack, seeds defaults into an empty table and reads the list back. Rows are read through
 * read_memory_row, which drops unreadable ones and gives the newer columns fallback values; add
 * and update share write_memory, whose bind_memory_values fills ?1 to ?7 in the column order of
 * both statement texts.
 */
#include "database/memories.hpp"

#include <array>
#include <limits>

#include "database/rows.hpp"
#include "database/sqlite.hpp"
#include "database/text_bound.hpp"

namespace talvane {

namespace {

// Run in this order at each init_db with each result ignored, so one failing statement does not
// stop the next; IF NOT EXISTS leaves existing tables and their rows as they are.
constexpr std::array<const char*, 4> kSchema = {
    "CREATE TABLE IF NOT EXISTS memories (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT "
    "NOT NULL, name TEXT NOT NULL, frequency INTEGER NOT NULL, mode TEXT NOT NULL);",
    "CREATE TABLE IF NOT EXISTS eibi (id INTEGER PRIMARY KEY AUTOINCREMENT, frequency INTEGER "
    "NOT NULL, station TEXT NOT NULL, time TEXT NOT NULL, language TEXT NOT NULL, target TEXT "
    "NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_eibi_freq ON eibi(frequency);",
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
};

// Columns that older files lack, in the order they were introduced.
struct AddedColumn {
    const char* name;
    const char* statement;
};
// Each ALTER runs only when column_exists does not find its name, so a file gains the column once;
// the defaults give old rows the values read_memory_row falls back to: data off, filter 1, preamp
// 0.
constexpr std::array<AddedColumn, 3> kAddedColumns = {{
    {"is_data", "ALTER TABLE memories ADD COLUMN is_data INTEGER DEFAULT 0;"},
    {"filter", "ALTER TABLE memories ADD COLUMN filter INTEGER DEFAULT 1;"},
    {"preamp", "ALTER TABLE memories ADD COLUMN preamp INTEGER DEFAULT 0;"},
}};

// Parameters ?1 to ?7 match the binding order of bind_memory_values; the update's ?8 is the row
// id, bound by write_memory.
constexpr const char* kInsertMemory =
    "INSERT INTO memories (category, name, frequency, mode, is_data, filter, preamp) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kUpdateMemory =
    "UPDATE memories SET category = ?1, name = ?2, frequency = ?3, mode = ?4, is_data = ?5, "
    "filter = ?6, preamp = ?7 WHERE id = ?8";
// The column order is the index order read_memory_row reads, 0 for id to 7 for preamp.
constexpr const char* kSelectMemories =
    "SELECT id, category, name, frequency, mode, is_data, filter, preamp FROM memories ORDER BY "
    "category ASC, frequency ASC";

// A seed row; it has no data flag or filter because init_db binds false and 1 for every one.
struct DefaultMemory {
    const char* category;
    const char* name;
    std::uint64_t frequency;
    Mode mode;
    std::uint8_t preamp;
};

constexpr const char* kUrgence = "🔴 URGENCE & SÉCURITÉ HF";
constexpr const char* kHoraires = "⏰ SIGNAUX HORAIRES";
constexpr const char* kAviation = "\u2708\uFE0F AVIATION & VOLMET";
constexpr const char* kSwl = "📻 RADIODIFFUSION (SWL)";

// Seeded into an empty table, in this order; all with data mode off and FIL1.
constexpr std::array<DefaultMemory, 23> kDefaultMemories = {{
    {kUrgence, "Détresse Marine (Fréq d'appel mondiale)", 2182000, Mode::Usb, 1},
    {kUrgence, "ASN / GMDSS d'urgence mondiale", 8414500, Mode::Usb, 1},
    {kUrgence, "Secours Inter-Marine National", 4125000, Mode::Usb, 1},
    {kHoraires, "WWV Colorado USA (Standard)", 10000000, Mode::Am, 0},
    {kHoraires, "WWV Colorado USA (Alternatif)", 5000000, Mode::Am, 0},
    {kHoraires, "WWV Colorado USA (DX)", 15000000, Mode::Am, 0},
    {kHoraires, "CHU Canada (Heure Française HF)", 7850000, Mode::Am, 0},
    {kHoraires, "CHU Canada (Standard)", 3330000, Mode::Am, 0},
    {kHoraires, "RWM Moscou Russie", 4996000, Mode::Am, 0},
    {kHoraires, "RWM Moscou Russie (DX)", 14996000, Mode::Am, 0},
    {kAviation, "Shannon Volmet Irlande (Météo Atlantique)", 5505000, Mode::Usb, 0},
    {kAviation, "Shannon Volmet (DX)", 8957000, Mode::Usb, 0},
    {kAviation, "RAF Militaire Volmet Royaume-Uni", 5450000, Mode::Usb, 0},
    {kAviation, "Gander Volmet Canada", 6604000, Mode::Usb, 0},
    {kAviation, "Aviation Civile Vol transatlantique", 3476000, Mode::Usb, 0},
    {kSwl, "Channel 292 Allemagne (Musique/DX)", 6070000, Mode::Am, 0},
    {kSwl, "Radio Caroline UK (Bateau Pirate)", 3985000, Mode::Am, 0},
    {kSwl, "Radio Taiwan International (FR)", 11995000, Mode::Am, 0},
    {kSwl, "Radio Chine Internationale (Europe)", 13645000, Mode::Am, 0},
    {kSwl, "RFI Afrique (Ondes courtes)", 15300000, Mode::Am, 0},
    {kSwl, "Radio Slovaquie Internationale", 6005000, Mode::Am, 0},
    {kSwl, "The Mighty KBC (Musique rétro/Ondes courtes)", 5960000, Mode::Am, 0},
    {kSwl, "Voice of America (Grandes ondes/SW)", 9900000, Mode::Am, 0},
}};

// Binds in parameter order and stops at the first failure, returning it, so later parameters stay
// unbound. The mode is stored as its text and the byte values widen to 64-bit integers.
Status bind_memory_values(sql::Statement& stmt, const std::string& category,
                          const std::string& name, std::uint64_t frequency, Mode mode, bool is_data,
                          std::uint8_t filter, std::uint8_t preamp) {
    Status s = stmt.bind_text(1, category);
    if (s) {
        s = stmt.bind_text(2, name);
    }
    if (s) {
        s = stmt.bind_uint64(3, frequency);
    }
    if (s) {
        s = stmt.bind_text(4, mode_text(mode));
    }
    if (s) {
        s = stmt.bind_int64(5, is_data ? 1 : 0);
    }
    if (s) {
        s = stmt.bind_int64(6, filter);
    }
    if (s) {
        s = stmt.bind_int64(7, preamp);
    }
    return s;
}

// With an id the statement is the update and the id goes to ?8; without one the insert uses only
// ?1 to ?7. A failure to open or bind is returned before anything runs.
Status write_memory(const char* sql, std::optional<std::int32_t> id, const std::string& category,
                    const std::string& name, std::uint64_t frequency, Mode mode, bool is_data,
                    std::uint8_t filter, std::uint8_t preamp) {
    auto open = open_db_statement(sql);
    if (!open) {
        return make_error(open.error());
    }
    sql::Statement& stmt = open.value().statement;
    Status bound =
        bind_memory_values(stmt, category, name, frequency, mode, is_data, filter, preamp);
    if (bound && id) {
        bound = stmt.bind_int64(8, *id);
    }
    if (!bound) {
        return bound;
    }
    return stmt.execute();
}

// An integer column read into an unsigned byte, or nothing outside 0-255.
std::optional<std::uint8_t> column_byte(const sql::Statement& row, int column) {
    // Example: a stored filter of 300 gives nothing, and read_memory_row then uses 1.
    auto value = row.column_int64(column);
    if (!value || *value < 0 || *value > 255) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(*value);
}

} // namespace

bool column_exists(sql::Connection& db, std::string_view column) {
    auto stmt = db.prepare("PRAGMA table_info(memories)");
    if (!stmt) {
        return false;
    }
    while (stmt.value().step() == sql::Step::Row) {
        // Second column of table_info: the column's name.
        auto name = stmt.value().column_text(1);
        if (name && *name == column) {
            return true;
        }
    }
    return false;
}

// Drops the row when the id does not fit the 32-bit field, a text is missing or the frequency is
// negative; the rest falls back: an unknown mode text becomes AM, and a data flag other than
// exactly 1 (2, NULL) is off.
std::optional<Memory> read_memory_row(const sql::Statement& row) {
    auto id = row.column_int64(0);
    if (!id || *id < std::numeric_limits<std::int32_t>::min() ||
        *id > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    auto category = row.column_text(1);
    auto name = row.column_text(2);
    auto frequency = row.column_int64(3);
    auto mode = row.column_text(4);
    if (!category || !name || !frequency || *frequency < 0 || !mode) {
        return std::nullopt;
    }
    Memory memory;
    memory.id = static_cast<std::int32_t>(*id);
    // A text stored beyond the bound (by an earlier version, another tool) is cut when read.
    memory.category = std::move(*category);
    memory.name = std::move(*name);
    bound_stored_text(memory.category);
    bound_stored_text(memory.name);
    memory.frequency = static_cast<std::uint64_t>(*frequency);
    memory.mode = mode_from_text(*mode).value_or(Mode::Am);
    auto is_data = row.column_int64(5);
    memory.is_data = is_data && *is_data == 1;
    memory.filter = column_byte(row, 6).value_or(1);
    memory.preamp = column_byte(row, 7).value_or(0);
    return memory;
}

// Failures are silent: a file that does not open or a count that does not prepare returns an empty
// list at once, and the schema, column and seed statements ignore their results.
std::vector<Memory> init_db() {
    auto db = open_db();
    if (!db) {
        return {};
    }
    sql::Connection& conn = db.value();
    for (const char* statement : kSchema) {
        (void)conn.exec(statement);
    }
    for (const AddedColumn& column : kAddedColumns) {
        if (!column_exists(conn, column.name)) {
            (void)conn.exec(column.statement);
        }
    }
    auto count = conn.prepare("SELECT COUNT(*) FROM memories");
    if (!count) {
        return {};
    }
    // A count that cannot be read counts as an empty table.
    std::int64_t rows = 0;
    if (count.value().step() == sql::Step::Row) {
        rows = count.value().column_int64(0).value_or(0);
    }
    // Done with the count: end its read before the writes.
    count.value().reset();
    // Seeds only when the table reads as empty, so after every memory is deleted the next init_db
    // call puts the 23 defaults back.
    if (rows == 0) {
        auto insert = conn.prepare(kInsertMemory);
        if (insert) {
            // Each default is bound and executed on its own, outside a transaction; a row whose
            // binding fails is skipped and the others still go in.
            for (const DefaultMemory& m : kDefaultMemories) {
                if (bind_memory_values(insert.value(), m.category, m.name, m.frequency, m.mode,
                                       false, 1, m.preamp)) {
                    (void)insert.value().execute();
                }
            }
        }
    }
    // Reads the list back through the ordinary query, so the answer shows the seeded rows in
    // category and frequency order.
    return load_memories();
}

namespace {

// Appends every readable row to `memories`; a failure partway leaves the rows read before it.
Status read_memories_into(std::vector<Memory>& memories) {
    auto open = open_db_statement(kSelectMemories);
    if (!open) {
        return make_error(open.error());
    }
    // Rows that read_memory_row rejects are skipped without error; only a failure of the walk
    // itself gives an error.
    return open.value().statement.for_each_row([&](const sql::Statement& row) {
        if (auto memory = read_memory_row(row)) {
            memories.push_back(std::move(*memory));
        }
    });
}

} // namespace

// The error of read_memories_into is dropped; the caller gets whatever rows were read.
std::vector<Memory> load_memories() {
    std::vector<Memory> memories;
    (void)read_memories_into(memories);
    return memories;
}

// Any error replaces the whole list, even when some rows were read before it.
Result<std::vector<Memory>> load_memories_or_error() {
    std::vector<Memory> memories;
    if (Status read = read_memories_into(memories); !read) {
        return make_error(read.error());
    }
    return memories;
}

Status add_memory(const std::string& category, const std::string& name, std::uint64_t frequency,
                  Mode mode, bool is_data, std::uint8_t filter, std::uint8_t preamp) {
    return write_memory(kInsertMemory, std::nullopt, category, name, frequency, mode, is_data,
                        filter, preamp);
}

Status update_memory(std::int32_t id, const std::string& category, const std::string& name,
                     std::uint64_t frequency, Mode mode, bool is_data, std::uint8_t filter,
                     std::uint8_t preamp) {
    return write_memory(kUpdateMemory, id, category, name, frequency, mode, is_data, filter,
                        preamp);
}

Status delete_memory(std::int32_t id) {
    auto open = open_db_statement("DELETE FROM memories WHERE id = ?1");
    if (!open) {
        return make_error(open.error());
    }
    sql::Statement& stmt = open.value().statement;
    if (Status bound = stmt.bind_int64(1, id); !bound) {
        return bound;
    }
    return stmt.execute();
}

} // namespace talvane
