/*
 * Tests CSV backup of three tables, memories, settings and EiBi: the text layer (split_csv_line,
 * escape_csv_field, split_csv_records), round trips, and how imports and exports answer bad files,
 * database faults, full disks, non-regular files and other users' files. CsvTest calls init_db
 * before each test, and FilledDatabase adds one settings row, one EiBi row and an in.csv with a
 * line shaped for each table. Failures are checked by comparing a snapshot query over all three
 * tables taken before and after, so any deleted or added row shows. outcome_of lets imports, which
 * answer an ImportSummary, sit in the same std::function<Status(...)> tables as exports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <vector>

#include "database/csv_backup.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "platform/text_file.hpp"
#include "raw_db.hpp"
#include "support/child_process.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::raw_count;
using test::raw_exec;
using test::raw_rows;
using test::read_file;
using test::write_file;
using Fields = std::vector<std::string>;
using test::PrintTo;

// An import's outcome alone, to stand in one table with the other operations.
template <Result<ImportSummary> (*Import)(const std::string&)>
Status outcome_of(const std::string& file_name) {
    // Runs the import given as template argument and keeps only success or the error text.
    const Result<ImportSummary> done = Import(file_name);
    // A summary becomes an empty Status; an error string is wrapped through make_error.
    return done ? Status() : Status(make_error(done.error()));
}
// Instantiations that drop the summary, so these two imports fit the std::function tables below.
constexpr auto import_memories = outcome_of<import_memories_csv>;
constexpr auto import_eibi = outcome_of<import_eibi_csv>;

// Semicolons split fields and a quote anywhere toggles the quoted state. Inside quotes a doubled
// quote stands for one quote, and an unclosed quote runs to the end of the line: "" gives one
// empty field and ";;" gives three.
TEST(CsvText, SplitLineCutsAtSemicolonsOutsideQuotesAndTrimsNothing) {
    struct Case {
        const char* line;
        Fields fields;
    };
    const Case cases[] = {
        {"a;b", {"a", "b"}},
        {"a;", {"a", ""}},
        {"", {""}},
        {";;", {"", "", ""}},
        {" a ; b ", {" a ", " b "}}, // nothing is trimmed
        {"\"a;b\";c", {"a;b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"ab\"c;d\"e", {"abc;de"}}, // a quote mid-field toggles quoting too
        {"\"\";x", {"", "x"}},
        {"\"open;to the end", {"open;to the end"}},
        {"\"a\nb\";c", {"a\nb", "c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_csv_line(c.line), c.fields) << c.line;
    }
}

// Only a semicolon, a quote, a CR or an LF makes a field quoted; a comma does not, and inner
// quotes are doubled, so say "hi" becomes "say ""hi""" wrapped in quotes.
TEST(CsvText, EscapeFieldQuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"plain text, with comma", "plain text, with comma"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rlf", "\"cr\rlf\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_csv_field(c.text), c.escaped);
        // Whatever it holds, the written field is one record with one field holding the text.
        const auto records = split_csv_records(escape_csv_field(c.text) + "\r\n", 1);
        ASSERT_EQ(records.size(), 1u) << c.text;
        EXPECT_EQ(split_csv_line(records[0]), Fields{c.text});
    }
}

// The second argument is the field count of each line of the file. Records end at LF outside
// quotes. The CR of a CRLF ending is dropped, while a lone CR stays as content. Empty text gives
// no record, and "\n" gives one empty record.
TEST(CsvText, RecordsEndAtLineFeedsOutsideQuotes) {
    struct Case {
        const char* text;
        std::size_t fields; // on each line of the file
        Fields records;
    };
    const Case cases[] = {
        {"", 1, {}},
        {"h\na\nb", 1, {"h", "a", "b"}}, // the last line needs no line end
        {"h\r\na\r\n", 1, {"h", "a"}},
        {"\n", 1, {""}},
        {"a\n\nb\n", 1, {"a", "", "b"}},
        {"a\rb\n", 1, {"a\rb"}}, // a lone CR is content
        {"h\n\"x\ny\";z\n", 2, {"h", "\"x\ny\";z"}},
        {"\"a\r\nb\"\r\n", 1, {"\"a\r\nb\""}},         // CRLF inside quotes is kept whole
        {"\"a\"\"\nb\"\nc", 1, {"\"a\"\"\nb\"", "c"}}, // "" keeps the quoting on
        {"\"\"\nx", 1, {"\"\"", "x"}},                 // an empty quoted field closes
        // A quote in the middle of a field never joins lines.
        {"h\na\"b\nc\"d\n", 1, {"h", "a\"b", "c\"d"}},
        {"h\nc;Dipole 12\" coax;1\nc;x;2\nc;y\";3",
         3,
         {"h", "c;Dipole 12\" coax;1", "c;x;2", "c;y\";3"}},
        // A quoted field never closed costs its own line.
        {"h\n\"open\nto the end", 1, {"h", "\"open", "to the end"}},
        {"h\n\"q\nr\";1\nc;\"stray;2\r\nd;3\n", 2, {"h", "\"q\nr\";1", "c;\"stray;2", "d;3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_csv_records(c.text, c.fields), c.records) << c.text;
    }
}

// A stray quote wherever it stands costs its own line at most, even when a well-formed quoted
// field follows somewhere later; only what reads as an exported record spans lines.
TEST(CsvText, AStrayQuoteNeverJoinsWellFormedLines) {
    struct Case {
        const char* label;
        const char* text;
        std::size_t fields;
        Fields records;
    };
    const Case cases[] = {
        {"at a field's start, a quoted field later",
         "A;\"Open;7000000;USB\nB;Next;7100000;USB\nA;\"Quoted\";7200000;USB\n",
         4,
         {"A;\"Open;7000000;USB", "B;Next;7100000;USB", "A;\"Quoted\";7200000;USB"}},
        {"at a line's start, a quoted line break later",
         "\"Open;1\nk;v\nq;\"a\nb\"\n",
         2,
         {"\"Open;1", "k;v", "q;\"a\nb\""}},
        {"in a field's middle, a quoted field later",
         "A;Op\"en;1\nB;\"x;y\";2\n",
         3,
         {"A;Op\"en;1", "B;\"x;y\";2"}},
        {"at a field's end, a quoted field later",
         "A;Open\";1\nB;\"x;y\";2\n",
         3,
         {"A;Open\";1", "B;\"x;y\";2"}},
        {"two stray quotes that would pair up",
         "A;\"Open;7000000;USB;0;1;0\nB;Next;7100000\";USB;0;1;0\nC;Last;7200000;USB;0;1;0\n",
         7,
         {"A;\"Open;7000000;USB;0;1;0", "B;Next;7100000\";USB;0;1;0", "C;Last;7200000;USB;0;1;0"}},
        {"two stray quotes at fields' starts", "k;\"a\nj;\"b\nl;c\n", 2, {"k;\"a", "j;\"b", "l;c"}},
        {"a later value that begins with a line break",
         "af_gain;\"200\nrf_gain;77\nsquelch;\"\nx\"\nmic_gain;99\n",
         2,
         {"af_gain;\"200", "rf_gain;77", "squelch;\"\nx\"", "mic_gain;99"}},
        {"the same in a CRLF file",
         "af_gain;\"200\r\nrf_gain;77\r\nsquelch;\"\r\nx\"\r\nmic_gain;99\r\n",
         2,
         {"af_gain;\"200", "rf_gain;77", "squelch;\"\r\nx\"", "mic_gain;99"}},
        {"a quoted line break from the export",
         "c;\"line\none\";\"x\"\"y\";1\nd;e;f;2\n",
         4,
         {"c;\"line\none\";\"x\"\"y\";1", "d;e;f;2"}},
        {"a quoted CRLF from the export in a CRLF file",
         "k;\"a\r\nb\"\r\nj;\"Open\r\nl;m\r\n",
         2,
         {"k;\"a\r\nb\"", "j;\"Open", "l;m"}},
        {"a quoted line break with too few fields",
         "A;\"x\ny\";1\nB;z;2;USB\n",
         4,
         {"A;\"x", "y\";1", "B;z;2;USB"}},
    };
    for (const Case& c : cases) {
        // In the last case, joining "A;\"x" with "y\";1" would give A, x\ny, 1, three fields
        // against the four asked for, so both lines stand alone.
        EXPECT_EQ(split_csv_records(c.text, c.fields), c.records) << c.label;
    }
}

// The database each test starts from comes from init_db in SetUp.
class CsvTest : public test::DatabaseTest {
protected:
    void SetUp() override { init_db(); }

    // Zeroes every id so that lists compare by content alone; an import gives rows new ids.
    static std::vector<Memory> without_ids(std::vector<Memory> list) {
        for (Memory& m : list) {
            m.id = 0;
        }
        return list;
    }
};

// The export writes a header, then one LF-ended line per memory. The mode is written as its
// upper-case name and is_data as 1 or 0, and only fields that need quotes get them.
TEST_F(CsvTest, MemoriesExportWritesTheHeaderThenOneQuotedRecordPerMemory) {
    raw_exec("DELETE FROM memories");
    ASSERT_TRUE(add_memory("a;b", "say \"x\"", 7100000, Mode::Lsb, true, 3, 2));
    ASSERT_TRUE(add_memory("b", "deux\nlignes", 14074000, Mode::Usb, false, 1, 0));
    ASSERT_TRUE(export_memories_csv("memories_backup.csv"));
    EXPECT_EQ(read_file("memories_backup.csv"),
              "category;name;frequency;mode;is_data;filter;preamp\n"
              "\"a;b\";\"say \"\"x\"\"\";7100000;LSB;1;3;2\n"
              "b;\"deux\nlignes\";14074000;USB;0;1;0\n");
}

TEST_F(CsvTest, MemoriesRoundTripKeepsSemicolonsQuotesAndLineBreaks) {
    ASSERT_TRUE(add_memory("Cat;égorie", "Nom \"cité\"", 7000000, Mode::Cw, true, 2, 1));
    ASSERT_TRUE(add_memory("Ligne\nbrisée", "Nom\r\navec CRLF", 7100000, Mode::Fm, false, 3, 2));
    ASSERT_TRUE(add_memory("Vide", "", 7200000, Mode::Lsb, false, 1, 0));
    ASSERT_TRUE(add_memory("\"", ";", 7300000, Mode::Usb, false, 1, 0));
    const std::vector<Memory> before = load_memories();
    // The four added here plus the 23 rows init_db left, none of them deleted by this test.
    ASSERT_EQ(before.size(), 27u);

    ASSERT_TRUE(export_memories_csv("memories_backup.csv"));
    // A single placeholder row replaces the table, so the comparison below shows the import
    // replaced the table rather than merged into it.
    raw_exec("DELETE FROM memories; INSERT INTO memories (category, name, frequency, mode) "
             "VALUES ('replaced', 'by the import', 1, 'AM')");
    ASSERT_TRUE(import_memories_csv("memories_backup.csv"));

    const std::vector<Memory> after = load_memories();
    EXPECT_EQ(without_ids(after), without_ids(before));
    for (const Memory& m : after) {
        // Each imported row must have an id above the last one loaded before the export.
        EXPECT_GT(m.id, before.back().id) << "imported rows get new ids";
    }
}

// The expected rows show the rules. The first line is always taken as the header, lines of fewer
// than four fields are ignored, and missing trailing fields get is_data 0, filter 1, preamp 0. An
// unparsable or overflowing frequency is stored as 0, while 18446744073709551615 parses but no SQL
// integer holds it, so that line is ignored. Filter 256 falls back to 1 and preamp -1 to 0, fields
// past the seventh are dropped, and the last line needs no line end.
TEST_F(CsvTest, MemoriesImportSkipsTheHeaderShortLinesAndUnstorableFrequencies) {
    write_file("m.csv", "c;skipped first line;1;AM\n"
                        "c;four fields;7100000;USB\r\n"
                        "c;three fields;7100000\n"
                        "c;decimal;14.074;USB;0;1;0\n"
                        "c;plus signs;+7100000;usb;5;+2;+1\n"
                        "c;overflow;18446744073709551616;AM\n"
                        "c;too big for sql;18446744073709551615;AM\n"
                        "c;out of range;100;AM;-1;256;-1\n"
                        "c;int32 overflow;101;AM;2147483648;0;255\n"
                        "c;extra fields;102;CW;1;2;2;extra;more\n"
                        "\n"
                        "c;no line end;103;FM;1");
    const Result<ImportSummary> summary = import_memories_csv("m.csv");
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary.value().stored, 8u);
    // Eight stored and two ignored; the blank line is neither stored nor counted.
    EXPECT_EQ(summary.value().ignored, 2u) << "three fields, too big for sql; not the blank line";
    const auto rows = raw_rows("SELECT name, frequency, mode, is_data, filter, preamp FROM "
                               "memories ORDER BY id");
    const std::vector<Fields> expected = {
        {"text:four fields", "integer:7100000", "text:USB", "integer:0", "integer:1", "integer:0"},
        {"text:decimal", "integer:0", "text:USB", "integer:0", "integer:1", "integer:0"},
        {"text:plus signs", "integer:7100000", "text:usb", "integer:5", "integer:2", "integer:1"},
        {"text:overflow", "integer:0", "text:AM", "integer:0", "integer:1", "integer:0"},
        {"text:out of range", "integer:100", "text:AM", "integer:-1", "integer:1", "integer:0"},
        {"text:int32 overflow", "integer:101", "text:AM", "integer:0", "integer:0", "integer:255"},
        {"text:extra fields", "integer:102", "text:CW", "integer:1", "integer:2", "integer:2"},
        {"text:no line end", "integer:103", "text:FM", "integer:1", "integer:1", "integer:0"},
    };
    // Values are stored as the file spelled them, such as "usb" and is_data 5, with no mapping at
    // import.
    EXPECT_EQ(rows, expected);
    // Stored as read, read back by the row rules.
    for (const Memory& m : load_memories()) {
        // Read back, the lower-case "usb" gives Mode::Am and an is_data of 5 gives false.
        if (m.name == "plus signs") {
            EXPECT_EQ(m.mode, Mode::Am);
            EXPECT_FALSE(m.is_data);
        }
    }
}

// Settings import merges: keys in the file overwrite their rows, while a key absent from the file
// keeps its value.
TEST_F(CsvTest, SettingsRoundTripKeepsCrlfValuesWhole) {
    const std::vector<SettingsPair> pairs = {{"plain", "1"},
                                             {"multi", "first line\r\nsecond line\r\n"},
                                             {"lf only", "a\nb"},
                                             {"semi;colon", "x;y"},
                                             {"quote", "he said \"no\""},
                                             {"empty", ""}};
    ASSERT_TRUE(upsert_settings(pairs));
    const SettingsMap before = load_settings();
    ASSERT_TRUE(export_settings_csv("settings_backup.csv"));

    raw_exec("UPDATE settings SET value = 'changed'; INSERT INTO settings VALUES ('not in file', "
             "'kept')");
    ASSERT_TRUE(import_settings_csv("settings_backup.csv"));
    SettingsMap expected = before;
    expected["not in file"] = "kept";
    EXPECT_EQ(load_settings(), expected);
}

// The settings import takes the first line as a header. A three-field line keeps its first two
// fields, a one-field line is ignored, and a repeated key keeps its last value. Rows already in
// the table and absent from the file stay.
TEST_F(CsvTest, SettingsExportQuotesAndTheImportMergesTheLastValueOfEachKey) {
    ASSERT_TRUE(upsert_settings({{"k;1", "v\"1\""}}));
    ASSERT_TRUE(export_settings_csv("s.csv"));
    EXPECT_EQ(read_file("s.csv"), "key;value\n\"k;1\";\"v\"\"1\"\"\"\n");

    raw_exec("DELETE FROM settings; INSERT INTO settings VALUES ('kept', 'old')");
    write_file("s.csv", "a;not a header\n"
                        "three;fields;ignored\n"
                        "single field\n"
                        "twice;first\n"
                        "twice;second\n"
                        "\"quoted\nkey\";\"quoted\r\nvalue\"\r\n");
    ASSERT_TRUE(import_settings_csv("s.csv"));
    const SettingsMap expected = {{"kept", "old"},
                                  {"three", "fields"},
                                  {"twice", "second"},
                                  {"quoted\nkey", "quoted\r\nvalue"}};
    EXPECT_EQ(load_settings(), expected);
}

TEST_F(CsvTest, EibiRoundTripsItsReadableRowsAndTheImportSkipsShortOrUnstorableLines) {
    // The row with frequency -5 is one the export cannot read, so it must not reach the file.
    raw_exec("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
             "(9400000, 'Radio \"Ici\"; Paris', '0600-0800', 'F', 'Eu'),"
             "(5960000, 'KBC\nLine two', '2200-0200', 'E', 'NAm'),"
             "(7100000, '', '', '', ''),"
             "(-5, 'unreadable', 't', 'l', 'g')");
    ASSERT_TRUE(export_eibi_csv("eibi_backup.csv"));
    const std::string written = read_file("eibi_backup.csv");
    EXPECT_EQ(written.substr(0, written.find('\n')), "frequency;station;time;language;target");
    EXPECT_EQ(written.find("unreadable"), std::string::npos);

    const std::string query =
        "SELECT frequency, station, time, language, target FROM eibi WHERE frequency >= 0 "
        "ORDER BY frequency";
    // The query skips negative frequencies, so the before and after rows compare only what the
    // export could write.
    const auto before = raw_rows(query);
    raw_exec("DELETE FROM eibi");
    ASSERT_TRUE(import_eibi_csv("eibi_backup.csv"));
    EXPECT_EQ(raw_rows(query), before);
    // Three rows: the -5 row was deleted and was never in the file.
    EXPECT_EQ(raw_count("eibi"), 3);

    // Here "abc" is stored as frequency 0, "+5000" as 5000 with the extra field dropped, the
    // four-field line is ignored and the largest 64-bit value is refused as too big for SQL.
    write_file("e.csv", "whatever header\n"
                        "abc;bad number;t;l;g\n"
                        "+5000;plus;t;l;g;extra\n"
                        "6000;four;t;l\n"
                        "18446744073709551615;too big;t;l;g\n"
                        "7000;\"quoted\nstation\";t;l;g");
    ASSERT_TRUE(import_eibi_csv("e.csv"));
    const std::vector<Fields> expected = {
        {"integer:0", "text:bad number", "text:t", "text:l", "text:g"},
        {"integer:5000", "text:plus", "text:t", "text:l", "text:g"},
        {"integer:7000", "text:quoted\nstation", "text:t", "text:l", "text:g"},
    };
    EXPECT_EQ(raw_rows(query), expected);
}

// A file with no line past its header empties the table and still succeeds, with or without a
// final line end.
TEST_F(CsvTest, EmptyOrHeaderOnlyFilesEmptyTheTable) {
    raw_exec("INSERT INTO eibi (frequency, station, time, language, target) VALUES (1, 's', 't', "
             "'l', 'g')");
    struct Case {
        std::function<Status(const std::string&)> import;
        const char* table;
    };
    const Case cases[] = {{import_memories, "memories"}, {import_eibi, "eibi"}};
    for (const Case& c : cases) {
        for (const char* content : {"", "only a header\n", "only a header"}) {
            // A fresh row before each import, so each of the three contents is shown to empty the
            // table by itself.
            raw_exec(
                std::string("INSERT INTO ") + c.table +
                (std::string(c.table) == "eibi"
                     ? " (frequency, station, time, language, target) VALUES (1,'s','t','l','g')"
                     : " (category, name, frequency, mode) VALUES ('c','n',1,'AM')"));
            write_file("in.csv", content);
            ASSERT_TRUE(c.import("in.csv")) << c.table << ": " << content;
            EXPECT_EQ(raw_count(c.table), 0) << c.table << ": " << content;
        }
    }
}

// One bad byte sequence refuses the whole file before any row changes; a missing file answers the
// system's error text.
TEST_F(CsvTest, NonUtf8AndMissingFilesAreRefusedWithTheDatabaseUnchanged) {
    raw_exec("INSERT INTO settings VALUES ('k', 'v'); INSERT INTO eibi (frequency, station, time, "
             "language, target) VALUES (1, 's', 't', 'l', 'g')");
    // Latin-1 "é" (E9), a lone continuation byte, an overlong "/" and a UTF-16 surrogate.
    const std::string bad_bytes[] = {"Cat\xE9gorie", "x\x80y", "\xC0\xAF", "\xED\xA0\x80"};
    const std::function<Status(const std::string&)> imports[] = {import_memories,
                                                                 import_settings_csv, import_eibi};
    const std::string snapshot_query =
        "SELECT 'm', category, name, frequency FROM memories UNION ALL SELECT 's', key, value, 0 "
        "FROM settings UNION ALL SELECT 'e', station, time, frequency FROM eibi ORDER BY 1, 2, 3";
    const auto snapshot = raw_rows(snapshot_query);
    for (const std::string& bad : bad_bytes) {
        // Valid lines around a bad one: the whole file is refused.
        write_file("bad.csv", "header\nc;ok;1;AM\nk;v2\n" + bad + ";n;2;AM\n9;s;t;l;g\n");
        for (const auto& import : imports) {
            const Status s = import("bad.csv");
            ASSERT_FALSE(s);
            EXPECT_EQ(s.error(), "ce fichier n'est pas un texte UTF-8 valide");
            EXPECT_EQ(raw_rows(snapshot_query), snapshot);
        }
    }
    for (const auto& import : imports) {
        const Status s = import("missing.csv");
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "No such file or directory");
    }
    EXPECT_EQ(raw_rows(snapshot_query), snapshot);
}

// An export fully replaces a longer existing file, leaving no byte of it, and a path into a
// missing folder answers the system's error text.
TEST_F(CsvTest, ExportReplacesTheFileAndReportsOsErrors) {
    const std::function<Status(const std::string&)> exports[] = {
        export_memories_csv, export_settings_csv, export_eibi_csv};
    for (const auto& export_csv : exports) {
        write_file("out.csv", std::string(100000, 'x'));
        ASSERT_TRUE(export_csv("out.csv"));
        EXPECT_EQ(read_file("out.csv").find('x'), std::string::npos);

        const Status missing_dir = export_csv("no/such/dir.csv");
        ASSERT_FALSE(missing_dir);
        EXPECT_EQ(missing_dir.error(), "No such file or directory");
    }
}

// --- files of which nothing reads --------------------------------------------------------

struct UnreadableCase {
    const char* label;
    std::function<Status(const std::string&)> import;
    std::string file;
    std::string error;
};
// Adds a parameter to CsvTest, so each case starts from the same initialised database.
class NothingReadable : public CsvTest, public ::testing::WithParamInterface<UnreadableCase> {};

// A file that holds lines but none that reads is not an empty backup: the table stays as it
// was and the answer says why.
TEST_P(NothingReadable, KeepsTheTableAndSaysSo) {
    const UnreadableCase& c = GetParam();
    raw_exec("INSERT INTO settings VALUES ('k', 'v'); INSERT INTO eibi (frequency, station, time, "
             "language, target) VALUES (1, 's', 't', 'l', 'g')");
    const auto snapshot = raw_rows(
        "SELECT 'm', category, name, frequency FROM memories UNION ALL SELECT 's', key, value, 0 "
        "FROM settings UNION ALL SELECT 'e', station, time, frequency FROM eibi ORDER BY 1, 2, 3");
    write_file("in.csv", c.file);
    const Status s = c.import("in.csv");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), c.error);
    EXPECT_EQ(raw_rows("SELECT 'm', category, name, frequency FROM memories UNION ALL SELECT 's', "
                       "key, value, 0 FROM settings UNION ALL SELECT 'e', station, time, "
                       "frequency FROM eibi ORDER BY 1, 2, 3"),
              snapshot);
}

// Each message names the table that is kept. The key of kMaxSettingBytes + 1 bytes is one byte
// past the bound, so its only line is unreadable.
const UnreadableCase kUnreadable[] = {
    {"memories, a stray quote on every line", import_memories,
     "category;name;frequency;mode;is_data;filter;preamp\n"
     "A;\"Open;7000000\nB;\"Next;7100000\nC;\"Last;7200000\n",
     "aucune ligne lisible dans ce fichier, les mémoires actuelles sont conservées."},
    {"eibi, the wrong field count on every line", import_eibi,
     "frequency;station;time;language;target\n5960000;KBC;0000-2400\n6000000;R6\n\n",
     "aucune ligne lisible dans ce fichier, la base EiBi actuelle est conservée."},
    {"eibi, frequencies no SQL integer holds", import_eibi, "h\n18446744073709551615;S;t;l;g\n",
     "aucune ligne lisible dans ce fichier, la base EiBi actuelle est conservée."},
    {"settings, one field on every line", import_settings_csv, "key;value\nonly_a_key\n\"k;v\n",
     "aucune ligne lisible dans ce fichier, les réglages actuels sont conservés."},
    {"settings, keys too long", import_settings_csv,
     "key;value\n" + std::string(kMaxSettingBytes + 1, 'k') + ";v\n",
     "aucune ligne lisible dans ce fichier, les réglages actuels sont conservés."},
};
INSTANTIATE_TEST_SUITE_P(Files, NothingReadable, ::testing::ValuesIn(kUnreadable), test::ByLabel());

// A name of megabytes is stored cut at a UTF-8 boundary, and the import counts what it cut.
TEST_F(CsvTest, TextsAreCutToTheStoredBound) {
    // kMaxStoredTextBytes - 1 bytes of n, a two-byte é, then 50 MiB of x. A cut at the bound would
    // split the é, so the name is cut before it.
    const std::string long_name =
        std::string(kMaxStoredTextBytes - 1, 'n') + "é" + std::string(50u << 20, 'x');
    write_file("m.csv", "header\nCat;" + long_name + ";7100000;USB\n" +
                            std::string(kMaxStoredTextBytes, 'c') + ";short;7000000;" +
                            std::string(kMaxStoredTextBytes + 1, 'M') + "\n");
    const Result<ImportSummary> memories = import_memories_csv("m.csv");
    ASSERT_TRUE(memories) << memories.error();
    EXPECT_EQ(memories.value().cut, 2u);
    // Ordered by frequency, the 7000000 row comes first. Its category of exactly the bound is kept
    // at 4096 bytes, and its mode, one byte over, is cut to 4096. The second row's name stops at
    // 4095, before the é; the two cuts give the count of 2.
    EXPECT_EQ(raw_rows("SELECT length(CAST(category AS BLOB)), length(CAST(name AS BLOB)), "
                       "length(CAST(mode AS BLOB)) FROM memories ORDER BY frequency"),
              (std::vector<Fields>{
                  {"integer:4096", "integer:5", "integer:4096"},
                  {"integer:3", "integer:4095", "integer:3"},
              }));

    write_file("e.csv", "header\n5960000;" + long_name + ";t;l;" +
                            std::string(kMaxStoredTextBytes + 7, 'g') + "\n");
    const Result<ImportSummary> eibi = import_eibi_csv("e.csv");
    ASSERT_TRUE(eibi) << eibi.error();
    // The station stops before the é at 4095 bytes, and the target of bound + 7 bytes is cut to
    // 4096.
    EXPECT_EQ(eibi.value().cut, 2u);
    EXPECT_EQ(raw_rows("SELECT length(CAST(station AS BLOB)), length(CAST(target AS BLOB)) "
                       "FROM eibi"),
              (std::vector<Fields>{{"integer:4095", "integer:4096"}}));
}

TEST(CsvImportNote, CountsWhatWasLeftOutAndCut) {
    struct Case {
        ImportSummary summary;
        const char* note;
    };
    // Fields are stored, ignored and cut in that order. The note is empty when nothing was ignored
    // or cut; otherwise each count comes in the singular or plural, with the two parts joined by "
    // ; ".
    const Case cases[] = {
        {{23, 0, 0}, ""},
        {{0, 0, 0}, ""},
        {{5, 1, 0}, " (1 ligne ignorée)"},
        {{1, 0, 1}, " (1 texte tronqué à 4096 octets)"},
        {{5, 3, 2}, " (3 lignes ignorées ; 2 textes tronqués à 4096 octets)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import_note(c.summary), c.note);
    }
}

// --- a stray quote ------------------------------------------------------------------------

struct StrayQuoteCase {
    const char* label;
    std::function<Status(const std::string&)> import;
    std::string file;
    std::string query;
    std::vector<Fields> rows;
};
class StrayQuote : public CsvTest, public ::testing::WithParamInterface<StrayQuoteCase> {};

// A quote that opens and never closes costs its own line at most, never the rest of the file.
TEST_P(StrayQuote, CostsNoMoreThanItsOwnLine) {
    const StrayQuoteCase& c = GetParam();
    raw_exec("DELETE FROM settings");
    write_file("in.csv", c.file);
    ASSERT_TRUE(c.import("in.csv"));
    EXPECT_EQ(raw_rows(c.query), c.rows);
}

// A quote inside a field turns on quoting until the line ends. "Antennes;Dipole 12\"
// coax;7100000;..." therefore splits into two fields, too few, and the line is lost. In a settings
// value the quote just disappears: "CQ 12\" dipole" is stored as "CQ 12 dipole", and "\"Light" as
// "Light".
const StrayQuoteCase kStrayQuotes[] = {
    {"settings, a later value that begins with a line break",
     import_settings_csv,
     "key;value\n"
     "af_gain;\"200\n"
     "rf_gain;77\n"
     "squelch;\"\n"
     "x\"\n"
     "mic_gain;99\n",
     "SELECT key, value FROM settings ORDER BY key",
     {{"text:af_gain", "text:200"},
      {"text:mic_gain", "text:99"},
      {"text:rf_gain", "text:77"},
      {"text:squelch", "text:\nx"}}},
    {"memories, quote inside a name",
     import_memories,
     "category;name;frequency;mode;is_data;filter;preamp\n"
     "Antennes;Yagi;7000000;USB;0;1;0\n"
     "Antennes;Dipole 12\" coax;7100000;USB;0;1;0\n"
     "Antennes;Loop;7200000;LSB;0;1;0\n"
     "Antennes;Vertical 5/8\";7300000;CW;0;1;0\n"
     "Antennes;\"Beam; 3 el\";7400000;AM;0;1;0\n",
     "SELECT name, frequency FROM memories ORDER BY frequency",
     {{"text:Yagi", "integer:7000000"},
      {"text:Loop", "integer:7200000"},
      {"text:Beam; 3 el", "integer:7400000"}}},
    {"memories, quote opening a field",
     import_memories,
     "category;name;frequency;mode\n"
     "A;\"Open;7000000;USB\n"
     "A;Next;7100000;USB\n"
     "A;Last;7200000;USB",
     "SELECT name, frequency FROM memories ORDER BY frequency",
     {{"text:Next", "integer:7100000"}, {"text:Last", "integer:7200000"}}},
    {"settings",
     import_settings_csv,
     "key;value\n"
     "port_name;/dev/ttyUSB0\n"
     "keyer_label_0;CQ 12\" dipole\n"
     "theme;\"Light\n"
     "af_gain;60\n"
     "frequency;7100000\n",
     "SELECT key, value FROM settings ORDER BY key",
     {{"text:af_gain", "text:60"},
      {"text:frequency", "text:7100000"},
      {"text:keyer_label_0", "text:CQ 12 dipole"},
      {"text:port_name", "text:/dev/ttyUSB0"},
      {"text:theme", "text:Light"}}},
    {"eibi",
     import_eibi,
     "frequency;station;time;language;target\n"
     "5960000;KBC;0000-2400;E;NAm\n"
     "6000000;\"Radio 6;1200-1300;E;Eu\n"
     "7000000;R7;1200-1300;E;Eu\n"
     "9400000;R9;0600-0800;F;WEu\n",
     "SELECT frequency, station FROM eibi ORDER BY frequency",
     {{"integer:5960000", "text:KBC"},
      {"integer:7000000", "text:R7"},
      {"integer:9400000", "text:R9"}}},
};
INSTANTIATE_TEST_SUITE_P(Files, StrayQuote, ::testing::ValuesIn(kStrayQuotes), test::ByLabel());

// --- a database that cannot take the import --------------------------------------------------

enum class Fault { ReadOnly, Corrupt, Locked };

struct FaultCase {
    const char* label;
    Fault fault;
    std::function<Status(const std::string&)> import;
    const char* error;
};
// Tags each table's rows and orders them, so one comparison sees any row added, changed or removed
// in all three.
const char* kSnapshot =
    "SELECT 'm', category, name, frequency FROM memories UNION ALL SELECT 's', key, value, 0 "
    "FROM settings UNION ALL SELECT 'e', station, time, frequency FROM eibi ORDER BY 1, 2, 3, 4";

// SQLite takes a file whose format write version is above 2 as one it may only read, for any
// user, root included.
void set_write_version(std::uint8_t version) {
    std::string bytes = read_file("memories.db");
    ASSERT_GT(bytes.size(), 100u);
    // Byte 18 of the 100-byte SQLite header is the write version the comment above refers to.
    bytes[18] = static_cast<char>(version);
    write_file("memories.db", bytes);
}

// Keeps the 100-byte header and fills every later byte with one value, so the file still opens but
// its pages cannot be read.
void corrupt_after_header() {
    std::string bytes = read_file("memories.db");
    ASSERT_GT(bytes.size(), 100u);
    std::fill(bytes.begin() + 100, bytes.end(), '\xA5');
    write_file("memories.db", bytes);
}

// A database with one row of each table, and a valid file for each import.
class FilledDatabase : public CsvTest {
protected:
    void SetUp() override {
        CsvTest::SetUp();
        raw_exec("INSERT INTO settings VALUES ('k', 'old'); INSERT INTO eibi (frequency, station, "
                 "time, language, target) VALUES (1000, 'Old', '0000-2400', 'E', 'Eu')");
        // A header, then one line shaped for each table: four fields for memories, two for
        // settings, five for EiBi.
        write_file("in.csv", "header\nCat;Name;7100000;USB\nk;new\n9400000;St;0600-0800;F;Eu\n");
    }
};

class DatabaseFault : public FilledDatabase, public ::testing::WithParamInterface<FaultCase> {};

// The import answers the database's error and the table stays as it was: none of the old
// rows is deleted, none of the file's is added.
TEST_P(DatabaseFault, ImportAnswersTheErrorAndChangesNothing) {
    const FaultCase& c = GetParam();
    const auto snapshot = raw_rows(kSnapshot);
    // For the lock case a second connection holds the write lock until reset.
    std::optional<test::RawConnection> lock;
    switch (c.fault) {
    case Fault::ReadOnly:
        set_write_version(3);
        break;
    case Fault::Corrupt:
        corrupt_after_header();
        break;
    case Fault::Locked:
        lock.emplace(test::kHoldWriteLock);
        break;
    }
    // The file's bytes after the fault, to check that the failed import wrote nothing into them.
    const std::string damaged = read_file("memories.db");

    const Status s = c.import("in.csv");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), c.error);

    // The lock is released before the rows are read back.
    lock.reset();
    if (c.fault != Fault::Locked) {
        EXPECT_EQ(read_file("memories.db"), damaged);
    }
    if (c.fault == Fault::ReadOnly) {
        // Version 2 again, so the snapshot query can read the file.
        set_write_version(2);
    }
    // A corrupt file cannot be read back, so rows are compared in the other two cases only.
    if (c.fault != Fault::Corrupt) {
        EXPECT_EQ(raw_rows(kSnapshot), snapshot);
    }
}

const FaultCase kFaults[] = {
    {"memories, read-only", Fault::ReadOnly, import_memories,
     "attempt to write a readonly database"},
    {"settings, read-only", Fault::ReadOnly, import_settings_csv,
     "attempt to write a readonly database"},
    {"eibi, read-only", Fault::ReadOnly, import_eibi, "attempt to write a readonly database"},
    {"memories, corrupt", Fault::Corrupt, import_memories, "database disk image is malformed"},
    {"settings, corrupt", Fault::Corrupt, import_settings_csv, "database disk image is malformed"},
    {"eibi, corrupt", Fault::Corrupt, import_eibi, "database disk image is malformed"},
    // One busy timeout, then the error: not one per line.
    {"memories, locked", Fault::Locked, import_memories, "database is locked"},
    {"settings, locked", Fault::Locked, import_settings_csv, "database is locked"},
    {"eibi, locked", Fault::Locked, import_eibi, "database is locked"},
};
INSTANTIATE_TEST_SUITE_P(Faults, DatabaseFault, ::testing::ValuesIn(kFaults), test::ByLabel());

// An export from a database whose rows cannot be read keeps the last good backup.
TEST_F(FilledDatabase, ExportFromAnUnreadableDatabaseKeepsTheBackup) {
    const std::function<Status(const std::string&)> exports[] = {
        export_memories_csv, export_settings_csv, export_eibi_csv};
    corrupt_after_header();
    for (const auto& export_csv : exports) {
        write_file("backup.csv", "the last good backup\n");
        const Status s = export_csv("backup.csv");
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "database disk image is malformed");
        EXPECT_EQ(read_file("backup.csv"), "the last good backup\n");
    }
}

// --- a full disk -----------------------------------------------------------------------------

// Every file of the working directory, with its size.
std::map<std::string, std::uintmax_t> directory_files() {
    // Non-regular entries count as size 0; the map orders names, so two calls compare equal when
    // nothing changed.
    std::map<std::string, std::uintmax_t> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        files[e.path().filename().string()] = e.is_regular_file() ? e.file_size() : 0;
    }
    return files;
}

struct FullDiskCase {
    const char* label;
    std::function<Status(const std::string&)> import;
    std::function<std::string(int)> line;
};
class FullDisk : public FilledDatabase, public ::testing::WithParamInterface<FullDiskCase> {};

// Lines enough that SQLite must write pages while it still inserts: the write that fails
// makes it roll the transaction back by itself, and the lines after it must not commit one by
// one. The files may keep the size they have (the shared-memory index SQLite adds beside the
// database takes 32 KiB) but not grow.
TEST_P(FullDisk, AnImportIsAllOrNothing) {
    const FullDiskCase& c = GetParam();
    std::string file = "header\n";
    // 80,000 lines, enough that the insert must write pages before it ends.
    for (int i = 0; i < 80'000; ++i) {
        file += c.line(i) + "\n";
    }
    write_file("big.csv", file);
    const auto snapshot = raw_rows(kSnapshot);
    // The limit is 32 KiB, raised to the largest memories.db file, so every database file may keep
    // its size but none can grow.
    std::uintmax_t limit = 32 * 1024;
    for (const auto& [name, size] : directory_files()) {
        if (name.starts_with("memories.db")) {
            limit = std::max(limit, size);
        }
    }
    const std::string answer = test::run_with_file_size_limit(limit, [&] {
        const Status s = c.import("big.csv");
        return s ? std::string("success") : "error: " + s.error();
    });
    // The answer must be an error with a message after the seven characters of "error: ".
    EXPECT_TRUE(answer.starts_with("error: ") && answer.size() > 7) << answer;
    EXPECT_EQ(raw_rows(kSnapshot), snapshot);
}

// Each generator gives line i with unique values, so no line merges with another.
const FullDiskCase kFullDisks[] = {
    {"memories", import_memories,
     [](int i) { return fmt::format("Cat {};Memory number {};{};USB;0;1;0", i % 7, i, 1000 + i); }},
    {"settings", import_settings_csv,
     [](int i) { return fmt::format("key_{};a value long enough to fill pages {}", i, i); }},
    {"eibi", import_eibi,
     [](int i) { return fmt::format("{};Station {};0000-2400;E;Eu", 1000 + i, i); }},
};
INSTANTIATE_TEST_SUITE_P(Imports, FullDisk, ::testing::ValuesIn(kFullDisks), test::ByLabel());

// The new backup is written beside the old one and replaces it only once whole.
TEST_F(FilledDatabase, ExportOnAFullDiskKeepsTheBackup) {
    const std::function<Status(const std::string&)> exports[] = {
        export_memories_csv, export_settings_csv, export_eibi_csv};
    // Held open as the program holds its own, so that reading needs no file to grow.
    test::RawConnection keep_open(test::kReadOnce);
    for (const auto& export_csv : exports) {
        const std::string old_backup = "the last good backup, longer than the room left\n";
        write_file("backup.csv", old_backup);
        const auto files = directory_files();
        // A limit of 8 bytes is below the old backup's length, so writing any new copy fails.
        const std::string answer = test::run_with_file_size_limit(8, [&] {
            const Status s = export_csv("backup.csv");
            return s ? std::string("success") : "error: " + s.error();
        });
        EXPECT_EQ(answer, "error: File too large");
        EXPECT_EQ(read_file("backup.csv"), old_backup);
        // The whole folder listing, sizes included, must match: no partly written file is left.
        EXPECT_EQ(directory_files(), files) << "no file left behind";
    }
}

// --- what is not a regular file -------------------------------------------------------------

struct OddFileCase {
    const char* label;
    std::function<std::string()> make; // answers the file's name
    std::string error;
};
class OddFile : public FilledDatabase, public ::testing::WithParamInterface<OddFileCase> {};

const std::string kNotRegular = "ce n'est pas un fichier ordinaire";

// Neither read (a pipe would block in open, a device would feed the reader without end) nor
// written (nor replaced by a rename), and answered at once; the database stays as it was.
TEST_P(OddFile, IsNeitherImportedNorExportedOver) {
    const OddFileCase& c = GetParam();
    const std::string name = c.make();
    // All six operations are tried on the same odd path, and each must fail with the same message.
    const std::function<Status(const std::string&)> operations[] = {
        import_memories,     import_settings_csv, import_eibi,
        export_memories_csv, export_settings_csv, export_eibi_csv};
    const auto snapshot = raw_rows(kSnapshot);
    const auto files = directory_files();
    for (const auto& operation : operations) {
        const Status s = operation(name);
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), c.error);
    }
    // The listing comparison shows that no export renamed a file over the odd entry.
    EXPECT_EQ(directory_files(), files) << "nothing replaced, nothing left behind";
    EXPECT_EQ(raw_rows(kSnapshot), snapshot);
}

// A listening Unix socket bound to `name`; it stays bound for the test's process.
std::string bound_socket(const std::string& name) {
    // The descriptor is never closed, so the socket stays bound for the rest of the process.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts the path to the size of sun_path and always ends it with a terminator.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 1), 0);
    return name;
}

const OddFileCase kOddFiles[] = {
    {"directory",
     [] {
         std::filesystem::create_directory("folder.csv");
         return std::string("folder.csv");
     },
     std::generic_category().message(EISDIR)},
    {"fifo",
     [] {
         EXPECT_EQ(::mkfifo("pipe.csv", 0666), 0);
         return std::string("pipe.csv");
     },
     kNotRegular},
    {"dev zero", [] { return std::string("/dev/zero"); }, kNotRegular},
    {"dev full", [] { return std::string("/dev/full"); }, kNotRegular},
    {"unix socket", [] { return bound_socket("socket.csv"); }, kNotRegular},
};
INSTANTIATE_TEST_SUITE_P(Files, OddFile, ::testing::ValuesIn(kOddFiles), test::ByLabel());

// A file too large for any backup is refused before it is read into memory.
TEST_F(FilledDatabase, AnImportRefusesAFileAboveTheReadBound) {
    const auto snapshot = raw_rows(kSnapshot);
    write_file("huge.csv", "category;name;frequency;mode\nA;B;7000000;USB\n");
    // resize_file extends the file to one byte past kMaxReadBytes.
    std::filesystem::resize_file("huge.csv", kMaxReadBytes + 1); // sparse: no room taken
    const std::function<Status(const std::string&)> imports[] = {import_memories,
                                                                 import_settings_csv, import_eibi};
    for (const auto& import : imports) {
        const Status s = import("huge.csv");
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), "fichier trop grand (plus de 256 Mio)");
    }
    EXPECT_EQ(raw_rows(kSnapshot), snapshot);
}

// --- a full disk and another user's files ---------------------------------------------------

const std::function<Status(const std::string&)> kExports[] = {export_memories_csv,
                                                              export_settings_csv, export_eibi_csv};

// What an export answered, whether the old backup is still whole, and the files beside it.
std::string export_outcome(const std::function<Status(const std::string&)>& export_csv,
                           const std::string& target, const std::string& old_backup) {
    // The outcome is one string: the answer, whether the target still holds the old backup, then
    // the sorted names in the target's folder.
    const Status s = export_csv(target);
    std::string outcome = s ? "success" : "error: " + s.error();
    outcome += read_file(target) == old_backup ? "; backup kept" : "; backup changed";
    // A set, so the names come out sorted and the expected string is fixed.
    std::set<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(target).parent_path())) {
        names.insert(e.path().filename().string());
    }
    for (const std::string& name : names) {
        outcome += "; " + name;
    }
    return outcome;
}

// On a disk with no room left the new backup cannot be written: the error is answered, the
// old backup stays and no unfinished file is left beside it.
TEST_F(FilledDatabase, ExportOnAFullTmpfsKeepsTheBackupAndLeavesNothing) {
    std::filesystem::create_directory("full");
    const std::string old_backup = "the last good backup\n";
    test::RawConnection keep_open(test::kReadOnce);
    for (const auto& export_csv : kExports) {
        // The first callback writes the old backup; the second runs the export and reports its
        // outcome.
        const std::string answer = test::run_on_full_tmpfs(
            "full", [&] { write_file("full/backup.csv", old_backup); },
            [&] { return export_outcome(export_csv, "full/backup.csv", old_backup); });
        // A child that reports kChildSkip could not set up the full filesystem, so the test is
        // skipped rather than failed.
        if (answer.starts_with(test::kChildSkip)) {
            GTEST_SKIP() << answer;
        }
        // The folder must hold only the backup and the filler, so no unfinished file was left.
        EXPECT_EQ(answer, "error: No space left on device; backup kept; backup.csv; filler");
    }
}

// A backup the running user may not write (mode 444, as `chmod 444` leaves it) is not
// replaced by an export although its folder would allow the rename: the export fails as a
// failed create does. Root bypasses the permissions, so the export runs as another user.
TEST_F(FilledDatabase, AnExportDoesNotReplaceABackupItsUserMayNotWrite) {
    std::filesystem::create_directory("shared");
    // The folder, the working directory and each database file are opened to all, so the other
    // user can open the database and would be able to rename into the folder.
    std::filesystem::permissions("shared", std::filesystem::perms::all);
    std::filesystem::permissions(".", std::filesystem::perms::all);
    for (const char* db_file : {"memories.db", "memories.db-wal", "memories.db-shm"}) {
        if (std::filesystem::exists(db_file)) {
            std::filesystem::permissions(db_file, std::filesystem::perms::all);
        }
    }
    const std::string old_backup = "the last good backup\n";
    write_file("shared/memories_backup.csv", old_backup);
    // Mode 444: readable by everyone and writable by no one.
    std::filesystem::permissions("shared/memories_backup.csv",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    for (const auto& export_csv : kExports) {
        const std::string answer = test::run_as_nobody(
            [&] { return export_outcome(export_csv, "shared/memories_backup.csv", old_backup); });
        if (answer.starts_with(test::kChildSkip)) {
            GTEST_SKIP() << answer;
        }
        // The answer must be the system's EACCES text, with the old backup whole and no other file
        // in the folder.
        EXPECT_EQ(answer, "error: " + std::generic_category().message(EACCES) +
                              "; backup kept; memories_backup.csv");
    }
}

} // namespace
} // namespace talvane
