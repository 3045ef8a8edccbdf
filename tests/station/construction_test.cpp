/*
 * Builds a StationApp from stored settings through AppFixture and checks the value each key
 * yields. It covers the defaults of an empty directory, each window's starting geometry, and the
 * parse rules for unsigned, float, boolean and per-VFO keys. It also covers the baud default tied
 * to the radio model, the keyer slots, and the waterfall history file cut into rows. build seeds
 * the given key-value pairs before constructing the app, and a fresh fixture is used per case. The
 * last tests check that info.txt is created with the default wiki text only when absent, is never
 * rewritten, and is written whole or not at all.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "station/app_fixture.hpp"
#include "station/wiki_text.hpp"
#include "support/child_process.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::AppFixture;
using test::PrintTo;

// No stored keys, no history file and no info.txt; the build itself creates info.txt and
// memories.db, as the last two checks show.
TEST(Construction, EmptyDirectoryGivesEveryInitialValue) {
    AppFixture f;
    StationApp app = f.build();

    EXPECT_EQ(app.tuning.frequency, 14'074'000u);
    EXPECT_EQ(app.tuning.vfo_a.frequency, 14'074'000u);
    EXPECT_EQ(app.tuning.vfo_b.frequency, 14'074'000u);
    // The text is the frequency in MHz with six decimals: 14074000 Hz gives 14.074000.
    EXPECT_EQ(app.tuning.frequency_text, "14.074000");
    // The last frequency sent starts equal to the tuned frequency.
    EXPECT_EQ(app.link.last_frequency_sent, app.tuning.frequency);
    EXPECT_EQ(app.tuning.mode, Mode::Usb);
    EXPECT_EQ(app.tuning.filter, 1);
    EXPECT_EQ(app.connection.selected_radio, RadioModel::Ic7300);
    EXPECT_EQ(app.connection.baud_rate, 115200u);
    EXPECT_EQ(app.connection.port_name, "/dev/ttyUSB0"); // no port listed
    EXPECT_EQ(app.selected_theme, Theme::Dark);
    EXPECT_EQ(app.tuning.vfo_step, 10u);
    EXPECT_EQ(app.levels.af_gain, 60);
    EXPECT_EQ(app.levels.rf_gain, 255);
    EXPECT_EQ(app.levels.agc, 2);
    EXPECT_TRUE(app.windows.show_vfo_window && app.windows.show_mid_window &&
                app.windows.show_right_window);
    EXPECT_FALSE(app.windows.show_keyer_window || app.windows.show_clock_window ||
                 app.windows.show_menu_window);
    EXPECT_EQ(app.windows.geometry, default_window_geometry());
    EXPECT_EQ(app.scope.scope_span, 50'000u);
    EXPECT_FLOAT_EQ(app.scope.scope_waterfall_offset, 25.0f);
    EXPECT_FLOAT_EQ(app.scope.scope_waterfall_gain, 1.0f);
    // The image starts at the default 475 points wide by 100 rows, one Rgba per point.
    EXPECT_EQ(app.scope.waterfall_image.size(), 475u * 100u);
    EXPECT_TRUE(app.scope.line_history.empty());
    EXPECT_EQ(app.keyer.slots[0].label, "Slot Mémoire #1");
    EXPECT_EQ(app.keyer.keyer_chosen_device, "Sélection automatique");
    EXPECT_EQ(app.status_text, "Prêt (memories.db actif)");
    EXPECT_EQ(app.csv.status, "En attente...");
    // A fresh memories.db yields 23 memories.
    EXPECT_EQ(app.memories.size(), 23u);
    EXPECT_FALSE(app.link.connected);
    EXPECT_FALSE(app.link.command_tx.has_value());
    // The last user change is stamped with the fixture clock's current time.
    EXPECT_EQ(app.link.last_user_change, f.clock.now());
    EXPECT_EQ(app.wiki_text, default_wiki_text());
    EXPECT_TRUE(std::filesystem::exists("info.txt"));
    EXPECT_TRUE(std::filesystem::exists("memories.db"));
}

// Where each window opens before the user has moved or resized it.
TEST(Construction, EachWindowStartsAtItsOwnSizeAndPosition) {
    struct Case {
        WindowKind kind;
        // Width and height are the inner size; x and y are the outer position.
        WindowGeometry geometry; // inner width and height, outer x and y
    };
    const Case cases[] = {
        {WindowKind::Vfo, {280, 420, 100, 100}},
        {WindowKind::Reception, {280, 420, 400, 100}},
        {WindowKind::Bands, {280, 420, 700, 100}},
        {WindowKind::Scope, {600, 360, 200, 550}},
        {WindowKind::Keyer, {550, 420, 300, 300}},
        {WindowKind::Clock, {220, 120, 500, 300}},
        {WindowKind::Menu, {260, 450, 200, 200}},
        {WindowKind::MemoryManager, {650, 500, 300, 200}},
        {WindowKind::Config, {380, 340, 300, 200}},
        {WindowKind::Wiki, {540, 420, 300, 200}},
        {WindowKind::Csv, {420, 360, 300, 200}},
    };
    // Keeps the table complete: it must hold exactly one case per stored window kind.
    ASSERT_EQ(std::size(cases), kStoredWindowCount);
    AppFixture f;
    StationApp app = f.build();
    for (const Case& c : cases) {
        // The key prefix is printed so a failing case names its window.
        EXPECT_EQ(app.windows.geometry_of(c.kind), c.geometry) << window_info(c.kind).key_prefix;
    }
}

// Each block uses its own fixture, so the port lists and stored values do not mix.
TEST(Construction, FirstListedPortIsTheDefaultAndAStoredEmptyPortStaysEmpty) {
    {
        AppFixture f;
        f.ports = {"/dev/ttyACM0", "/dev/ttyUSB3"};
        StationApp app = f.build();
        EXPECT_EQ(app.connection.port_name, "/dev/ttyACM0");
        EXPECT_EQ(app.connection.available_ports, f.ports);
    }
    {
        AppFixture f;
        f.ports = {"/dev/ttyACM0"};
        // A stored empty port is kept and is not replaced by the first listed port.
        StationApp app = f.build({{"port_name", ""}});
        EXPECT_EQ(app.connection.port_name, "");
    }
    {
        AppFixture f;
        StationApp app = f.build({{"port_name", "COM3 "}});
        // No trimming happens at load; trimming belongs to bridge_port_from_setting.
        EXPECT_EQ(app.connection.port_name, "COM3 "); // taken exactly as stored
    }
}

// A stored af_gain text and the value expected from it; 60 is the default taken when the text is
// refused.
struct LevelCase {
    const char* stored;
    std::uint8_t expected;
};

// Names each parameter case after its stored text, so a failing case reads by its input.
std::string label_of(const LevelCase& c) {
    return test::spelled(c.stored);
}

class UnsignedKeyRule : public ::testing::TestWithParam<LevelCase> {};

// Accepted text is an optional single plus followed by decimal digits in 0..255: "+5" gives 5 and
// "007" gives 7. A sign of minus, a doubled plus, spaces, a decimal point, hex or a value of 256
// all give the default 60.
TEST_P(UnsignedKeyRule, AfGainAcceptsOnlyPlainDigitsThatFit) {
    AppFixture f;
    StationApp app = f.build({{"af_gain", GetParam().stored}});
    EXPECT_EQ(app.levels.af_gain, GetParam().expected) << "stored \"" << GetParam().stored << "\"";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsignedKeyRule,
                         ::testing::Values(LevelCase{"5", 5}, LevelCase{"+5", 5},
                                           LevelCase{"007", 7}, LevelCase{"255", 255},
                                           LevelCase{"256", 60}, LevelCase{"-1", 60},
                                           LevelCase{"5.0", 60}, LevelCase{" 5", 60},
                                           LevelCase{"5 ", 60}, LevelCase{"", 60},
                                           LevelCase{"++5", 60}, LevelCase{"0x10", 60}),
                         test::ByLabel());

// A stored vfo_window_width text and the width expected; 280 is the Vfo window's default width.
struct FloatCase {
    const char* stored;
    float expected;
};

std::string label_of(const FloatCase& c) {
    return test::spelled(c.stored);
}

class FloatKeyRule : public ::testing::TestWithParam<FloatCase> {};

// Exponents in either case, a leading or trailing dot and a minus sign are read. A comma,
// surrounding spaces, an underscore, hex, the empty text or a lone dot keep 280.
TEST_P(FloatKeyRule, WindowWidthFollowsTheDecimalFloatGrammar) {
    AppFixture f;
    StationApp app = f.build({{"vfo_window_width", GetParam().stored}});
    EXPECT_FLOAT_EQ(app.windows.geometry_of(WindowKind::Vfo).width, GetParam().expected)
        << "stored \"" << GetParam().stored << "\"";
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatKeyRule,
                         ::testing::Values(FloatCase{"1e3", 1000}, FloatCase{"1.5E2", 150},
                                           FloatCase{"-8", -8}, FloatCase{".5", 0.5f},
                                           FloatCase{"5.", 5}, FloatCase{"3,5", 280},
                                           FloatCase{" 300", 280}, FloatCase{"1_000", 280},
                                           FloatCase{"0x10", 280}, FloatCase{"", 280},
                                           FloatCase{".", 280}),
                         test::ByLabel());

// Float keys accept infinity and not-a-number as stored; nothing bounds them here.
TEST(Construction, FloatKeysTakeInfinityAndNotANumber) {
    AppFixture f;
    StationApp app = f.build({{"keyer_duration_0", "inf"}, {"keyer_interval_0", "NaN"}});
    EXPECT_TRUE(std::isinf(app.keyer.slots[0].duration));
    EXPECT_TRUE(std::isnan(app.keyer.slots[0].interval));
}

// Only the exact text "1" is true. "true", "", "01" and " 1" all read as false, while a missing
// key keeps its default.
TEST(Construction, BooleansAreTrueOnlyForExactlyOne) {
    AppFixture f;
    StationApp app = f.build({{"show_vfo_window", "true"},
                              {"show_mid_window", ""},
                              {"show_clock_window", "1"},
                              {"attenuator", "01"},
                              {"tuner", " 1"},
                              {"tx_lock", "1"}});
    EXPECT_FALSE(app.windows.show_vfo_window);
    EXPECT_FALSE(app.windows.show_mid_window);
    EXPECT_TRUE(app.windows.show_right_window); // missing: default
    EXPECT_TRUE(app.windows.show_clock_window);
    EXPECT_FALSE(app.switches.attenuator);
    EXPECT_FALSE(app.switches.tuner);
    EXPECT_TRUE(app.transmit.tx_lock);
}

// A per-VFO key that is missing or unreadable falls back to the matching current-value key. The
// exception is an unreadable mode text, which gives USB even when a mode key is stored.
TEST(Construction, PerVfoKeysFallBackToTheCurrentValueKeys) {
    AppFixture f;
    StationApp app = f.build({{"frequency", "7100000"},
                              {"frequency_a", "abc"},
                              {"mode", "CW"},
                              {"mode_a", "usb?"},
                              {"filter", "2"},
                              {"is_data_mode", "1"},
                              {"is_data_mode_b", "0"}});
    EXPECT_EQ(app.tuning.vfo_a.frequency, 7'100'000u); // unreadable: the current-value key
    EXPECT_EQ(app.tuning.vfo_b.frequency, 7'100'000u); // missing: the same
    EXPECT_EQ(app.tuning.frequency, 7'100'000u);
    EXPECT_EQ(app.tuning.frequency_text, "7.100000");
    EXPECT_EQ(app.tuning.vfo_a.mode, Mode::Usb); // unreadable mode text: USB, not the mode key
    EXPECT_EQ(app.tuning.vfo_b.mode, Mode::Cw);
    // active_vfo is not stored, so VFO A is active and the current mode follows it.
    EXPECT_EQ(app.tuning.mode, Mode::Usb);
    EXPECT_EQ(app.tuning.vfo_a.filter, 2);
    EXPECT_EQ(app.tuning.vfo_b.filter, 2);
    EXPECT_TRUE(app.tuning.vfo_a.is_data_mode);
    EXPECT_FALSE(app.tuning.vfo_b.is_data_mode);
}

// Any readable active_vfo other than 0 selects VFO B, and the stored value stays as read (2). The
// current frequency, mode and last frequency sent then come from VFO B.
TEST(Construction, AnyActiveVfoOtherThanZeroSelectsVfoB) {
    AppFixture f;
    StationApp app = f.build({{"frequency_a", "7000000"},
                              {"frequency_b", "21000000"},
                              {"mode_b", "LSB"},
                              {"active_vfo", "2"}});
    EXPECT_EQ(app.tuning.active_vfo, 2);
    EXPECT_EQ(app.tuning.frequency, 21'000'000u);
    EXPECT_EQ(app.tuning.mode, Mode::Lsb);
    EXPECT_EQ(app.link.last_frequency_sent, 21'000'000u);

    AppFixture g;
    // "B" is unreadable, so active_vfo stays 0 and VFO A is used.
    StationApp unreadable = g.build({{"frequency_a", "7000000"}, {"active_vfo", "B"}});
    EXPECT_EQ(unreadable.tuning.active_vfo, 0);
    EXPECT_EQ(unreadable.tuning.frequency, 7'000'000u);
}

// The model's own baud (19200 for the IC-7100) applies only when baud_rate is missing. An empty or
// unreadable baud_rate gives 115200. The model name must match exactly, so "ic-7100" falls back to
// the IC-7300. 4294967295 is the largest readable baud and one more is refused.
TEST(Construction, BaudRateDefaultFollowsTheModelOnlyWhenMissing) {
    struct Case {
        std::vector<SettingsPair> stored;
        RadioModel model;
        std::uint32_t baud;
    };
    const Case cases[] = {
        {{{"selected_radio", "IC-7100"}}, RadioModel::Ic7100, 19200},
        {{{"selected_radio", "IC-7100"}, {"baud_rate", ""}}, RadioModel::Ic7100, 115200},
        {{{"selected_radio", "IC-7100"}, {"baud_rate", "fast"}}, RadioModel::Ic7100, 115200},
        {{{"selected_radio", "ic-7100"}}, RadioModel::Ic7300, 115200},
        {{{"selected_radio", "IC-9700"}, {"baud_rate", "4294967295"}},
         RadioModel::Ic9700,
         4294967295u},
        {{{"baud_rate", "4294967296"}}, RadioModel::Ic7300, 115200},
    };
    for (const Case& c : cases) {
        AppFixture f;
        StationApp app = f.build(c.stored);
        EXPECT_EQ(app.connection.selected_radio, c.model);
        EXPECT_EQ(app.connection.baud_rate, c.baud);
    }
}

// The largest 64-bit value is stored unchanged, and one more is refused and gives the default
// frequency.
TEST(Construction, LargestFrequencyIsTakenWithoutClampAndOneMoreIsRefused) {
    AppFixture f;
    StationApp app = f.build({{"frequency", "18446744073709551615"}});
    EXPECT_EQ(app.tuning.frequency, 18446744073709551615ull);
    // The MHz text comes from a floating-point division, so its digits show that rounding rather
    // than an exact ...551615.
    EXPECT_EQ(app.tuning.frequency_text, "18446744073709.550781");

    AppFixture g;
    StationApp over = g.build({{"frequency", "18446744073709551616"}});
    EXPECT_EQ(over.tuning.frequency, 14'074'000u);
}

// Keyer keys follow the same rules: an empty label is kept, an unreadable duration gives 5.0, and
// a negative interval is read. "yes" is not true. Slot 2, not stored, keeps its default of true.
// Slots run 0 to 19, so keyer_label_20 is dropped.
TEST(Construction, KeyerKeysReadByTheirRulesAndSlotsPastTwentyAreIgnored) {
    AppFixture f;
    StationApp app = f.build({{"keyer_label_0", ""},
                              {"keyer_duration_0", "abc"},
                              {"keyer_interval_3", "-2.5"},
                              {"keyer_datamode_1", "yes"},
                              {"keyer_mp3path_19", "samples\\cq.mp3"},
                              {"keyer_label_20", "ignored"},
                              {"keyer_chosen_device", "1. Speakers (Realtek)"},
                              {"show_keyer_window", "1"}});
    EXPECT_EQ(app.keyer.slots[0].label, "");
    EXPECT_FLOAT_EQ(app.keyer.slots[0].duration, 5.0f);
    EXPECT_FLOAT_EQ(app.keyer.slots[3].interval, -2.5f);
    EXPECT_FALSE(app.keyer.slots[1].datamode);
    EXPECT_TRUE(app.keyer.slots[2].datamode);
    EXPECT_EQ(app.keyer.slots[19].mp3path, "samples\\cq.mp3");
    EXPECT_EQ(app.keyer.keyer_chosen_device, "1. Speakers (Realtek)");
    // The status shows the chosen device after its numbered prefix: "1. Speakers (Realtek)" gives
    // "Manuel : Speakers (Realtek)".
    EXPECT_EQ(app.keyer.audio_status, "Manuel : Speakers (Realtek)");
    EXPECT_TRUE(app.keyer.window_open);
}

TEST(Construction, WaterfallHistoryIsCutIntoWholeRowsNewestFirst) {
    AppFixture f;
    std::string bytes;
    // Three rows of 475 bytes, each filled with its own value (100, 101, 102), then three stray
    // bytes that make no whole row.
    for (int row = 0; row < 3; ++row) {
        bytes += std::string(475, static_cast<char>(100 + row));
    }
    bytes += "xyz";
    test::write_file("waterfall_history.bin", bytes);
    StationApp app = f.build({{"scope_waterfall_height", "2"}});
    ASSERT_EQ(app.scope.line_history.size(), 3u); // not cut to the row count
    EXPECT_EQ(app.scope.line_history[0], std::vector<std::uint8_t>(475, 100));
    EXPECT_EQ(app.scope.line_history[2], std::vector<std::uint8_t>(475, 102));
    // The image takes the stored row count: 475 points by 2 rows.
    EXPECT_EQ(app.scope.waterfall_image.size(), 475u * 2u);
    // Row 0 of the image shows the file's first row.
    EXPECT_EQ(app.scope.waterfall_image[0], waterfall_colour(100, app.scope.scope_waterfall_offset,
                                                             app.scope.scope_waterfall_gain, 0));
}

// A width of one makes a row of every byte: of a large file only the rows a waterfall can show
// are kept, the newest (the file's first), and the next save writes just those.
TEST(Construction, AHistoryLongerThanAnyWaterfallKeepsItsNewestRows) {
    AppFixture f;
    // With a width of one, each of these 24 MiB makes a row. Byte i holds i % 251, so row r must
    // hold r % 251 if rows are kept in file order from the start.
    constexpr std::size_t kFileBytes = 24 * 1024 * 1024;
    std::string bytes(kFileBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    test::write_file("waterfall_history.bin", bytes);
    StationApp app = f.build({{"scope_waterfall_width", "1"}, {"scope_waterfall_height", "4096"}});
    ASSERT_EQ(app.scope.line_history.size(), kMaxWaterfallRows);
    // Samples every 1021st row and then the last kept row, rather than comparing them all.
    for (std::size_t r = 0; r < kMaxWaterfallRows; r += 1021) {
        EXPECT_EQ(app.scope.line_history[r],
                  std::vector<std::uint8_t>{static_cast<std::uint8_t>(r % 251)})
            << r;
    }
    EXPECT_EQ(app.scope.line_history.back(),
              std::vector<std::uint8_t>{static_cast<std::uint8_t>((kMaxWaterfallRows - 1) % 251)});
    // Saving rewrites the history from the kept rows; at one byte per row, the file size equals
    // the row count.
    save_settings(app);
    EXPECT_EQ(std::filesystem::file_size("waterfall_history.bin"), kMaxWaterfallRows);
}

// A zero width cuts no row from the 1000 bytes, and the image of zero width is empty.
TEST(Construction, ZeroWidthReadsNoHistoryRow) {
    AppFixture f;
    test::write_file("waterfall_history.bin", std::string(1000, '\x50'));
    StationApp app = f.build({{"scope_waterfall_width", "0"}});
    EXPECT_TRUE(app.scope.line_history.empty());
    EXPECT_TRUE(app.scope.waterfall_image.empty());
}

// A history that cannot be read (a directory of that name, a read error) is no history:
// the start goes on with a black waterfall.
TEST(Construction, AnUnreadableHistoryIsNoHistory) {
    AppFixture f;
    std::filesystem::create_directory("waterfall_history.bin");
    StationApp app = f.build();
    EXPECT_TRUE(app.scope.line_history.empty());
    // The image keeps its default 475 by 100 size, with every point opaque black.
    EXPECT_EQ(app.scope.waterfall_image, std::vector<Rgba>(475 * 100, Rgba{0, 0, 0, 255}));
}

// One stored width and height pair as text, and the dimensions expected to be taken from them.
struct SizeCase {
    const char* label;
    const char* width;
    const char* height;
    std::uint64_t taken_width;
    std::uint64_t taken_height;
};
class StoredWaterfallSize : public ::testing::TestWithParam<SizeCase> {};

// Each dimension is bounded on its own: a width no radio sends takes the default width and
// keeps a good row count, a row count beyond a few thousand takes the default one. The first
// sweep then makes an image of its own width and the row count taken.
TEST_P(StoredWaterfallSize, EachDimensionIsBoundedOnItsOwn) {
    const SizeCase& c = GetParam();
    AppFixture f;
    // The history holds 3 × 689 = 2067 bytes. Width 689 cuts it into 3 rows, width 475 into 4
    // (leaving 167 bytes over), and width 1 into 2067.
    test::write_file("waterfall_history.bin", std::string(3 * 689, '\x50'));
    StationApp app =
        f.build({{"scope_waterfall_width", c.width}, {"scope_waterfall_height", c.height}});
    EXPECT_EQ(app.scope.scope_waterfall_width, c.taken_width);
    EXPECT_EQ(app.scope.scope_waterfall_height, c.taken_height);
    EXPECT_EQ(app.scope.waterfall_image.size(), c.taken_width * c.taken_height);
    // Rows are the whole number of taken-width rows in the file, with none for a zero width.
    EXPECT_EQ(app.scope.line_history.size(), c.taken_width == 0 ? 0 : 3 * 689 / c.taken_width);

    // A 475-point sweep resizes the image to its own width over the taken row count, even when the
    // stored width was 0 or 689.
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    EXPECT_EQ(app.scope.waterfall_image.size(), 475 * c.taken_height);
}

// Widths above 689 take 475 and row counts above 4096 take 100. A zero width or a zero row count
// is kept as stored.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredWaterfallSize,
    ::testing::Values(SizeCase{"zero width, ten billion rows", "0", "10000000000", 0, 100},
                      SizeCase{"zero width, the largest row count", "0", "18446744073709551615", 0,
                               100},
                      SizeCase{"one point, sixteen million rows", "1", "16000000", 1, 100},
                      SizeCase{"a width no radio sends, good rows", "690", "50", 475, 50},
                      SizeCase{"the largest width and row count", "689", "4096", 689, 4096},
                      SizeCase{"one row too many", "689", "4097", 689, 100},
                      SizeCase{"no rows", "475", "0", 475, 0}),
    test::ByLabel());

TEST(Construction, AnExistingInfoFileIsShownAndNeverRewritten) {
    AppFixture f;
    // An empty existing file is shown as empty text and is not replaced by the default.
    test::write_file("info.txt", "");
    StationApp app = f.build();
    EXPECT_EQ(app.wiki_text, "");
    EXPECT_EQ(test::read_file("info.txt"), "");

    AppFixture g;
    test::write_file("info.txt", "caf\xe9\n"); // Latin-1, not UTF-8
    StationApp latin = g.build();
    // Text that is not valid UTF-8 is not shown; the default wiki text is shown instead and the
    // file is left as it was.
    EXPECT_EQ(latin.wiki_text, default_wiki_text());
    EXPECT_EQ(test::read_file("info.txt"), "caf\xe9\n");
}

// The default info.txt is written whole or not at all (the next start tries again), and a
// pipe of that name is neither waited on nor replaced.
TEST(Construction, TheDefaultInfoFileIsWholeOrAbsentAndAPipeIsLeftAlone) {
    test::TempWorkDir dir;
    // Runs load_wiki_text with file writes capped at 100 bytes and reports what it returned and
    // whether info.txt remains.
    const std::string answer = test::run_with_file_size_limit(100, [] {
        const bool shown = load_wiki_text() == default_wiki_text();
        return std::string(shown ? "shown" : "not shown") +
               (std::filesystem::exists("info.txt") ? ", left behind" : ", absent");
    });
    // The default text is still returned, and the partly written file does not remain.
    EXPECT_EQ(answer, "shown, absent");

    // A FIFO named info.txt: loading returns the default text without waiting on the pipe and
    // leaves the FIFO in place.
    ASSERT_EQ(::mkfifo("info.txt", 0666), 0);
    EXPECT_EQ(load_wiki_text(), default_wiki_text());
    EXPECT_TRUE(std::filesystem::is_fifo("info.txt"));
}

TEST(Construction, DefaultWikiTextIsTenLinesEndingInLineFeeds) {
    const std::string_view text = default_wiki_text();
    // Ten line feeds and no carriage return, so the text has ten lines, the last ending in a line
    // feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_EQ(text.back(), '\n');
    // The first line is 60 '=' characters and its line feed.
    EXPECT_EQ(text.substr(0, 61), std::string(60, '=') + "\n");
}

} // namespace
} // namespace talvane
