/*
 * Tests how settings_pairs and save_settings write a StationApp: the fixed order and count of the
 * key-value pairs, the text form of each value, a round trip through new_station_app, and the
 * waterfall_history.bin file written beside them. The fault cases run the save through test
 * helpers under a file-size limit, on a full tmpfs, or as another user. They expect the previous
 * history file to survive whole, with no other history file left beside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "app/app_fixture.hpp"
#include "database/number_text.hpp"
#include "support/child_process.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::AppFixture;

// There are 197 pairs with distinct keys. Fixed keys come first, then window sizes and positions,
// then five keys per keyer slot, with keyer_chosen_device and proxy_port_name last. Slot 19's path
// lands at 95 + 19 × 5 + 4 = 194.
TEST(Saving, WritesTheFixedKeysThenTheSlotsThenDeviceAndBridge) {
    AppFixture f;
    StationApp app = f.build();
    const std::vector<SettingsPair> pairs = settings_pairs(app);
    ASSERT_EQ(pairs.size(), 197u);
    std::set<std::string> keys;
    for (const auto& p : pairs) {
        keys.insert(p.key);
    }
    EXPECT_EQ(keys.size(), 197u);
    const std::pair<std::size_t, const char*> positions[] = {
        {0, "selected_radio"},
        {3, "baud_rate"},
        {8, "vfo_step"},
        {24, "scope_show_window"},
        {31, "scope_waterfall_height"},
        {38, "vfo_window_width"},
        {39, "vfo_window_height"},
        {59, "csv_window_height"},
        {60, "vfo_window_x"},
        {81, "csv_window_y"},
        {82, "tx_lock"},
        {85, "active_vfo"},
        {94, "is_data_mode_b"},
        {95, "keyer_label_0"},
        {96, "keyer_duration_0"},
        {99, "keyer_mp3path_0"},
        {194, "keyer_mp3path_19"},
        {195, "keyer_chosen_device"},
        {196, "proxy_port_name"},
    };
    for (const auto& [index, key] : positions) {
        // Indexes are zero-based; the failure message adds one to give a one-based position.
        EXPECT_EQ(pairs[index].key, key) << "position " << index + 1;
    }
}

// Integers print plainly, floats in their shortest form ("1", "25.5"), enums by display name
// ("IC-9700", "FM"), and booleans as "1". An empty port stays empty text. The frequency and the
// first keyer slot's values come from the fixture's defaults.
TEST(Saving, WritesEachValueInItsStoredTextForm) {
    AppFixture f;
    StationApp app = f.build();
    app.windows.geometry_of(WindowKind::Vfo).x = -8;
    app.scope.scope_waterfall_gain = 1.0f;
    app.scope.scope_waterfall_offset = 25.5f;
    app.connection.selected_radio = RadioModel::Ic9700;
    app.selected_theme = Theme::MediumDark;
    app.vfo_b.mode = Mode::Fm;
    app.tx_lock = true;
    const auto pairs = settings_pairs(app);
    auto value = [&](std::string_view key) {
        for (const auto& p : pairs) {
            if (p.key == key) {
                return p.value;
            }
        }
        // A placeholder for an absent key, so that a missing key fails instead of matching an
        // expected empty value.
        return std::string("<missing>");
    };
    EXPECT_EQ(value("vfo_window_x"), "-8");
    EXPECT_EQ(value("scope_waterfall_gain"), "1");
    EXPECT_EQ(value("scope_waterfall_offset"), "25.5");
    EXPECT_EQ(value("selected_radio"), "IC-9700");
    EXPECT_EQ(value("selected_theme"), "MediumDark");
    EXPECT_EQ(value("mode_b"), "FM");
    EXPECT_EQ(value("tx_lock"), "1");
    EXPECT_EQ(value("frequency"), "14074000");
    EXPECT_EQ(value("proxy_port_name"), "");
    EXPECT_EQ(value("keyer_label_0"), "Slot Mémoire #1");
    EXPECT_EQ(value("keyer_datamode_0"), "1");
}

// Sets awkward values (a port with spaces, negative and fractional geometry, 1e-7 and 1e20 floats,
// a label with a semicolon and quotes, a backslash path) and saves them. It then builds a second
// app from the same services and expects identical pairs, VFO B's frequency, and the same scope
// history and waterfall image.
TEST(Saving, SaveThenConstructGivesTheSameState) {
    AppFixture f;
    StationApp app = f.build();
    app.connection.selected_radio = RadioModel::Ic705;
    app.connection.port_name = "/dev/pts/7";
    app.connection.proxy_port_name = "  /dev/pts/9 ";
    app.connection.baud_rate = 19200;
    app.vfo_a.frequency = 7'074'000;
    app.vfo_b.frequency = 145'500'000;
    app.vfo_b.mode = Mode::Fm;
    app.vfo_b.filter = 3;
    app.vfo_b.is_data_mode = true;
    app.active_vfo = 1;
    // active_vfo is 1, so this loads VFO B's 145 500 000 Hz as the current frequency, which the
    // rebuilt app must show too.
    load_current_from_active_vfo(app);
    app.split_active = true;
    app.vfo_step = 1000;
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
    // Two 475-byte scope lines, so that the history and waterfall have rows to carry over.
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 40));
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    save_settings(app);

    StationApp again = new_station_app(f.services());
    EXPECT_EQ(settings_pairs(again), settings_pairs(app));
    EXPECT_EQ(again.frequency, 145'500'000u);
    EXPECT_EQ(again.scope.line_history, app.scope.line_history);
    EXPECT_EQ(again.scope.waterfall_image, app.scope.waterfall_image);
}

// With no scope lines the file is empty. After 100 lines it holds 100 × 475 = 47 500 bytes, and
// its first row is the last one pushed, all bytes 99.
TEST(Saving, HistoryFileHoldsTheNewestRowFirst) {
    AppFixture f;
    StationApp app = f.build();
    save_settings(app);
    EXPECT_EQ(std::filesystem::file_size("waterfall_history.bin"), 0u);

    for (int i = 0; i < 100; ++i) {
        push_scope_line(app.scope, std::vector<std::uint8_t>(475, static_cast<std::uint8_t>(i)));
    }
    save_settings(app);
    const std::string bytes = test::read_file("waterfall_history.bin");
    ASSERT_EQ(bytes.size(), 47'500u);
    EXPECT_EQ(bytes.substr(0, 475), std::string(475, static_cast<char>(99)));
}

// --- a history that cannot be written --------------------------------------------------------

enum class HistoryFault { FileSizeLimit, FullTmpfs, NobodyModeNone, NobodyReadOnly };

struct HistoryFaultCase {
    const char* label;
    HistoryFault fault;
};
class HistorySave : public ::testing::TestWithParam<HistoryFaultCase> {};

// Whether the old history is still whole, then the history files of the working directory.
std::string history_outcome(const std::string& old_history) {
    std::string outcome = test::read_file("waterfall_history.bin") == old_history ? "kept" : "lost";
    std::set<std::string> names;
    // Every working-directory entry starting with waterfall_history is listed, so any extra file
    // beside the history shows up in the outcome.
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
    // One 475-byte row of 7s, unlike the hundred rows of 50s a successful save would write, so
    // "kept" and "lost" can be told apart.
    const std::string old_history(475, static_cast<char>(7));
    std::filesystem::create_directory("store");
    // Both directories are opened to everyone, so that only the file's own mode stands in the
    // other user's way.
    std::filesystem::permissions("store", std::filesystem::perms::all);
    std::filesystem::permissions(".", std::filesystem::perms::all);
    // For the other-user cases, the mode 000 or 444 is set after writing, since writing needs the
    // file to be writable.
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
    // The save moves into store first, so save_settings writes its files there; a failed chdir
    // answers "no store".
    const auto save = [&] {
        if (::chdir("store") != 0) {
            return std::string("no store");
        }
        save_settings(app);
        return std::string();
    };
    // The save and the reading of its outcome run together, for the cases where the helper runs
    // the whole check.
    const auto save_then_look = [&] {
        const std::string saved = save();
        return saved + history_outcome(old_history);
    };
    std::string answer;
    switch (fault) {
    case HistoryFault::FileSizeLimit:
        write_old();
        answer = test::run_with_file_size_limit(4096, save_then_look);
        break;
    case HistoryFault::FullTmpfs:
        answer = test::run_on_full_tmpfs("store", write_old, save_then_look);
        break;
    case HistoryFault::NobodyModeNone:
    case HistoryFault::NobodyReadOnly:
        write_old();
        // Only the save runs as the other user; it answers empty text when it got as far as
        // saving.
        answer = test::run_as_nobody(save);
        // Root reads what the user could not, to tell whether it is whole.
        if (answer.empty()) {
            std::filesystem::current_path("store");
            answer = history_outcome(old_history);
        }
        break;
    }
    // An answer beginning with test::kChildSkip skips the case instead of failing it.
    if (answer.starts_with(test::kChildSkip)) {
        GTEST_SKIP() << answer;
    }
    EXPECT_EQ(answer, "kept; waterfall_history.bin");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HistorySave,
    ::testing::Values(HistoryFaultCase{"file size limit", HistoryFault::FileSizeLimit},
                      HistoryFaultCase{"full tmpfs", HistoryFault::FullTmpfs},
                      HistoryFaultCase{"mode 000 for another user", HistoryFault::NobodyModeNone},
                      HistoryFaultCase{"mode 444 for another user", HistoryFault::NobodyReadOnly}),
    test::ByLabel());

// Even 1e-7 and 1e20 are written as plain digits with no exponent, and parse_decimal_float reads
// each text back to exactly the same float.
TEST(Saving, ShortestFloatTextsNeverUseAnExponent) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case c :
         {Case{1e-7f, "0.0000001"}, Case{1e20f, "100000000000000000000"}, Case{25.0f, "25"},
          Case{2.5f, "2.5"}, Case{0.1f, "0.1"}, Case{-8.0f, "-8"}}) {
        const std::string text = format_shortest_float(c.value);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(parse_decimal_float(text), c.value);
    }
}

} // namespace
} // namespace talvane
