/*
 * Tests the GUI's memory and band helpers: which band buttons light for a frequency on each radio
 * model, how memories are picked by nearness and by category, how the memory form reads and writes
 * frequencies, the texts shown for rows and searches, and how settings written to the store are
 * reapplied to a running StationApp. Most cases are table-driven parameterised tests. The reapply
 * tests build the app through AppFixture and store one or more keys with upsert_settings before
 * each call to reapply_imported_settings.
 */
#include "gui/app/memory_tools.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "database/csv_backup.hpp"

namespace talvane {
namespace {

using test::AppFixture;

// Collects the label of each kBandTable button that sits on a row the model shows and is selected
// at hz, in table order. For example, 3 500 000 Hz on an IC-7300 gives {"80m", "88m"}, so two
// buttons can light at once.
std::vector<std::string> selected_labels(std::uint64_t hz, RadioModel model) {
    std::vector<std::string> out;
    for (const BandButton& band : kBandTable) {
        if (band_row_shown(band.row, model) && band_selected(band, hz)) {
            out.emplace_back(band.label);
        }
    }
    return out;
}

// One table row: the frequency, the model, what is_in_listed_band must answer, and the labels
// expected to light.
struct BandCase {
    std::uint64_t hz;
    RadioModel model;
    bool listed;
    std::vector<std::string> selected;
};

class ListedBand : public ::testing::TestWithParam<BandCase> {};

// Both answers are checked together. In every row of the table, listed is true exactly when at
// least one shown button lights.
TEST_P(ListedBand, FollowsTheButtonsTheModelShows) {
    const BandCase& c = GetParam();
    EXPECT_EQ(is_in_listed_band(c.hz, c.model), c.listed);
    EXPECT_EQ(selected_labels(c.hz, c.model), c.selected);
}

// The edges: 14 350 000 Hz is still 20m, but one hertz above it is not listed. 145 500 000 Hz
// lights a button on the IC-705 but none on the IC-7300 or IC-7610. 30 000 Hz lights nothing even
// on the IC-705.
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
                      BandCase{30'000, RadioModel::Ic705, false, {}}));

// Only frequency, category and name are set; every other field keeps its Memory default, which the
// detail-text test below relies on.
Memory memory_at(std::uint64_t hz, std::string category = "A", std::string name = "m") {
    Memory m;
    m.frequency = hz;
    m.category = std::move(category);
    m.name = std::move(name);
    return m;
}

// 2000 Hz away on either side still counts as near, but 2001 Hz does not. Results keep the list's
// order ("below 2000", "above 2000", "same") rather than being sorted by distance.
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

// collect_categories keeps every entry in list order, duplicates included. sorted_categories drops
// the repeated "SWL" and orders by raw bytes, so case and a trailing space make distinct
// categories. filter_by_category matches exactly, so "swl" and "swl " are left out.
TEST(MemoryLists, CategoriesSortByBytesAndFilterMatchesExactly) {
    const std::vector<Memory> list = {memory_at(1, "swl"), memory_at(2, "SWL"),
                                      memory_at(3, "⏰ X"), memory_at(4, "SWL"),
                                      memory_at(5, "Éa"),  memory_at(6, "swl ")};
    EXPECT_EQ(collect_categories(list),
              (std::vector<std::string>{"swl", "SWL", "⏰ X", "SWL", "Éa", "swl "}));
    // 'S' < 's' < "swl " < 0xC3 (É) < 0xE2 (⏰) as bytes.
    EXPECT_EQ(sorted_categories(list),
              (std::vector<std::string>{"SWL", "swl", "swl ", "Éa", "⏰ X"}));
    const std::vector<Memory> swl = filter_by_category(list, "SWL");
    ASSERT_EQ(swl.size(), 2u);
    EXPECT_EQ(swl[0].frequency, 2u);
    EXPECT_EQ(swl[1].frequency, 4u);
}

// The form text and the MHz value expected from it; nullopt means the text is refused.
struct FormFrequencyCase {
    const char* text;
    std::optional<double> mhz;
};

class FormFrequency : public ::testing::TestWithParam<FormFrequencyCase> {};

// A comma reads as the decimal point. Leading or trailing spaces, empty text, a second separator
// or a unit are refused, while a sign and exponent form ("-5", "1e1") are accepted.
TEST_P(FormFrequency, ReadsCommaAsPointAndRefusesBlanks) {
    const FormFrequencyCase& c = GetParam();
    const std::optional<double> got = parse_form_frequency(c.text);
    // Asserted first, so that *got is read only when a value was expected and found.
    ASSERT_EQ(got.has_value(), c.mhz.has_value()) << c.text;
    if (c.mhz) {
        EXPECT_DOUBLE_EQ(*got, *c.mhz) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormFrequency,
    ::testing::Values(FormFrequencyCase{"14,2", 14.2}, FormFrequencyCase{"14.2", 14.2},
                      FormFrequencyCase{"7,1", 7.1}, FormFrequencyCase{" 14.2", std::nullopt},
                      FormFrequencyCase{"14.2 ", std::nullopt}, FormFrequencyCase{"", std::nullopt},
                      FormFrequencyCase{"14,2,1", std::nullopt},
                      FormFrequencyCase{"14 MHz", std::nullopt}, FormFrequencyCase{"-5", -5.0},
                      FormFrequencyCase{"1e1", 10.0}));

// "14,2" gives 14.2 MHz, which is 14 200 000 Hz. 7.0000019 MHz is 7 000 001.9 Hz and truncates to
// 7 000 001. Negatives and NaN give 0, and 1e300 saturates to the uint64 maximum.
TEST(FormFrequency, MhzToHzTruncatesAndSaturates) {
    EXPECT_EQ(mhz_to_hz(*parse_form_frequency("14,2")), 14'200'000u);
    EXPECT_EQ(mhz_to_hz(7.0000019), 7'000'001u);
    EXPECT_EQ(mhz_to_hz(-5.0), 0u);
    EXPECT_EQ(mhz_to_hz(std::nan("")), 0u);
    EXPECT_EQ(mhz_to_hz(1e300), std::numeric_limits<std::uint64_t>::max());
}

// Neither of the first two texts may be blank, and whitespace that includes a tab and a no-break
// space counts as blank. The frequency must also pass parse_form_frequency, so " 6,175" fails on
// its leading space.
TEST(FormFrequency, SaveNeedsAFrequencyAndNonBlankTexts) {
    EXPECT_TRUE(memory_form_valid("SWL", "RFI", "6,175"));
    EXPECT_FALSE(memory_form_valid("SWL", " \t\u00a0", "6,175"));
    EXPECT_FALSE(memory_form_valid("  ", "RFI", "6,175"));
    EXPECT_FALSE(memory_form_valid("SWL", "RFI", " 6,175"));
    EXPECT_FALSE(memory_form_valid("SWL", "RFI", ""));
}

// row_mhz_text pads to two integer digits and list_mhz_text to three plus " MHz", both with three
// decimals; longer values simply grow. form_mhz_text keeps six decimals. The search text truncates
// to whole kHz, so 6 175 999 Hz gives 6175 kHz.
TEST(MemoryTexts, FrequencyDetailAndSearchTexts) {
    EXPECT_EQ(row_mhz_text(7'100'000), "07.100");
    EXPECT_EQ(row_mhz_text(145'500'000), "145.500");
    EXPECT_EQ(list_mhz_text(14'200'000), "014.200 MHz");
    EXPECT_EQ(list_mhz_text(1'296'000'000), "1296.000 MHz");
    EXPECT_EQ(form_mhz_text(14'074'000), "14.074000");
    Memory m = memory_at(14'074'000);
    m.mode = Mode::Usb;
    EXPECT_EQ(memory_detail_text(m), "[USB / FIL1 / AMP0]");
    // The data flag adds "-D" to the mode, and filter and preamp print their numbers.
    m.is_data = true;
    m.filter = 2;
    m.preamp = 1;
    EXPECT_EQ(memory_detail_text(m), "[USB-D / FIL2 / AMP1]");
    EXPECT_EQ(station_search_text("Radio Test", 6'175'300), "Radio Test 6175 kHz");
    EXPECT_EQ(station_search_text("R", 6'175'999), "R 6175 kHz");
}

// The argument is a count of seconds; whole days are dropped, so day 20 000 plus 09:05:59 gives
// hour 9, minute 5. A negative count such as -1 gives 00:00, not 23:59.
TEST(MemoryTexts, UtcTimeOfTheDay) {
    const std::int64_t day = 86'400;
    EXPECT_EQ(utc_time_of(20'000 * day + 9 * 3600 + 5 * 60 + 59).hour, 9u);
    EXPECT_EQ(utc_time_of(20'000 * day + 9 * 3600 + 5 * 60 + 59).minute, 5u);
    EXPECT_EQ(utc_time_of(23 * 3600 + 30 * 60).hour, 23u);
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
    // The one setting stored before reapplying, the model selected, and the baud rate, frequency
    // and tx_lock expected afterwards.
    const char* key;
    const char* value;
    RadioModel model;
    std::uint32_t baud_rate;
    std::uint64_t frequency;
    bool tx_lock;
};

class ReapplySettings : public ::testing::TestWithParam<ReapplyCase> {};

// Each case starts at 115 200 baud and the fixture's 14 074 000 Hz, stores one key, and checks
// that only a readable value moves its field.
TEST_P(ReapplySettings, TakesReadableValuesOnly) {
    const ReapplyCase& c = GetParam();
    AppFixture f;
    StationApp app = f.build();
    app.selected_radio = c.model;
    app.baud_rate = 115200;
    // A tx_lock case starts from the opposite value, so that it has to change it.
    app.tx_lock = std::string(c.key) == "tx_lock" ? !c.tx_lock : c.tx_lock;
    ASSERT_TRUE(upsert_settings({{c.key, c.value}}).ok());
    reapply_imported_settings(app);
    EXPECT_EQ(app.baud_rate, c.baud_rate);
    EXPECT_EQ(app.frequency, c.frequency);
    EXPECT_EQ(app.tx_lock, c.tx_lock);
}

// baud_rate takes a leading plus but keeps 115 200 for a negative value, letters, empty text, or 4
// 294 967 296 (one above the uint32 maximum). A frequency of "-5" ends at 30 000. 145 500 000 ends
// at 74 800 000 on the IC-7300 but stays as given on the IC-705. "7.1" is ignored. tx_lock takes
// "1" but not "true".
INSTANTIATE_TEST_SUITE_P(
    Table, ReapplySettings,
    ::testing::Values(
        ReapplyCase{"baud_rate", "19200", RadioModel::Ic7300, 19200, 14'074'000, false},
        ReapplyCase{"baud_rate", "+19200", RadioModel::Ic7300, 19200, 14'074'000, false},
        ReapplyCase{"baud_rate", "-9600", RadioModel::Ic7300, 115200, 14'074'000, false},
        ReapplyCase{"baud_rate", "96OO", RadioModel::Ic7300, 115200, 14'074'000, false},
        ReapplyCase{"baud_rate", "", RadioModel::Ic7300, 115200, 14'074'000, false},
        ReapplyCase{"baud_rate", "4294967296", RadioModel::Ic7300, 115200, 14'074'000, false},
        ReapplyCase{"frequency", "-5", RadioModel::Ic7300, 115200, 30'000, false},
        ReapplyCase{"frequency", "145500000", RadioModel::Ic7300, 115200, 74'800'000, false},
        ReapplyCase{"frequency", "145500000", RadioModel::Ic705, 115200, 145'500'000, false},
        ReapplyCase{"frequency", "7.1", RadioModel::Ic7300, 115200, 14'074'000, false},
        ReapplyCase{"tx_lock", "true", RadioModel::Ic7300, 115200, 14'074'000, false},
        ReapplyCase{"tx_lock", "1", RadioModel::Ic7300, 115200, 14'074'000, true}));

// With nothing stored, reapplying changes nothing. port_name is then taken verbatim, spaces
// included, and the keys not stored keep their values.
TEST(ReapplySettings, PortNameIsTakenAsStoredAndMissingKeysChangeNothing) {
    AppFixture f;
    StationApp app = f.build();
    app.port_name = "/dev/ttyUSB3";
    app.tx_lock = true;
    reapply_imported_settings(app); // nothing stored yet
    EXPECT_EQ(app.port_name, "/dev/ttyUSB3");
    EXPECT_TRUE(app.tx_lock);
    ASSERT_TRUE(upsert_settings({{"port_name", " /dev/ttyACM0 "}}).ok());
    reapply_imported_settings(app);
    EXPECT_EQ(app.port_name, " /dev/ttyACM0 ");
    EXPECT_TRUE(app.tx_lock);
    EXPECT_EQ(app.frequency, 14'074'000u);
}

// The reapplied frequency is copied to frequency_a, and eibi_nearby is refreshed from it: the
// station imported at 7 100 000 Hz is found from 7 101 000 Hz.
TEST(ReapplySettings, AFrequencyChangeRefreshesTheEibiLists) {
    AppFixture f;
    StationApp app = f.build();
    test::write_file("eibi.csv", "frequency;station;time;language;target\n"
                                 "7100000;Radio Sept;0000-2400;F;EU\n");
    ASSERT_TRUE(import_eibi_csv("eibi.csv").ok());
    ASSERT_TRUE(upsert_settings({{"frequency", "7101000"}}).ok());
    reapply_imported_settings(app);
    EXPECT_EQ(app.frequency, 7'101'000u);
    EXPECT_EQ(app.frequency_a, 7'101'000u);
    ASSERT_EQ(app.eibi_nearby.size(), 1u);
    EXPECT_EQ(app.eibi_nearby[0].station, "Radio Sept");
}

} // namespace
} // namespace talvane
