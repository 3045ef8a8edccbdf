/*
 * Tests the memory tools' pure helpers and the settings-import follow-up on StationApp values
 * built by AppFixture. The first part checks which band buttons hold a frequency per radio model,
 * near-frequency and category lookups, form frequency parsing and the texts rows, details and
 * searches show. The second part stores settings, through upsert_settings or a CSV file read by
 * import_settings_csv or import_settings_backup, then checks that reapply_imported_settings leaves
 * the running state equal to what a fresh start reads and that the exit save keeps it. It also
 * covers overlong values, the import note, a locked database, a connected link and the waterfall
 * and EiBi lists that follow the imported values.
 */
#include "station/tools/memory_tools.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "database/csv_backup.hpp"
#include "database/raw_db.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::AppFixture;
using test::PrintTo;

// Labels of the band buttons the model shows whose range holds hz, in table order; overlapping
// bands give several labels, as 3,500,000 Hz selects two on the default model.
std::vector<std::string> selected_labels(std::uint64_t hz, RadioModel model) {
    std::vector<std::string> out;
    for (const BandButton& band : kBandTable) {
        if (band_row_shown(band.row, model) && band_selected(band, hz)) {
            out.emplace_back(band.label);
        }
    }
    return out;
}

struct BandCase {
    std::uint64_t hz;
    RadioModel model;
    // In every case here listed is true exactly when selected is non-empty.
    bool listed;
    std::vector<std::string> selected;
};

// Case name from the frequency and the model's settings text, for instance 14350001Hz_ followed by
// that text.
std::string label_of(const BandCase& c) {
    return fmt::format("{}Hz_{}", c.hz, radio_model_info(c.model).settings_text);
}

class ListedBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(ListedBand, FollowsTheButtonsTheModelShows) {
    const BandCase& c = GetParam();
    EXPECT_EQ(is_in_listed_band(c.hz, c.model), c.listed);
    EXPECT_EQ(selected_labels(c.hz, c.model), c.selected);
}

// Band edges are inclusive: 14,350,000 Hz is in and one hertz more is out. Rows of higher bands
// count only for the models that show them, so 145,500,000 Hz is listed for some models and not
// others, and 30,000 Hz falls in no shown band.
INSTANTIATE_TEST_SUITE_P(
    Table, ListedBand,
    ::testing::Values(BandCase{3'500'000, RadioModel::Ic7300, true, {"80m", "88m"}},
                      BandCase{14'350'000, RadioModel::Ic7300, true, {"20m"}},
                      BandCase{14'350'001, RadioModel::Ic7300, false, {}},
                      BandCase{1'800'000, RadioModel::Ic7610, true, {"160m"}},
                      BandCase{27'555'000, RadioModel::Ic7300, true, {"11m DX"}},
                      BandCase{27'200'000, RadioModel::Ic7300, true, {"CB C19"}},
                      BandCase{145'500'000, RadioModel::Ic705, true, {"2m VHF"}},
                      BandCase{433'500'000, RadioModel::Ic9700, true, {"70cm UHF"}},
                      BandCase{1'300'000'000, RadioModel::Ic7100, true, {"23cm SHF"}},
                      BandCase{145'500'000, RadioModel::Ic7300, false, {}},
                      BandCase{145'500'000, RadioModel::Ic7610, false, {}},
                      BandCase{30'000, RadioModel::Ic705, false, {}}),
    test::ByLabel());

// A memory at hz with the given category and name; every other field keeps Memory's default.
Memory memory_at(std::uint64_t hz, std::string category = "A", std::string name = "m") {
    Memory m;
    m.frequency = hz;
    m.category = std::move(category);
    m.name = std::move(name);
    return m;
}

// Near means the distance from 7,100,000 Hz is at most 2000: 7,098,000 and 7,102,000 are kept,
// 7,097,999 and 7,102,001 are not, and the result keeps list order.
TEST(MemoryLists, NearMeansWithin2000HzEitherWay) {
    const std::vector<Memory> list = {
        memory_at(7'098'000, "A", "below 2000"), memory_at(7'097'999, "A", "below 2001"),
        memory_at(7'102'000, "B", "above 2000"), memory_at(7'102'001, "B", "above 2001"),
        memory_at(7'100'000, "C", "same")};
    std::vector<std::string> names;
    for (const Memory& m : find_memories_near(list, 7'100'000)) {
        names.push_back(m.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"below 2000", "above 2000", "same"}));
}

TEST(MemoryLists, CategoriesSortByBytesAndFilterMatchesExactly) {
    const std::vector<Memory> list = {memory_at(1, "swl"), memory_at(2, "SWL"),
                                      memory_at(3, "⏰ X"), memory_at(4, "SWL"),
                                      memory_at(5, "Éa"),  memory_at(6, "swl ")};
    // collect_categories keeps list order and duplicates, while sorted_categories drops exact
    // duplicates and sorts by byte value, so case and a trailing space make distinct categories.
    EXPECT_EQ(collect_categories(list),
              (std::vector<std::string>{"swl", "SWL", "⏰ X", "SWL", "Éa", "swl "}));
    // 'S' < 's' < "swl " < 0xC3 (É) < 0xE2 (⏰) as bytes.
    EXPECT_EQ(sorted_categories(list),
              (std::vector<std::string>{"SWL", "swl", "swl ", "Éa", "⏰ X"}));
    // The filter compares exactly: "SWL" takes the entries at 2 and 4 Hz but neither "swl" nor
    // "swl ".
    const std::vector<Memory> swl = filter_by_category(list, "SWL");
    ASSERT_EQ(swl.size(), 2u);
    EXPECT_EQ(swl[0].frequency, 2u);
    EXPECT_EQ(swl[1].frequency, 4u);
}

struct FormFrequencyCase {
    const char* text;
    std::optional<double> mhz;
};

// The case name comes from test::spelled, as the texts hold spaces, commas and an empty string
// that a gtest parameter name cannot contain.
std::string label_of(const FormFrequencyCase& c) {
    return test::spelled(c.text);
}

class FormFrequency : public ::testing::TestWithParam<FormFrequencyCase> {};

TEST_P(FormFrequency, ReadsCommaAsPointAndRefusesBlanks) {
    const FormFrequencyCase& c = GetParam();
    const std::optional<double> got = parse_form_frequency(c.text);
    ASSERT_EQ(got.has_value(), c.mhz.has_value()) << c.text;
    if (c.mhz) {
        EXPECT_DOUBLE_EQ(*got, *c.mhz) << c.text;
    }
}

// One comma reads as the decimal point; a leading or trailing space, a second separator, a unit or
// an empty text gives nothing, while a sign and an exponent are accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, FormFrequency,
    ::testing::Values(FormFrequencyCase{"14,2", 14.2}, FormFrequencyCase{"14.2", 14.2},
                      FormFrequencyCase{"7,1", 7.1}, FormFrequencyCase{" 14.2", std::nullopt},
                      FormFrequencyCase{"14.2 ", std::nullopt}, FormFrequencyCase{"", std::nullopt},
                      FormFrequencyCase{"14,2,1", std::nullopt},
                      FormFrequencyCase{"14 MHz", std::nullopt}, FormFrequencyCase{"-5", -5.0},
                      FormFrequencyCase{"1e1", 10.0}),
    test::ByLabel());

TEST(FormFrequency, MhzToHzTruncatesAndSaturates) {
    // Scaling by a million then truncating: 7.0000019 MHz is about 7,000,001.9 Hz and gives
    // 7,000,001. Negative values and NaN give 0, and a value past the range gives the uint64
    // maximum.
    EXPECT_EQ(mhz_to_hz(*parse_form_frequency("14,2")), 14'200'000u);
    EXPECT_EQ(mhz_to_hz(7.0000019), 7'000'001u);
    EXPECT_EQ(mhz_to_hz(-5.0), 0u);
    EXPECT_EQ(mhz_to_hz(std::nan("")), 0u);
    EXPECT_EQ(mhz_to_hz(1e300), std::numeric_limits<std::uint64_t>::max());
}

TEST(FormFrequency, SaveNeedsAFrequencyAndNonBlankTexts) {
    EXPECT_TRUE(memory_form_valid("SWL", "RFI", "6,175"));
    // Blank means whitespace only, a no-break space included; the frequency text must parse as
    // parse_form_frequency does, so a leading space fails.
    EXPECT_FALSE(memory_form_valid("SWL", " \t\u00a0", "6,175"));
    EXPECT_FALSE(memory_form_valid("  ", "RFI", "6,175"));
    EXPECT_FALSE(memory_form_valid("SWL", "RFI", " 6,175"));
    EXPECT_FALSE(memory_form_valid("SWL", "RFI", ""));
}

TEST(MemoryTexts, FrequenciesShowInMhzDetailsInBracketsAndSearchesInWholeKhz) {
    // Row text pads the MHz to two integer digits and list text to three, both with three
    // decimals, and wider values are not cut; the form text shows six decimals.
    EXPECT_EQ(row_mhz_text(7'100'000), "07.100");
    EXPECT_EQ(row_mhz_text(145'500'000), "145.500");
    EXPECT_EQ(list_mhz_text(14'200'000), "014.200 MHz");
    EXPECT_EQ(list_mhz_text(1'296'000'000), "1296.000 MHz");
    EXPECT_EQ(form_mhz_text(14'074'000), "14.074000");
    Memory m = memory_at(14'074'000);
    m.mode = Mode::Usb;
    // The detail brackets gain "-D" in data mode along with the filter and preamp numbers.
    EXPECT_EQ(memory_detail_text(m), "[USB / FIL1 / AMP0]");
    m.is_data = true;
    m.filter = 2;
    m.preamp = 1;
    EXPECT_EQ(memory_detail_text(m), "[USB-D / FIL2 / AMP1]");
    // A search uses whole kHz by truncation: 6,175,999 Hz gives 6175.
    EXPECT_EQ(station_search_text("Radio Test", 6'175'300), "Radio Test 6175 kHz");
    EXPECT_EQ(station_search_text("R", 6'175'999), "R 6175 kHz");
}

TEST(MemoryTexts, UtcTimeOfTheDayIsHoursAndMinutesAndMidnightBefore1970) {
    const std::int64_t day = 86'400;
    // Only the time of day counts, whatever the day number.
    EXPECT_EQ(utc_time_of(20'000 * day + 9 * 3600 + 5 * 60 + 59).hour, 9u);
    EXPECT_EQ(utc_time_of(20'000 * day + 9 * 3600 + 5 * 60 + 59).minute, 5u);
    EXPECT_EQ(utc_time_of(23 * 3600 + 30 * 60).hour, 23u);
    // A time before the epoch reads as 00:00 rather than wrapping to the end of a day.
    EXPECT_EQ(utc_time_of(-1).hour, 0u);
    EXPECT_EQ(utc_time_of(-1).minute, 0u);
}

TEST(MemoryTexts, SearchEngineAddressFromTheSettings) {
    EXPECT_EQ(search_engine_address({}), "https://www.google.com");
    EXPECT_EQ(search_engine_address({{"search_engine_url", "  "}}), "https://www.google.com");
    EXPECT_EQ(search_engine_address({{"search_engine_url", "https://search.example.org/"}}),
              "https://search.example.org");
    EXPECT_EQ(search_engine_address({{"search_engine_url", "search.example.org"}}),
              "https://search.example.org");
}

// --- settings import follow-up ------------------------------------------------------------

struct ReapplyCase {
    const char* label;
    std::vector<SettingsPair> stored;
    // Expected values after the reapply; each key the case does not store takes its default.
    std::uint32_t baud_rate;
    std::uint64_t frequency;
    bool tx_lock;
};
class ReapplySettings : public ::testing::TestWithParam<ReapplyCase> {};

// The start-up readers: a value that does not read takes the key's default, the frequency is
// kept within the stored model's range.
TEST_P(ReapplySettings, ReadsWithTheStartUpRules) {
    const ReapplyCase& c = GetParam();
    AppFixture f;
    StationApp app = f.build();
    // Running values differ from the defaults so each expectation shows that the reapply rewrote
    // them.
    app.connection.baud_rate = 9600;
    app.tuning.frequency = 7'000'000;
    app.transmit.tx_lock = !c.tx_lock; // so that the import has to change it
    // Only the case's keys are stored, so every other key reads as at a fresh start.
    ASSERT_TRUE(upsert_settings(c.stored).ok());
    reapply_imported_settings(app);
    EXPECT_EQ(app.connection.baud_rate, c.baud_rate);
    EXPECT_EQ(app.tuning.frequency, c.frequency);
    EXPECT_EQ(app.transmit.tx_lock, c.tx_lock);
}

// Baud must read as an unsigned decimal within 32 bits: "+19200" reads, while a minus sign,
// letters, an empty text and 4294967296 fall back to 115200, and a missing baud takes the selected
// model's default. Frequency must be a whole number within the model's range, so -5 gives 30,000
// and 145,500,000 gives 74,800,000 on the default model; with active_vfo 1 the running frequency
// is VFO B's. For tx_lock only "1" reads as true.
INSTANTIATE_TEST_SUITE_P(
    Table, ReapplySettings,
    ::testing::Values(
        ReapplyCase{"baud 19200", {{"baud_rate", "19200"}}, 19200, 14'074'000, false},
        ReapplyCase{"baud +19200", {{"baud_rate", "+19200"}}, 19200, 14'074'000, false},
        ReapplyCase{"baud -9600", {{"baud_rate", "-9600"}}, 115200, 14'074'000, false},
        ReapplyCase{"baud 96OO", {{"baud_rate", "96OO"}}, 115200, 14'074'000, false},
        ReapplyCase{"baud empty", {{"baud_rate", ""}}, 115200, 14'074'000, false},
        ReapplyCase{"baud overflow", {{"baud_rate", "4294967296"}}, 115200, 14'074'000, false},
        ReapplyCase{
            "baud missing, IC-7100", {{"selected_radio", "IC-7100"}}, 19200, 14'074'000, false},
        ReapplyCase{"frequency -5", {{"frequency", "-5"}}, 115200, 30'000, false},
        ReapplyCase{"frequency 7.1", {{"frequency", "7.1"}}, 115200, 14'074'000, false},
        ReapplyCase{"2 m on an IC-7300", {{"frequency", "145500000"}}, 115200, 74'800'000, false},
        ReapplyCase{"2 m on an IC-705",
                    {{"selected_radio", "IC-705"}, {"frequency", "145500000"}},
                    115200,
                    145'500'000,
                    false},
        ReapplyCase{"VFO B active",
                    {{"frequency_a", "7000000"}, {"frequency_b", "21000000"}, {"active_vfo", "1"}},
                    115200,
                    21'000'000,
                    false},
        ReapplyCase{"tx_lock true", {{"tx_lock", "true"}}, 115200, 14'074'000, false},
        ReapplyCase{"tx_lock 1", {{"tx_lock", "1"}}, 115200, 14'074'000, true}),
    test::ByLabel());

// The running state after an import is the one the next start would read, and the save at
// exit writes it back instead of undoing the import.
TEST(ReapplySettings, TheWholeStateFollowsTheImportAndTheExitSaveKeepsIt) {
    AppFixture f;
    StationApp app = f.build();
    // A second app from the same fixture is changed by hand; its settings, written out as CSV,
    // become the file to import, so the imported app must end with the same pairs.
    StationApp wanted = f.build();
    wanted.selected_theme = Theme::Light;
    // Spaces around the port name must survive the round trip.
    wanted.connection.port_name = " /dev/ttyACM0 ";
    wanted.tuning.vfo_a.frequency = 7'074'000;
    wanted.tuning.vfo_b.frequency = 10'136'000;
    wanted.tuning.active_vfo = 1;
    wanted.tuning.vfo_b.mode = Mode::Cw;
    // Brings the running frequency and mode in line with the active VFO B before the pairs are
    // taken, as the checks after the import expect.
    load_current_from_active_vfo(wanted);
    wanted.levels.af_gain = 12;
    wanted.scope.scope_waterfall_palette = 3;
    wanted.scope.scope_waterfall_offset = 30.5f;
    wanted.scope.scope_waterfall_height = 250;
    wanted.windows.show_keyer_window = true;
    wanted.windows.show_vfo_window = false;
    wanted.windows.geometry_of(WindowKind::Csv) = {500, 300, 40, -8};
    // Quotes and a semicolon exercise the CSV escaping out and back.
    wanted.keyer.slots[4].label = "CQ \"DX\"; 40 m";
    wanted.keyer.slots[4].duration = 7.5f;
    wanted.keyer.keyer_chosen_device = "1. Speakers (Realtek)";
    std::string file = "key;value\n";
    for (const SettingsPair& p : settings_pairs(wanted)) {
        // Each key and value is escaped so a separator inside a value survives the file.
        file += escape_csv_field(p.key) + ";" + escape_csv_field(p.value) + "\n";
    }
    test::write_file("settings_backup.csv", file);
    // All true, so the check after the import shows the reapply resets every flag.
    app.windows.geometry_applied.fill(true);
    // Three history lines of width 475 at level 90, to be kept and drawn again at the imported
    // height.
    for (int i = 0; i < 3; ++i) {
        push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    }

    ASSERT_TRUE(import_settings_csv("settings_backup.csv").ok());
    reapply_imported_settings(app);

    EXPECT_EQ(settings_pairs(app), settings_pairs(wanted));
    EXPECT_EQ(app.tuning.frequency, 10'136'000u);
    EXPECT_EQ(app.tuning.mode, Mode::Cw);
    // The keyer follows the imported window flag, and its status is refreshed for the imported
    // manual label.
    EXPECT_TRUE(app.keyer.window_open);
    EXPECT_EQ(app.keyer.audio_status, "Manuel : Speakers (Realtek)");
    EXPECT_EQ(app.windows.geometry_applied, (std::array<bool, kStoredWindowCount>{}));
    // Same width, more rows: the history stays and the image has the new row count.
    EXPECT_EQ(app.scope.line_history.size(), 3u);
    // 475 columns by the imported 250 rows; the first pixel is the history's level 90 coloured
    // with the imported offset and palette.
    EXPECT_EQ(app.scope.waterfall_image.size(), 475u * 250u);
    EXPECT_EQ(app.scope.waterfall_image[0],
              waterfall_colour(90, 30.5f, app.scope.scope_waterfall_gain, 3));

    // The exit save must write the imported state back, so a fresh app from the same services
    // reads the wanted pairs.
    save_settings(app);
    EXPECT_EQ(settings_pairs(new_station_app(f.services())), settings_pairs(wanted));
}

TEST(ReapplySettings, AnotherWaterfallWidthEmptiesTheHistory) {
    AppFixture f;
    StationApp app = f.build();
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    // The stored width differs from the history lines' 475, so those lines cannot be reused.
    ASSERT_TRUE(upsert_settings({{"scope_waterfall_width", "689"}}).ok());
    reapply_imported_settings(app);
    EXPECT_TRUE(app.scope.line_history.empty());
    // The image is rebuilt at 689 columns with the height unchanged at 100 rows, and the smoothed
    // line takes the new width.
    EXPECT_EQ(app.scope.waterfall_image.size(), 689u * 100u);
    EXPECT_EQ(app.scope.smoothed_line.size(), 689u);
}

TEST(ReapplySettings, KeysTheTableLacksTakeTheirDefaults) {
    AppFixture f;
    StationApp app = f.build();
    // Defaults of a fresh start, taken before the running values are changed by hand.
    const std::vector<SettingsPair> defaults = settings_pairs(app);
    app.connection.port_name = "/dev/ttyUSB3";
    app.transmit.tx_lock = true;
    app.windows.geometry_of(WindowKind::Vfo).x = 5;
    reapply_imported_settings(app); // nothing stored: what a start would give
    EXPECT_EQ(settings_pairs(app), defaults);
}

// The CSV window's import: what the file holds is taken, what it lacks keeps the running value
// (even one never saved), and a failed import changes nothing that runs.
TEST(ImportSettingsBackup, KeysTheFileLacksKeepTheirRunningValues) {
    AppFixture f;
    StationApp app = f.build();
    app.connection.port_name = "/dev/ttyUSB3";
    app.levels.af_gain = 17;
    // Only two keys are in the file; the port name, never saved, must keep its running value.
    test::write_file("partial.csv", "key;value\nselected_theme;Light\naf_gain;40\n");
    ASSERT_TRUE(import_settings_backup(app, "partial.csv").ok());
    EXPECT_EQ(app.selected_theme, Theme::Light);
    EXPECT_EQ(app.levels.af_gain, 40);
    EXPECT_EQ(app.connection.port_name, "/dev/ttyUSB3");

    app.connection.port_name = "/dev/ttyUSB4";
    // A missing file fails before anything running changes, so the later port name and the
    // imported gain both stay.
    EXPECT_FALSE(import_settings_backup(app, "missing.csv").ok());
    EXPECT_EQ(app.connection.port_name, "/dev/ttyUSB4");
    EXPECT_EQ(app.levels.af_gain, 40);
}

// A base another connection holds locked costs one busy wait, then the error: nothing is
// stored and the running state is not read again. Two waits (the running settings first, then
// the file) would take twice the busy timeout of 5 s.
TEST(ImportSettingsBackup, ALockedBaseCostsOneWaitThenTheError) {
    AppFixture f;
    StationApp app = f.build();
    app.levels.af_gain = 17;
    test::write_file("in.csv", "key;value\naf_gain;40\n");
    const SettingsMap before = load_settings();
    std::optional<test::RawConnection> lock;
    // Another connection holds the database write lock for the whole import.
    lock.emplace(test::kHoldWriteLock);
    const auto started = std::chrono::steady_clock::now();
    const Result<std::string> imported = import_settings_backup(app, "in.csv");
    const auto waited = std::chrono::steady_clock::now() - started;
    lock.reset();
    ASSERT_FALSE(imported.ok());
    EXPECT_EQ(imported.error(), "database is locked");
    // Under 9 s leaves room for one 5 s busy wait but not for two.
    EXPECT_LT(waited, std::chrono::seconds(9));
    // Nothing was stored and the running gain keeps 17 instead of the file's 40.
    EXPECT_EQ(load_settings(), before);
    EXPECT_EQ(app.levels.af_gain, 17);
}

// A value beyond the bound is cut at a UTF-8 boundary and the status says which key; a key
// beyond it is left out and counted. Neither slows the program afterwards.
TEST(ImportSettingsBackup, OverlongValuesAreCutAndNamed) {
    AppFixture f;
    StationApp app = f.build();
    // kMaxSettingBytes - 1 bytes of 'a' then the two-byte é: cutting at the bound would split the
    // é, so the value ends one byte short, after the last whole character.
    const std::string label = std::string(kMaxSettingBytes - 1, 'a') + "é" + std::string(100, 'b');
    // The second key is one byte past the bound and is left out, while the gain row after it is
    // still read.
    test::write_file("in.csv", "key;value\nkeyer_label_0;" + label + "\n" +
                                   std::string(kMaxSettingBytes + 1, 'k') + ";x\naf_gain;40\n");
    const Result<std::string> imported = import_settings_backup(app, "in.csv");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value(),
              " (valeur tronquée à 4096 octets : keyer_label_0 ; 1 clé trop longue ignorée)");
    EXPECT_EQ(app.keyer.slots[0].label, std::string(kMaxSettingBytes - 1, 'a'));
    EXPECT_EQ(app.levels.af_gain, 40);
    // The stored key count equals the app's pair count, which it would exceed had the long key
    // been added.
    EXPECT_EQ(load_settings().size(), settings_pairs(app).size()) << "the long key is not stored";
}

// A value stored longer than the bound (by an earlier version, another tool) is cut when read.
TEST(ImportSettingsBackup, OverlongStoredValuesAreCutAtStart) {
    AppFixture f;
    // A million bytes then é is cut to exactly kMaxSettingBytes, the é lying past the bound, while
    // the other key of the same slot reads unchanged.
    StationApp app = f.build(
        {{"keyer_label_3", std::string(1'000'000, 'x') + "é"}, {"keyer_mp3path_3", "ok.mp3"}});
    EXPECT_EQ(app.keyer.slots[3].label, std::string(kMaxSettingBytes, 'x'));
    EXPECT_EQ(app.keyer.slots[3].mp3path, "ok.mp3");
}

TEST(SettingsImportNote, NamesAFewCutKeysAndCountsTheRest) {
    struct Case {
        // In the cases, the brace lists fill, after an empty first member, the cut keys, the count
        // of overlong keys and, when given, the count of ignored lines.
        SettingsBackup backup;
        bool kept_for_next_connection;
        std::string note;
    };
    // At most three cut keys are named and the rest counted, singular or plural; both counts share
    // one bracket joined by " ; ", an empty backup with nothing held gives an empty note, and held
    // link settings give their own note.
    const Case cases[] = {
        {{}, false, ""},
        {{{}, {"a", "b", "c", "d", "e"}, 0},
         false,
         " (valeurs tronquées à 4096 octets : a, b, c et 2 autres)"},
        {{{}, {"a", "b", "c", "d"}, 0},
         false,
         " (valeurs tronquées à 4096 octets : a, b, c et 1 autre)"},
        {{{}, {"a"}, 0}, false, " (valeur tronquée à 4096 octets : a)"},
        {{{}, {}, 2}, false, " (2 clés trop longues ignorées)"},
        {{{}, {}, 1}, false, " (1 clé trop longue ignorée)"},
        {{{}, {}, 0, 1}, false, " (1 ligne ignorée)"},
        {{{}, {}, 1, 3}, false, " (1 clé trop longue ignorée ; 3 lignes ignorées)"},
        {{}, true, " (modèle, ports et débit importés gardés pour la prochaine connexion)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings_import_note(c.backup, c.kept_for_next_connection), c.note);
    }
}

struct ImportedFrequencyCase {
    const char* label;
    std::string file;
    std::uint64_t frequency;
};
class ImportedFrequency : public ::testing::TestWithParam<ImportedFrequencyCase> {};

// The file's `frequency` is tuned to after the rest, within the model's range: the VFO takes
// it and the save at exit keeps it. A file without one (or with one that does not read) keeps
// the active VFO's frequency.
TEST_P(ImportedFrequency, IsTunedToAndKeptByTheExitSave) {
    const ImportedFrequencyCase& c = GetParam();
    AppFixture f;
    StationApp app = f.build();
    // Each file starts with the header row the importer reads first.
    test::write_file("in.csv", "key;value\n" + c.file);
    const Result<std::string> imported = import_settings_backup(app, "in.csv");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(app.tuning.frequency, c.frequency);
    EXPECT_EQ(app.tuning.vfo_a.frequency, c.frequency);
    // The shown frequency text is rebuilt from the tuned frequency as well.
    EXPECT_EQ(app.tuning.frequency_text, frequency_text_of(c.frequency));
    save_settings(app);
    // A fresh start after the exit save reads the same frequency.
    EXPECT_EQ(new_station_app(f.services()).tuning.frequency, c.frequency);
}

// frequency is applied after the VFO keys wherever it stands in the file, so it wins over
// frequency_a and is clamped to the model's range. Without a readable frequency the active VFO A's
// value is kept, which is 3,650,000 when imported and the default 14,074,000 otherwise.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportedFrequency,
    ::testing::Values(
        ImportedFrequencyCase{"frequency alone", "frequency;7100000\n", 7'100'000},
        ImportedFrequencyCase{"below the range", "frequency;-5\n", 30'000},
        ImportedFrequencyCase{"2 m on an IC-7300", "frequency;145500000\n", 74'800'000},
        ImportedFrequencyCase{"2 m on an IC-705", "selected_radio;IC-705\nfrequency;145500000\n",
                              145'500'000},
        ImportedFrequencyCase{"after the VFO's", "frequency;7100000\nfrequency_a;3650000\n",
                              7'100'000},
        ImportedFrequencyCase{"not a whole number", "frequency;7.1\n", 14'074'000},
        ImportedFrequencyCase{"none, the VFO's", "frequency_a;3650000\n", 3'650'000}),
    test::ByLabel());

// While connected, an import keeps the link's model, ports and rate (the bar says what runs),
// stores the imported ones for the next connection, which takes them, and leaves push-to-talk
// alone: a keyed radio is neither keyed again nor released by it.
TEST(ImportSettingsBackup, WhileConnectedTheLinkKeepsItsSettingsAndPushToTalk) {
    AppFixture f;
    StationApp app = f.build();
    app.connection.port_name = "/dev/ttyUSB0";
    // Attached as synced, so the link counts as online and imported levels are sent to it.
    test::TestLink link = test::TestLink::attach(app, true);
    // Keyed before the import to show that the import neither keys again nor releases.
    app.transmit.transmitting = true;
    // The bar text before the import, which must not change while the link runs.
    const std::string online = link_state_text(app);
    test::write_file("in.csv", "key;value\nselected_radio;IC-705\nport_name;/dev/ttyACM7\n"
                               "baud_rate;9600\nproxy_port_name;/dev/pts/9\naf_gain;33\n"
                               "frequency;145500000\n");

    const Result<std::string> imported = import_settings_backup(app, "in.csv");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value(),
              " (modèle, ports et débit importés gardés pour la prochaine connexion)");
    EXPECT_EQ(link_state_text(app), online);
    // The model in use stays the default one, so the imported 145,500,000 Hz is clamped to its
    // range.
    EXPECT_EQ(app.connection.selected_radio, RadioModel::Ic7300);
    EXPECT_EQ(app.tuning.frequency, 74'800'000u) << "within the range of the radio in use";
    // Commands the import queued: the imported gain is among them and no push-to-talk command is.
    const std::vector<std::string> sent = test::described(link.drain());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SetAfGain(33)"), sent.end());
    for (const std::string& command : sent) {
        EXPECT_FALSE(command.starts_with("SetPtt")) << command;
    }
    EXPECT_TRUE(app.transmit.transmitting);

    // A save meanwhile stores the imported ones; the end of the link takes them.
    save_settings(app);
    // The save stores the imported link settings although the running ones still differ.
    EXPECT_EQ(load_settings().at("selected_radio"), "IC-705");
    EXPECT_EQ(load_settings().at("port_name"), "/dev/ttyACM7");
    // Ending the link applies the held model, ports and rate and clears next_connection.
    disconnect(app);
    EXPECT_EQ(app.connection.selected_radio, RadioModel::Ic705);
    EXPECT_EQ(app.connection.port_name, "/dev/ttyACM7");
    EXPECT_EQ(app.connection.baud_rate, 9600u);
    EXPECT_EQ(app.connection.bridge_port_name, "/dev/pts/9");
    EXPECT_FALSE(app.connection.next_connection);
    save_settings(app);
    const StationApp next_start = new_station_app(f.services());
    EXPECT_EQ(next_start.connection.selected_radio, RadioModel::Ic705);
    EXPECT_EQ(next_start.connection.baud_rate, 9600u);
}

// The same settings as the link's are nothing to wait for.
TEST(ImportSettingsBackup, WhileConnectedTheLinksOwnSettingsAreNoNews) {
    AppFixture f;
    StationApp app = f.build();
    test::TestLink link = test::TestLink::attach(app, true);
    // The file's model is the one the link already uses, so nothing is held for later and the note
    // is empty.
    test::write_file("in.csv", "key;value\nselected_radio;IC-7300\naf_gain;33\n");
    const Result<std::string> imported = import_settings_backup(app, "in.csv");
    ASSERT_TRUE(imported.ok()) << imported.error();
    EXPECT_EQ(imported.value(), "");
    EXPECT_FALSE(app.connection.next_connection);
}

TEST(ReapplySettings, AFrequencyChangeRefreshesTheEibiLists) {
    AppFixture f;
    StationApp app = f.build();
    test::write_file("eibi.csv", "frequency;station;time;language;target\n"
                                 "7100000;Radio Sept;0000-2400;F;EU\n");
    ASSERT_TRUE(import_eibi_csv("eibi.csv").ok());
    // 7,101,000 Hz lies 1 kHz from the imported station's 7,100,000, close enough for the nearby
    // list.
    ASSERT_TRUE(upsert_settings({{"frequency", "7101000"}}).ok());
    reapply_imported_settings(app);
    EXPECT_EQ(app.tuning.frequency, 7'101'000u);
    EXPECT_EQ(app.tuning.vfo_a.frequency, 7'101'000u);
    ASSERT_EQ(app.eibi.nearby.size(), 1u);
    EXPECT_EQ(app.eibi.nearby[0].station, "Radio Sept");
}

// A radio online is told the imported state at once; one still waiting, or none, is not.
TEST(ReapplySettings, ARadioOnlineIsSentTheImportedState) {
    // Run once with the link online and once with it still waiting.
    for (const bool synced : {true, false}) {
        AppFixture f;
        StationApp app = f.build();
        test::TestLink link = test::TestLink::attach(app, synced);
        ASSERT_TRUE(
            upsert_settings({{"mode", "LSB"}, {"frequency", "3650000"}, {"af_gain", "33"}}).ok());
        reapply_imported_settings(app);
        const std::vector<std::string> sent = test::described(link.drain());
        // A link not yet synced is sent nothing.
        if (!synced) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        // The reapply must have sent exactly what a full push leaving push-to-talk alone sends,
        // pushed again here for comparison.
        push_full_state(app, PushPtt::Leave);
        EXPECT_EQ(sent, test::described(link.drain()));
        for (const char* expected :
             {"SetFrequency(3650000)", "SetMode(filter 1, LSB)", "SetAfGain(33)"}) {
            EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end()) << expected;
        }
        // The link records the frequency it last sent.
        EXPECT_EQ(app.link.last_frequency_sent, 3'650'000u);
    }
}

} // namespace
} // namespace talvane
