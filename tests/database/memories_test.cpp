/*
 * Tests the memories database: schema creation, WAL mode and the seeding of default memories. It
 * also covers migration of an older five-column table and the exact-name column check. Row
 * decoding by SQLite type and range, single-row add, update and delete, and refusal of frequencies
 * beyond the SQL integer range are tested too. Further tests cover waiting for another
 * connection's lock, refusing a symbolic link in the database's place, and failing cleanly when
 * the file cannot be opened. Raw rows come back as "type:value" strings, so the expectations check
 * storage classes as well as values.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "database/csv_backup.hpp"
#include "database/eibi.hpp"
#include "database/memories.hpp"
#include "database/rows.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "raw_db.hpp"

namespace talvane {
namespace {

using test::DatabaseTest;
using test::raw_count;
using test::raw_exec;
using test::raw_rows;

// Defaults are compared field by field. The remaining fields, data mode and filter, are checked
// against the same constants, off and 1, for every default.
struct Expected {
    const char* category;
    const char* name;
    std::uint64_t frequency;
    Mode mode;
    std::uint8_t preamp;
};

// The seeded memories in insertion order.
const std::vector<Expected> kDefaults = {
    {"🔴 URGENCE & SÉCURITÉ HF", "Détresse Marine (Fréq d'appel mondiale)", 2182000, Mode::Usb, 1},
    {"🔴 URGENCE & SÉCURITÉ HF", "ASN / GMDSS d'urgence mondiale", 8414500, Mode::Usb, 1},
    {"🔴 URGENCE & SÉCURITÉ HF", "Secours Inter-Marine National", 4125000, Mode::Usb, 1},
    {"⏰ SIGNAUX HORAIRES", "WWV Colorado USA (Standard)", 10000000, Mode::Am, 0},
    {"⏰ SIGNAUX HORAIRES", "WWV Colorado USA (Alternatif)", 5000000, Mode::Am, 0},
    {"⏰ SIGNAUX HORAIRES", "WWV Colorado USA (DX)", 15000000, Mode::Am, 0},
    {"⏰ SIGNAUX HORAIRES", "CHU Canada (Heure Française HF)", 7850000, Mode::Am, 0},
    {"⏰ SIGNAUX HORAIRES", "CHU Canada (Standard)", 3330000, Mode::Am, 0},
    {"⏰ SIGNAUX HORAIRES", "RWM Moscou Russie", 4996000, Mode::Am, 0},
    {"⏰ SIGNAUX HORAIRES", "RWM Moscou Russie (DX)", 14996000, Mode::Am, 0},
    {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", "Shannon Volmet Irlande (Météo Atlantique)",
     5505000, Mode::Usb, 0},
    {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", "Shannon Volmet (DX)", 8957000, Mode::Usb, 0},
    {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", "RAF Militaire Volmet Royaume-Uni", 5450000,
     Mode::Usb, 0},
    {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", "Gander Volmet Canada", 6604000, Mode::Usb, 0},
    {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", "Aviation Civile Vol transatlantique", 3476000,
     Mode::Usb, 0},
    {"📻 RADIODIFFUSION (SWL)", "Channel 292 Allemagne (Musique/DX)", 6070000, Mode::Am, 0},
    {"📻 RADIODIFFUSION (SWL)", "Radio Caroline UK (Bateau Pirate)", 3985000, Mode::Am, 0},
    {"📻 RADIODIFFUSION (SWL)", "Radio Taiwan International (FR)", 11995000, Mode::Am, 0},
    {"📻 RADIODIFFUSION (SWL)", "Radio Chine Internationale (Europe)", 13645000, Mode::Am, 0},
    {"📻 RADIODIFFUSION (SWL)", "RFI Afrique (Ondes courtes)", 15300000, Mode::Am, 0},
    {"📻 RADIODIFFUSION (SWL)", "Radio Slovaquie Internationale", 6005000, Mode::Am, 0},
    {"📻 RADIODIFFUSION (SWL)", "The Mighty KBC (Musique rétro/Ondes courtes)", 5960000, Mode::Am,
     0},
    {"📻 RADIODIFFUSION (SWL)", "Voice of America (Grandes ondes/SW)", 9900000, Mode::Am, 0},
};

// `raw_rows` prefixes each value with its storage class; "text:" is five characters, so
// `substr(5)` leaves the bare column name. The table name is spliced into the SQL as is, and it is
// only given fixed names here.
std::vector<std::string> column_names(const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : raw_rows("SELECT name FROM pragma_table_info('" + table + "')")) {
        names.push_back(row[0].substr(5)); // drop "text:"
    }
    return names;
}

// A fresh file must hold exactly the three tables and the frequency index. Names starting with
// sqlite_ are SQLite's own objects and are filtered out.
TEST_F(DatabaseTest, FreshFileGetsSchemaWalAndTheDefaultMemoriesInCategoryOrder) {
    const std::vector<Memory> list = init_db();

    const auto objects = raw_rows("SELECT type, name FROM sqlite_master WHERE name NOT LIKE "
                                  "'sqlite_%' ORDER BY name");
    const std::vector<std::vector<std::string>> expected_objects = {
        {"text:table", "text:eibi"},
        {"text:index", "text:idx_eibi_freq"},
        {"text:table", "text:memories"},
        {"text:table", "text:settings"},
    };
    EXPECT_EQ(objects, expected_objects);
    EXPECT_EQ(raw_rows("PRAGMA journal_mode")[0][0], "text:wal");
    EXPECT_EQ(column_names("memories"),
              (std::vector<std::string>{"id", "category", "name", "frequency", "mode", "is_data",
                                        "filter", "preamp"}));

    // Stored in the given order, with data mode off and FIL1.
    const auto stored = raw_rows(
        "SELECT id, category, name, frequency, mode, is_data, filter, preamp FROM memories "
        "ORDER BY id");
    // Ids follow the seeding order, so default number i gets id i + 1.
    ASSERT_EQ(stored.size(), kDefaults.size());
    for (std::size_t i = 0; i < kDefaults.size(); ++i) {
        const Expected& e = kDefaults[i];
        const std::vector<std::string> row = {"integer:" + std::to_string(i + 1),
                                              std::string("text:") + e.category,
                                              std::string("text:") + e.name,
                                              "integer:" + std::to_string(e.frequency),
                                              std::string("text:") + std::string(mode_text(e.mode)),
                                              "integer:0",
                                              "integer:1",
                                              "integer:" + std::to_string(e.preamp)};
        EXPECT_EQ(stored[i], row) << "default #" << i + 1;
    }

    // Answered by category bytes, then frequency: ⏰ (E2 8F) < ✈ (E2 9C) < 📻 < 🔴.
    ASSERT_EQ(list.size(), 23u);
    const std::vector<std::pair<std::string, std::uint64_t>> groups = {
        {"⏰ SIGNAUX HORAIRES", 7},
        {"\xE2\x9C\x88\xEF\xB8\x8F AVIATION & VOLMET", 5},
        {"📻 RADIODIFFUSION (SWL)", 8},
        {"🔴 URGENCE & SÉCURITÉ HF", 3}};
    std::size_t at = 0;
    for (const auto& [category, count] : groups) {
        for (std::size_t k = 0; k < count; ++k, ++at) {
            EXPECT_EQ(list[at].category, category) << at;
            if (k > 0) {
                EXPECT_LT(list[at - 1].frequency, list[at].frequency) << at;
            }
        }
    }
    // The smallest frequency in the first group is CHU at 3330000 Hz. The largest in the last
    // group is the GMDSS entry at 8414500 Hz.
    EXPECT_EQ(list.front().frequency, 3330000u);
    EXPECT_EQ(list.front().name, "CHU Canada (Standard)");
    EXPECT_EQ(list.back().name, "ASN / GMDSS d'urgence mondiale");
    // Each returned memory is matched by name to its default, and its id must equal that default's
    // seeding position plus one.
    for (const Memory& m : list) {
        const auto it = std::find_if(kDefaults.begin(), kDefaults.end(),
                                     [&](const Expected& e) { return e.name == m.name; });
        ASSERT_NE(it, kDefaults.end()) << m.name;
        EXPECT_EQ(m.id, static_cast<std::int32_t>(it - kDefaults.begin()) + 1) << m.name;
        EXPECT_EQ(m.frequency, it->frequency);
        EXPECT_EQ(m.mode, it->mode);
        EXPECT_EQ(m.preamp, it->preamp);
        EXPECT_FALSE(m.is_data);
        EXPECT_EQ(m.filter, 1);
    }
}

// The old table lacks is_data, filter and preamp. It gains them with 0, 1 and 0 on existing rows,
// and it is not seeded because it already has rows.
TEST_F(DatabaseTest, FiveColumnTableIsMigratedAndNotSeeded) {
    raw_exec("CREATE TABLE memories (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT "
             "NULL, name TEXT NOT NULL, frequency INTEGER NOT NULL, mode TEXT NOT NULL);"
             "INSERT INTO memories (category, name, frequency, mode) VALUES "
             "('Old', 'Second', 7200000, 'LSB'), ('Old', 'First', 3600000, 'CW');");

    const std::vector<Memory> list = init_db();

    EXPECT_EQ(column_names("memories"),
              (std::vector<std::string>{"id", "category", "name", "frequency", "mode", "is_data",
                                        "filter", "preamp"}));
    // Sorted by category, then frequency: "First" at 3600000 Hz comes before "Second" at 7200000
    // Hz, even though "First" has the higher id.
    const std::vector<Memory> expected = {
        {2, "Old", "First", 3600000, Mode::Cw, false, 1, 0},
        {1, "Old", "Second", 7200000, Mode::Lsb, false, 1, 0},
    };
    EXPECT_EQ(list, expected);
    EXPECT_EQ(raw_count("memories"), 2);
    EXPECT_EQ(raw_rows("SELECT is_data, filter, preamp FROM memories WHERE id = 1")[0],
              (std::vector<std::string>{"integer:0", "integer:1", "integer:0"}));
    EXPECT_EQ(raw_count("settings"), 0); // the other tables exist too
    EXPECT_EQ(raw_count("eibi"), 0);
}

// Checks the columns of the only table created here: matching is case-sensitive, and a prefix such
// as "filte" does not count.
TEST_F(DatabaseTest, ColumnExistsMatchesNamesExactly) {
    raw_exec("CREATE TABLE memories (id INTEGER PRIMARY KEY, category TEXT, filter INTEGER);");
    auto db = open_db();
    ASSERT_TRUE(db) << db.error();
    EXPECT_TRUE(column_exists(db.value(), "filter"));
    EXPECT_TRUE(column_exists(db.value(), "category"));
    EXPECT_FALSE(column_exists(db.value(), "Filter"));
    EXPECT_FALSE(column_exists(db.value(), "filte"));
    EXPECT_FALSE(column_exists(db.value(), "preamp"));
}

// A second init on a seeded database returns the same list and adds no rows.
TEST_F(DatabaseTest, SecondInitChangesNothingAndEmptiedTableIsSeededAgain) {
    const std::vector<Memory> first = init_db();
    EXPECT_EQ(init_db(), first);
    EXPECT_EQ(raw_count("memories"), 23);

    for (const Memory& m : first) {
        ASSERT_TRUE(delete_memory(m.id));
    }
    EXPECT_TRUE(load_memories().empty());
    // With the table emptied, init seeds again. The AUTOINCREMENT key hands out fresh ids above
    // 23, while the order by category and frequency matches the first list.
    const std::vector<Memory> again = init_db();
    ASSERT_EQ(again.size(), 23u);
    for (std::size_t i = 0; i < again.size(); ++i) {
        EXPECT_GT(again[i].id, 23) << "ids are never reused";
        EXPECT_EQ(again[i].name, first[i].name);
    }
}

TEST_F(DatabaseTest, RowsAreReadByTheirTypesAndRanges) {
    init_db();
    raw_exec("DELETE FROM memories");
    struct Case {
        const char* values; // id, category, name, frequency, mode, is_data, filter, preamp
        std::optional<Memory> expected;
    };
    // The cases show which values drop a row and which fall back to defaults. A blob in mode,
    // category or name drops the row, as does a negative, text or real frequency or an id beyond
    // 32 bits. An unknown mode text reads as AM, and only an is_data of 1 reads as true. A filter
    // out of range or not an integer reads as 1, and a preamp out of range reads as 0. Integer
    // affinity turns '1' into 1, and text affinity turns 42 into "42".
    const Case cases[] = {
        {"1, 'c', 'n', 7100000, 'USB', 1, 2, 2",
         Memory{1, "c", "n", 7100000, Mode::Usb, true, 2, 2}},
        {"2, 'c', 'n', 1, 'usb', 0, 1, 0", Memory{2, "c", "n", 1, Mode::Am, false, 1, 0}},
        {"3, 'c', 'n', 2, 'SSB', 0, 1, 0", Memory{3, "c", "n", 2, Mode::Am, false, 1, 0}},
        {"4, 'c', 'n', 3, X'555342', 0, 1, 0", std::nullopt}, // mode is a blob
        {"5, 'c', 'n', -1, 'AM', 0, 1, 0", std::nullopt},     // negative frequency
        {"6, 'c', 'n', 'abc', 'AM', 0, 1, 0", std::nullopt},  // frequency text
        {"7, 'c', 'n', 7.5, 'AM', 0, 1, 0", std::nullopt},    // frequency real
        {"8, X'63', 'n', 4, 'AM', 0, 1, 0", std::nullopt},    // category blob
        {"9, 'c', X'6E', 5, 'AM', 0, 1, 0", std::nullopt},    // name blob
        {"10, 'c', 'n', 6, 'FM', 2, 300, -1", Memory{10, "c", "n", 6, Mode::Fm, false, 1, 0}},
        {"11, 'c', 'n', 7, 'CW', NULL, 'x', 'y'", Memory{11, "c", "n", 7, Mode::Cw, false, 1, 0}},
        {"12, 'c', 'n', 8, 'LSB', 4294967297, 0, 255",
         Memory{12, "c", "n", 8, Mode::Lsb, false, 0, 255}},
        {"13, 'c', 'n', 9, 'AM', '1', 7, 256", Memory{13, "c", "n", 9, Mode::Am, true, 7, 0}},
        {"14, 'c', 'n', 10, 'AM', 'yes', NULL, NULL",
         Memory{14, "c", "n", 10, Mode::Am, false, 1, 0}},
        {"-15, 'c', 'n', 11, 'AM', 0, 1, 0", Memory{-15, "c", "n", 11, Mode::Am, false, 1, 0}},
        {"3000000000, 'c', 'n', 12, 'AM', 0, 1, 0", std::nullopt}, // id beyond 32 bits
        {"16, 'c', 42, 9223372036854775807, 5, 1.5, 3, 1", // integers stored as text columns
         Memory{16, "c", "42", 9223372036854775807ull, Mode::Am, false, 3, 1}},
        // Texts stored beyond the bound (5,000 bytes each) are read cut.
        {"17, replace(hex(zeroblob(2500)), '0', 'c'), replace(hex(zeroblob(2500)), '0', 'n'), 13, "
         "'AM', 0, 1, 0",
         Memory{17, std::string(4096, 'c'), std::string(4096, 'n'), 13, Mode::Am, false, 1, 0}},
    };
    std::vector<Memory> expected;
    for (const Case& c : cases) {
        raw_exec(std::string("INSERT INTO memories (id, category, name, frequency, mode, is_data, "
                             "filter, preamp) VALUES (") +
                 c.values + ")");
        if (c.expected) {
            expected.push_back(*c.expected);
        }
    }
    // Mirrors `load_memories`' order; category "c" sorts before the long run of c's, so row 17
    // comes last.
    std::sort(expected.begin(), expected.end(), [](const Memory& a, const Memory& b) {
        return std::tie(a.category, a.frequency) < std::tie(b.category, b.frequency);
    });
    EXPECT_EQ(load_memories(), expected);
}

TEST_F(DatabaseTest, AddUpdateDeleteWriteSingleRows) {
    init_db();
    raw_exec("DELETE FROM memories");

    // The insert writes all seven fields with their storage classes, and the mode is stored as its
    // text.
    ASSERT_TRUE(add_memory("Cat", "Nom", 14074000, Mode::Usb, true, 3, 2));
    EXPECT_EQ(raw_rows("SELECT category, name, frequency, mode, is_data, filter, preamp FROM "
                       "memories")[0],
              (std::vector<std::string>{"text:Cat", "text:Nom", "integer:14074000", "text:USB",
                                        "integer:1", "integer:3", "integer:2"}));
    const std::int32_t id = load_memories().at(0).id;

    ASSERT_TRUE(update_memory(id, "Autre", "Changé", 7074000, Mode::Lsb, false, 1, 0));
    EXPECT_EQ(load_memories(),
              (std::vector<Memory>{{id, "Autre", "Changé", 7074000, Mode::Lsb, false, 1, 0}}));

    // An id that matches nothing is no error and changes nothing.
    EXPECT_TRUE(update_memory(id + 100, "X", "Y", 1, Mode::Am, true, 2, 2));
    EXPECT_TRUE(delete_memory(id + 100));
    EXPECT_EQ(load_memories().size(), 1u);

    ASSERT_TRUE(delete_memory(id));
    EXPECT_TRUE(load_memories().empty());
}

TEST_F(DatabaseTest, FrequenciesBeyondTheSqlIntegerRangeAreRefused) {
    init_db();
    raw_exec("DELETE FROM memories");
    constexpr std::uint64_t i64_max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::uint64_t frequency;
        bool stored;
    };
    // kI64Max fits and is stored. One more, and the unsigned maximum, are refused with a non-empty
    // message, and the row count stays the same.
    for (const Case c : {Case{i64_max, true}, Case{i64_max + 1, false},
                         Case{std::numeric_limits<std::uint64_t>::max(), false}}) {
        const long long before = raw_count("memories");
        const Status added = add_memory("c", "n", c.frequency, Mode::Am, false, 1, 0);
        EXPECT_EQ(added.ok(), c.stored) << c.frequency;
        if (!added) {
            EXPECT_FALSE(added.error().empty());
        }
        EXPECT_EQ(raw_count("memories"), before + (c.stored ? 1 : 0)) << c.frequency;
    }
    // An update to such a frequency leaves the row as it was.
    const Memory stored = load_memories().at(0);
    // A refused update leaves the stored row exactly as it was.
    EXPECT_FALSE(update_memory(stored.id, "c", "n", i64_max + 1, Mode::Am, false, 1, 0));
    EXPECT_EQ(load_memories().at(0), stored);
}

// Another connection (the download thread, another tool) holds the write lock for a while:
// a write waits for it instead of failing at once.
TEST_F(DatabaseTest, WritesWaitForAnotherConnectionsLock) {
    init_db();
    std::promise<void> locked;
    // The helper thread takes the write lock with BEGIN IMMEDIATE and holds it for 400 ms. The
    // promise makes the timing start only after the lock is held.
    std::thread holder([&] {
        sqlite3* db = nullptr;
        sqlite3_open("memories.db", &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    locked.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    const Status added = add_memory("c", "after the lock", 1, Mode::Am, false, 1, 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.join();
    EXPECT_TRUE(added) << added.error();
    // The write must wait for most of the lock's 400 ms, with 300 ms as the margin, then succeed:
    // 23 defaults plus one row gives 24.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(raw_count("memories"), 24);
}

// memories.db as a link, even to a file that would take a database (an empty one): the
// program's own database is not opened through it, and what it points at stays as it was.
TEST_F(DatabaseTest, ALinkInTheDatabasesPlaceIsNotFollowed) {
    // The link target is an empty file, which SQLite could otherwise take as a new database.
    test::write_file("elsewhere", "");
    std::filesystem::create_symlink("elsewhere", "memories.db");
    // Init returns nothing and the settings write fails. The target keeps size 0 and the link
    // stays a link, so nothing went through it.
    EXPECT_TRUE(init_db().empty());
    EXPECT_FALSE(upsert_settings({{"k", "v"}}));
    EXPECT_EQ(std::filesystem::file_size("elsewhere"), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink("memories.db"));
}

// memories.db as a directory: SQLite cannot open it.
TEST_F(DatabaseTest, UnopenableFileGivesEmptyLoadsAndTheDatabaseMessage) {
    // A directory in the database's place makes every open fail.
    std::filesystem::create_directory("memories.db");

    EXPECT_FALSE(open_db());
    EXPECT_TRUE(init_db().empty());
    EXPECT_TRUE(load_memories().empty());
    EXPECT_TRUE(load_settings().empty());
    EXPECT_TRUE(search_eibi("", 7100000).empty());
    EXPECT_TRUE(load_eibi_near(7100000).empty());

    // Every write and export fails with the message SQLite gives for an unopenable file.
    const Status writes[] = {
        add_memory("c", "n", 1, Mode::Am, false, 1, 0),
        update_memory(1, "c", "n", 1, Mode::Am, false, 1, 0),
        delete_memory(1),
        upsert_settings({{"k", "v"}}),
        // An export with no rows to read is no backup: no file is written.
        export_eibi_csv("eibi.csv"),
        export_memories_csv("memories.csv"),
        export_settings_csv("settings.csv"),
    };
    for (const Status& s : writes) {
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "unable to open database file");
    }
    for (const char* file : {"eibi.csv", "memories.csv", "settings.csv"}) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
}

} // namespace
} // namespace talvane
