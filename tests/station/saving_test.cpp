/*
 * Tests how settings and the waterfall history are saved and read back. settings_pairs must give
 * 197 distinct keys in a fixed order, each value in its stored text form, and a save followed by a
 * fresh construction must reproduce every pair together with the history and the image. The
 * history file holds raw rows with the newest first. A history that cannot be written, or one that
 * start-up refused (a link, or a file past the read bound), must be left as it was with no stray
 * file beside it. Floats are written in their shortest form, with no exponent, and parse back
 * exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "database/number_text.hpp"
#include "platform/text_file.hpp"
#include "station/app_fixture.hpp"
#include "support/child_process.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::AppFixture;

TEST(Saving, WritesTheFixedKeysThenTheSlotsThenDeviceAndBridge) {
    AppFixture f;
    StationApp app = f.build();
    const std::vector<SettingsPair> pairs = settings_pairs(app);
    // Exact count: the 20 keyer slots contribute 100 keys and the device and bridge two more.
    ASSERT_EQ(pairs.size(), 197u);
    std::set<std::string> keys;
    for (const auto& p : pairs) {
        keys.insert(p.key);
    }
    // The set is as large as the list only if no key appears twice.
    EXPECT_EQ(keys.size(), 197u);
    // Expected order: fixed keys, window sizes and positions, VFO A/B, the five keys of each keyer
    // slot from 0 to 19, then device and bridge.
    const std::vector<std::string> stored_order = {
        "selected_radio",
        "selected_theme",
        "port_name",
        "baud_rate",
        "frequency",
        "mode",
        "filter",
        "is_data_mode",
        "vfo_step",
        "af_gain",
        "rf_gain",
        "squelch",
        "mic_gain",
        "rf_power",
        "comp_level",
        "monitor_level",
        "preamp",
        "attenuator",
        "agc",
        "tuner",
        "noise_blanker",
        "noise_reduction",
        "noise_blanker_level",
        "noise_reduction_level",
        "scope_show_window",
        "scope_enabled",
        "scope_span",
        "scope_waterfall_offset",
        "scope_waterfall_gain",
        "scope_waterfall_palette",
        "scope_waterfall_width",
        "scope_waterfall_height",
        "show_vfo_window",
        "show_mid_window",
        "show_right_window",
        "show_keyer_window",
        "show_clock_window",
        "show_menu_window",
        "vfo_window_width",
        "vfo_window_height",
        "mid_window_width",
        "mid_window_height",
        "right_window_width",
        "right_window_height",
        "scope_window_width",
        "scope_window_height",
        "keyer_window_width",
        "keyer_window_height",
        "clock_window_width",
        "clock_window_height",
        "menu_window_width",
        "menu_window_height",
        "mem_window_width",
        "mem_window_height",
        "config_window_width",
        "config_window_height",
        "wiki_window_width",
        "wiki_window_height",
        "csv_window_width",
        "csv_window_height",
        "vfo_window_x",
        "vfo_window_y",
        "mid_window_x",
        "mid_window_y",
        "right_window_x",
        "right_window_y",
        "scope_window_x",
        "scope_window_y",
        "keyer_window_x",
        "keyer_window_y",
        "clock_window_x",
        "clock_window_y",
        "menu_window_x",
        "menu_window_y",
        "mem_window_x",
        "mem_window_y",
        "config_window_x",
        "config_window_y",
        "wiki_window_x",
        "wiki_window_y",
        "csv_window_x",
        "csv_window_y",
        "tx_lock",
        "usb_rx_level",
        "usb_tx_level",
        "active_vfo",
        "split_active",
        "frequency_a",
        "frequency_b",
        "mode_a",
        "mode_b",
        "filter_a",
        "filter_b",
        "is_data_mode_a",
        "is_data_mode_b",
        "keyer_label_0",
        "keyer_duration_0",
        "keyer_interval_0",
        "keyer_datamode_0",
        "keyer_mp3path_0",
        "keyer_label_1",
        "keyer_duration_1",
        "keyer_interval_1",
        "keyer_datamode_1",
        "keyer_mp3path_1",
        "keyer_label_2",
        "keyer_duration_2",
        "keyer_interval_2",
        "keyer_datamode_2",
        "keyer_mp3path_2",
        "keyer_label_3",
        "keyer_duration_3",
        "keyer_interval_3",
        "keyer_datamode_3",
        "keyer_mp3path_3",
        "keyer_label_4",
        "keyer_duration_4",
        "keyer_interval_4",
        "keyer_datamode_4",
        "keyer_mp3path_4",
        "keyer_label_5",
        "keyer_duration_5",
        "keyer_interval_5",
        "keyer_datamode_5",
        "keyer_mp3path_5",
        "keyer_label_6",
        "keyer_duration_6",
        "keyer_interval_6",
        "keyer_datamode_6",
        "keyer_mp3path_6",
        "keyer_label_7",
        "keyer_duration_7",
        "keyer_interval_7",
        "keyer_datamode_7",
        "keyer_mp3path_7",
        "keyer_label_8",
        "keyer_duration_8",
        "keyer_interval_8",
        "keyer_datamode_8",
        "keyer_mp3path_8",
        "keyer_label_9",
        "keyer_duration_9",
        "keyer_interval_9",
        "keyer_datamode_9",
        "keyer_mp3path_9",
        "keyer_label_10",
        "keyer_duration_10",
        "keyer_interval_10",
        "keyer_datamode_10",
        "keyer_mp3path_10",
        "keyer_label_11",
        "keyer_duration_11",
        "keyer_interval_11",
        "keyer_datamode_11",
        "keyer_mp3path_11",
        "keyer_label_12",
        "keyer_duration_12",
        "keyer_interval_12",
        "keyer_datamode_12",
        "keyer_mp3path_12",
        "keyer_label_13",
        "keyer_duration_13",
        "keyer_interval_13",
        "keyer_datamode_13",
        "keyer_mp3path_13",
        "keyer_label_14",
        "keyer_duration_14",
        "keyer_interval_14",
        "keyer_datamode_14",
        "keyer_mp3path_14",
        "keyer_label_15",
        "keyer_duration_15",
        "keyer_interval_15",
        "keyer_datamode_15",
        "keyer_mp3path_15",
        "keyer_label_16",
        "keyer_duration_16",
        "keyer_interval_16",
        "keyer_datamode_16",
        "keyer_mp3path_16",
        "keyer_label_17",
        "keyer_duration_17",
        "keyer_interval_17",
        "keyer_datamode_17",
        "keyer_mp3path_17",
        "keyer_label_18",
        "keyer_duration_18",
        "keyer_interval_18",
        "keyer_datamode_18",
        "keyer_mp3path_18",
        "keyer_label_19",
        "keyer_duration_19",
        "keyer_interval_19",
        "keyer_datamode_19",
        "keyer_mp3path_19",
        "keyer_chosen_device",
        "proxy_port_name",
    };
    // Guards the expected list itself, so a typo in it cannot pass as a mismatch of the code.
    ASSERT_EQ(stored_order.size(), 197u);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Reports a 1-based position, to match counting the list by eye.
        EXPECT_EQ(pairs[i].key, stored_order[i]) << "position " << i + 1;
    }
}

TEST(Saving, WritesEachValueInItsStoredTextForm) {
    AppFixture f;
    StationApp app = f.build();
    // Each field is set to a value whose text form is checked below: a negative position, a whole
    // float, a fractional float, an enum and a bool.
    app.windows.geometry_of(WindowKind::Vfo).x = -8;
    app.scope.scope_waterfall_gain = 1.0f;
    app.scope.scope_waterfall_offset = 25.5f;
    app.connection.selected_radio = RadioModel::Ic9700;
    app.selected_theme = Theme::MediumDark;
    app.tuning.vfo_b.mode = Mode::Fm;
    app.transmit.tx_lock = true;
    const auto pairs = settings_pairs(app);
    // Looks up a key and returns "<missing>" when it is absent, so a missing key cannot compare
    // equal to the expected empty text of proxy_port_name.
    auto value = [&](std::string_view key) {
        for (const auto& p : pairs) {
            if (p.key == key) {
                return p.value;
            }
        }
        return std::string("<missing>");
    };
    EXPECT_EQ(value("vfo_window_x"), "-8");
    // A whole float is written without ".0", and a bool as "1".
    EXPECT_EQ(value("scope_waterfall_gain"), "1");
    EXPECT_EQ(value("scope_waterfall_offset"), "25.5");
    EXPECT_EQ(value("selected_radio"), "IC-9700");
    EXPECT_EQ(value("selected_theme"), "MediumDark");
    EXPECT_EQ(value("mode_b"), "FM");
    EXPECT_EQ(value("tx_lock"), "1");
    // Unchanged defaults are checked too: the built-in frequency, an empty bridge port and the
    // first keyer slot's label and data-mode flag.
    EXPECT_EQ(value("frequency"), "14074000");
    EXPECT_EQ(value("proxy_port_name"), "");
    EXPECT_EQ(value("keyer_label_0"), "Slot Mémoire #1");
    EXPECT_EQ(value("keyer_datamode_0"), "1");
}

// Values are chosen to be hard to round-trip: padded spaces in a port name, quotes, a semicolon
// and a backslash in a keyer slot, and fractional and negative window geometry. Floats as small as
// 1e-7 and as large as 1e20 are included.
TEST(Saving, SaveThenConstructGivesTheSameState) {
    AppFixture f;
    StationApp app = f.build();
    app.connection.selected_radio = RadioModel::Ic705;
    app.connection.port_name = "/dev/pts/7";
    app.connection.bridge_port_name = "  /dev/pts/9 ";
    app.connection.baud_rate = 19200;
    app.tuning.vfo_a.frequency = 7'074'000;
    app.tuning.vfo_b.frequency = 145'500'000;
    app.tuning.vfo_b.mode = Mode::Fm;
    app.tuning.vfo_b.filter = 3;
    app.tuning.vfo_b.is_data_mode = true;
    app.tuning.active_vfo = 1;
    // With active_vfo at 1 the current tuning is taken from VFO B, which is why the reloaded
    // frequency below is 145,500,000.
    load_current_from_active_vfo(app);
    app.tuning.split_active = true;
    app.tuning.vfo_step = 1000;
    app.levels.af_gain = 1;
    app.levels.rf_power = 33;
    app.levels.usb_tx_level = 200;
    app.switches.attenuator = true;
    app.windows.show_mid_window = false;
    app.windows.show_clock_window = true;
    app.windows.geometry_of(WindowKind::Scope) = {612.5f, 401.25f, -8, 1080.75f};
    app.scope.scope_span = 200'000;
    app.scope.scope_waterfall_palette = 4;
    app.scope.scope_waterfall_offset = 0.1f;
    app.scope.scope_waterfall_gain = 1e-7f;
    app.keyer.slots[7] = KeyerSlot{"CQ; \"DX\"", "samples\\cq.mp3", 12.75f, 1e20f, false};
    app.keyer.keyer_chosen_device = "2. USB Audio CODEC";
    // Two history lines, so the file has rows to reload and the rebuilt image has content to
    // compare.
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 40));
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    save_settings(app);

    // Constructs a new app from the same services, so it reads exactly what save_settings just
    // wrote.
    StationApp again = new_station_app(f.services());
    // Comparing every pair covers all the settings at once, including the odd strings and floats
    // above.
    EXPECT_EQ(settings_pairs(again), settings_pairs(app));
    EXPECT_EQ(again.tuning.frequency, 145'500'000u);
    EXPECT_EQ(again.scope.line_history, app.scope.line_history);
    EXPECT_EQ(again.scope.waterfall_image, app.scope.waterfall_image);
}

TEST(Saving, HistoryFileHoldsTheNewestRowFirst) {
    AppFixture f;
    StationApp app = f.build();
    save_settings(app);
    // An empty history is still written, as a zero-length file.
    EXPECT_EQ(std::filesystem::file_size("waterfall_history.bin"), 0u);

    for (int i = 0; i < 100; ++i) {
        push_scope_line(app.scope, std::vector<std::uint8_t>(475, static_cast<std::uint8_t>(i)));
    }
    save_settings(app);
    const std::string bytes = test::read_file("waterfall_history.bin");
    // 100 rows of 475 bytes make 47,500 bytes; the first 475 hold byte 99, so the last line pushed
    // comes first.
    ASSERT_EQ(bytes.size(), 47'500u);
    EXPECT_EQ(bytes.substr(0, 475), std::string(475, static_cast<char>(99)));
}

// --- a history that cannot be written --------------------------------------------------------

enum class HistoryFault { FileSizeLimit, FullTmpfs, NobodyModeNone, NobodyReadOnly };

// Label names the test instance, and fault selects how the write is made to fail.
struct HistoryFaultCase {
    const char* label;
    HistoryFault fault;
};
class HistorySave : public ::testing::TestWithParam<HistoryFaultCase> {};

// Whether the old history is still whole, then the history files of the working directory.
std::string history_outcome(const std::string& old_history) {
    std::string outcome = test::read_file("waterfall_history.bin") == old_history ? "kept" : "lost";
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (e.path().filename().string().starts_with("waterfall_history")) {
            names.insert(e.path().filename().string());
        }
    }
    for (const std::string& name : names) {
        outcome += "; " + name;
    }
    return outcome;
}

// A history that cannot be written whole (a full disk, a file-size limit) or that the running
// user may not write (mode 000 or 444; root bypasses the permissions, so another user saves)
// leaves the last one in place, and no unfinished file beside it.
TEST_P(HistorySave, LeavesTheOldFileAndNoTemporary) {
    const HistoryFault fault = GetParam().fault;
    AppFixture f;
    StationApp app = f.build();
    for (int i = 0; i < 100; ++i) {
        push_scope_line(app.scope, std::vector<std::uint8_t>(475, 50));
    }
    // One row of byte 7, unlike the 100 rows of byte 50 to be saved, so any overwrite shows as
    // "lost".
    const std::string old_history(475, static_cast<char>(7));
    std::filesystem::create_directory("store");
    // Opens both directories to every user, so that the only barrier for the other user is the
    // file's own mode.
    std::filesystem::permissions("store", std::filesystem::perms::all);
    std::filesystem::permissions(".", std::filesystem::perms::all);
    // Writes the old one-row history into store, then for the two permission cases makes it mode
    // 000 or 444.
    const auto write_old = [&] {
        test::write_file("store/waterfall_history.bin", old_history);
        if (fault == HistoryFault::NobodyModeNone || fault == HistoryFault::NobodyReadOnly) {
            std::filesystem::permissions("store/waterfall_history.bin",
                                         fault == HistoryFault::NobodyModeNone
                                             ? std::filesystem::perms::none
                                             : std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
        }
    };
    // Enters store in whichever process runs it and saves there; "no store" goes into the answer
    // when the directory cannot be entered.
    const auto save = [&] {
        if (::chdir("store") != 0) {
            return std::string("no store");
        }
        save_settings(app);
        return std::string();
    };
    // Saves and then reads the outcome in the same process, so the file-size and tmpfs cases
    // report from where the save ran.
    const auto save_then_look = [&] {
        const std::string saved = save();
        return saved + history_outcome(old_history);
    };
    std::string answer;
    switch (fault) {
    case HistoryFault::FileSizeLimit:
        write_old();
        // A 4096-byte limit lets the 475-byte old file exist but not the 47,500-byte new history.
        answer = test::run_with_file_size_limit(4096, save_then_look);
        break;
    case HistoryFault::FullTmpfs:
        answer = test::run_on_full_tmpfs("store", write_old, save_then_look);
        break;
    case HistoryFault::NobodyModeNone:
    case HistoryFault::NobodyReadOnly:
        write_old();
        answer = test::run_as_nobody(save);
        // Root reads what the user could not, to tell whether it is whole.
        if (answer.empty()) {
            // This process enters store itself before looking.
            std::filesystem::current_path("store");
            answer = history_outcome(old_history);
        }
        break;
    }
    // A helper's answer starting with kChildSkip means the fault could not be set up here; the
    // case is then skipped instead of failed.
    if (answer.starts_with(test::kChildSkip)) {
        GTEST_SKIP() << answer;
    }
    // The old content is whole and it is the only history file, so no partial or temporary file
    // was left behind.
    EXPECT_EQ(answer, "kept; waterfall_history.bin");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HistorySave,
    ::testing::Values(HistoryFaultCase{"file size limit", HistoryFault::FileSizeLimit},
                      HistoryFaultCase{"full tmpfs", HistoryFault::FullTmpfs},
                      HistoryFaultCase{"mode 000 for another user", HistoryFault::NobodyModeNone},
                      HistoryFaultCase{"mode 444 for another user", HistoryFault::NobodyReadOnly}),
    test::ByLabel());

// --- a history that start-up could not take ------------------------------------------------

struct RefusedHistoryCase {
    const char* label;
    // Run before the app is built, to put the refused waterfall_history.bin in place.
    std::function<void()> make;
};
class RefusedHistory : public ::testing::TestWithParam<RefusedHistoryCase> {};

// What a path is, without following a link: its type, size and change time.
std::string what_is(const char* path) {
    struct stat info {};
    if (::lstat(path, &info) != 0) {
        return "nothing";
    }
    return fmt::format("{:o} {} {}.{}", info.st_mode & S_IFMT, info.st_size, info.st_mtim.tv_sec,
                       info.st_mtim.tv_nsec);
}

// A history file that start-up could not take is neither read as history nor replaced by the
// save: a link is not followed either way, a file beyond the read bound keeps its rows.
TEST_P(RefusedHistory, IsNeitherReadNorReplaced) {
    AppFixture f;
    // Twenty rows' worth of 'p' (9,500 bytes), a target that would read as history if the link
    // were followed.
    const std::string system_file(20 * 475, 'p');
    test::write_file("system-file", system_file);
    GetParam().make();
    // Snapshot of the history entry and the link target, compared again after the save.
    const std::string before = what_is("waterfall_history.bin") + "; " + what_is("system-file");

    StationApp app = f.build();
    // A refused file must not be taken as history at start-up.
    EXPECT_TRUE(app.scope.line_history.empty());
    for (int i = 0; i < 3; ++i) {
        // Three lines give the save something to write, so leaving the refused file alone is a
        // real test.
        push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    }
    save_settings(app);
    EXPECT_EQ(what_is("waterfall_history.bin") + "; " + what_is("system-file"), before);
    EXPECT_EQ(test::read_file("system-file"), system_file);
    // The save must not create the missing target of the dangling link.
    EXPECT_FALSE(std::filesystem::exists("elsewhere"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedHistory,
    ::testing::Values(
        RefusedHistoryCase{
            "a link to another file",
            [] { std::filesystem::create_symlink("system-file", "waterfall_history.bin"); }},
        RefusedHistoryCase{
            "a link to nothing yet",
            [] { std::filesystem::create_symlink("elsewhere", "waterfall_history.bin"); }},
        RefusedHistoryCase{"beyond the read bound",
                           [] {
                               // One real row first, then padded to one byte past kMaxReadBytes,
                               // so only the size puts it beyond the bound.
                               test::write_file("waterfall_history.bin", std::string(475, 'h'));
                               std::filesystem::resize_file("waterfall_history.bin",
                                                            kMaxReadBytes + 1);
                           }}),
    test::ByLabel());

TEST(Saving, ShortestFloatTextsNeverUseAnExponent) {
    struct Case {
        float value;
        const char* text;
    };
    // Each value must print as the shortest decimal that parses back to the same float, without an
    // exponent: 1e20f, whose exact value is above 10^20, prints as 1 followed by 20 zeros.
    for (const Case c :
         {Case{1e-7f, "0.0000001"}, Case{1e20f, "100000000000000000000"}, Case{25.0f, "25"},
          Case{2.5f, "2.5"}, Case{0.1f, "0.1"}, Case{-8.0f, "-8"}}) {
        const std::string text = format_shortest_float(c.value);
        EXPECT_EQ(text, c.text);
        // Parsing the text must give back the same float exactly, not merely one close to it.
        EXPECT_EQ(parse_decimal_float(text), c.value);
    }
}

} // namespace
} // namespace talvane
