// The real program under Xvfb: start-up in an empty working directory, the default windows,
// and the settings saved when the main window closes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "database/memories.hpp"
#include "database/settings.hpp"
#include "gui/x11_session.hpp"
#include "support/fake_radio.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::X11Geometry;

const char* kMainTitle = "Talvane --Morvel-- - V16.0.1";

TEST(Program, StartsInAnEmptyDirectoryWithTheDefaultWindowsAndSavesOnClose) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display";
    }
    test::PrivateDisplay display; // our own pointer, keyboard focus and window stack
    test::X11Session x;
    ASSERT_TRUE(x.ok());
    test::TempWorkDir dir;
    test::ChildProcess program(TALVANE_BINARY, {}, dir.path().string());
    ASSERT_GT(program.pid(), 0);

    const auto main = x.wait_for_window(program.pid(), kMainTitle, 20s);
    ASSERT_TRUE(main.has_value()) << program.standard_error();
    EXPECT_EQ(x.geometry(*main), (X11Geometry{0, 0, 900, 45}));

    struct Expected {
        const char* title;
        X11Geometry geometry; // default position, default size raised to the minimum
    };
    const Expected windows[] = {
        {"🎛 Double VFO & Modes", {100, 100, 460, 548}},
        {"📊 Réception & Métrologie", {400, 100, 280, 545}},
        {"📋 Bandes, Mémoires & Base EiBi", {700, 100, 316, 488}},
    };
    for (const Expected& w : windows) {
        const auto id = x.wait_for_window(program.pid(), w.title, 10s);
        ASSERT_TRUE(id.has_value()) << w.title;
        // The window manager-less server applies the request as it comes; give it a moment.
        X11Geometry seen;
        for (int i = 0; i < 40 && (seen = x.geometry(*id)) != w.geometry; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(seen, w.geometry) << w.title;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "memories.db"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "info.txt"));
    EXPECT_TRUE(test::screenshot(test::artifact_path("startup.png")));

    x.request_close(*main);
    const auto status = program.wait(15s);
    ASSERT_TRUE(status.has_value()) << "the program did not end after its window closed";
    EXPECT_EQ(*status, 0) << program.standard_error();

    const std::string out = program.standard_output();
    EXPECT_NE(out.find("Resize VFO -> L: 460.0, H: 548.0\n"), std::string::npos) << out;

    const SettingsMap settings = load_settings();
    EXPECT_GE(settings.size(), 197u);
    EXPECT_EQ(settings.at("vfo_window_width"), "460");
    EXPECT_EQ(settings.at("vfo_window_height"), "548");
    EXPECT_EQ(settings.at("right_window_x"), "700");
    EXPECT_EQ(settings.at("show_vfo_window"), "1");
    EXPECT_EQ(settings.at("selected_radio"), "IC-7300");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "waterfall_history.bin"));
}

TEST(Program, ConnectsToAFakeRadioStreamsTheScopeAndTunesWithTheWheel) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display";
    }
    test::PrivateDisplay display; // our own pointer, keyboard focus and window stack
    test::X11Session x;
    ASSERT_TRUE(x.ok());
    test::TempWorkDir dir;
    test::FakeRadio radio;
    (void)init_db();
    // A download server that refuses the update check: the start goes on without a word.
    const std::string no_server = "http://127.0.0.1:" + std::to_string(test::closed_local_port());
    ASSERT_TRUE(upsert_settings({{"update_server_url", no_server},
                                 {"port_name", radio.slave_path()},
                                 {"scope_show_window", "1"},
                                 {"scope_enabled", "1"},
                                 {"vfo_step", "1000"}})
                    .ok());

    test::ChildProcess program(TALVANE_BINARY, {}, dir.path().string());
    const auto main = x.wait_for_window(program.pid(), kMainTitle, 20s);
    ASSERT_TRUE(main.has_value()) << program.standard_error();
    const auto scope = x.wait_for_window(program.pid(), "📈 Analyseur de Spectre & Waterfall", 10s);
    ASSERT_TRUE(scope.has_value());
    const auto vfo = x.wait_for_window(program.pid(), "🎛 Double VFO & Modes", 10s);
    ASSERT_TRUE(vfo.has_value());
    std::this_thread::sleep_for(300ms);

    // " Connecter le Transceiver " is the rightmost button of the bar.
    x.click(900 - 8 - 40, 8 + 11);
    // The first answer synchronises the link and the whole state goes to the radio, the
    // scope stream among it.
    const std::uint8_t rr = radio.address();
    ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(rr, 0xE0, {0x27, 0x11, 0x01}), 10s))
        << program.standard_error();
    ASSERT_TRUE(radio.wait_for([&](const auto&) { return radio.sweeps_sent() >= 30; }, 10s));
    std::this_thread::sleep_for(500ms); // a few more sweeps reach the waterfall
    EXPECT_TRUE(test::screenshot(test::artifact_path("connected_scope.png")));

    // One notch of the wheel over the VFO body tunes up by the step; the push reaches the
    // radio within the 50 ms throttle.
    radio.clear_received();
    const test::X11Geometry g = x.geometry(*vfo);
    x.wheel(g.x + g.width / 2, g.y + 150, true);
    EXPECT_TRUE(
        radio.wait_for_frame(test::civ_frame(rr, 0xE0, {0x05, 0x00, 0x50, 0x07, 0x14, 0x00}), 5s))
        << "no SetFrequency(14,075,000) after the wheel\n"
        << program.standard_error();

    x.request_close(*main);
    const auto status = program.wait(15s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << program.standard_error();
    const SettingsMap settings = load_settings();
    EXPECT_EQ(settings.at("frequency"), "14075000");
    EXPECT_EQ(settings.at("scope_enabled"), "1");
    const auto history = std::filesystem::file_size(dir.path() / "waterfall_history.bin");
    EXPECT_GE(history, 475u * 10u); // the sweeps were taken in and saved
    EXPECT_EQ(history % 475u, 0u);
}

// A French user gets the system's own words in French, in UTF-8, inside the program's French
// line: "Erreur : Erreur d'ouverture: Aucun fichier ou dossier de ce type".
TEST(Program, SystemMessagesComeInTheUsersLanguage) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display";
    }
    test::TempWorkDir dir;
    // The French locale, built here where the system has its sources and libc's French texts.
    const std::filesystem::path locales = dir.path() / "locales";
    std::filesystem::create_directories(locales);
    const std::string build =
        "localedef -i fr_FR -f UTF-8 " + (locales / "fr_FR.UTF-8").string() + " >/dev/null 2>&1";
    if (!std::filesystem::exists("/usr/share/locale/fr/LC_MESSAGES/libc.mo") ||
        std::system(build.c_str()) != 0) {
        GTEST_SKIP() << "no French locale to build (packages locales, libc-l10n)";
    }
    test::PrivateDisplay display;
    test::X11Session x;
    ASSERT_TRUE(x.ok());
    (void)init_db();
    ASSERT_TRUE(upsert_settings({{"port_name", "/dev/talvane-aucun-port"}}).ok());

    const auto set = [](const char* name, const char* value) {
        std::optional<std::string> before;
        if (const char* v = std::getenv(name)) {
            before = v;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
        return before;
    };
    const auto lang = set("LANG", "fr_FR.UTF-8");
    const auto all = set("LC_ALL", nullptr);
    const auto language = set("LANGUAGE", nullptr);
    const auto path = set("LOCPATH", locales.c_str());
    test::ChildProcess program(TALVANE_BINARY, {}, dir.path().string());
    set("LANG", lang ? lang->c_str() : nullptr);
    set("LC_ALL", all ? all->c_str() : nullptr);
    set("LANGUAGE", language ? language->c_str() : nullptr);
    set("LOCPATH", path ? path->c_str() : nullptr);

    const auto main = x.wait_for_window(program.pid(), kMainTitle, 20s);
    ASSERT_TRUE(main.has_value()) << program.standard_error();
    std::this_thread::sleep_for(300ms);
    x.click(900 - 8 - 40, 8 + 11); // " Connecter le Transceiver "
    const std::string expected =
        "Erreur : Erreur d'ouverture: Aucun fichier ou dossier de ce type\n";
    for (int i = 0; i < 100 && program.standard_error().find("Erreur : ") == std::string::npos;
         ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(program.standard_error().find(expected), std::string::npos)
        << program.standard_error();
    x.request_close(*main);
    const auto status = program.wait(15s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    // The numbers the program stores stay as the C locale writes them.
    EXPECT_EQ(load_settings().at("frequency"), "14074000");
}

// Under a file-size limit below the font atlas (some 5.7 MB) the start goes on: the atlas is
// baked and not kept, no part of it stays in the cache, and the program ends as usual.
TEST(Program, StartsUnderAFileSizeLimitBelowTheFontAtlas) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display";
    }
    if (!std::filesystem::exists("/usr/bin/prlimit")) {
        GTEST_SKIP() << "no prlimit";
    }
    test::PrivateDisplay display;
    test::X11Session x;
    ASSERT_TRUE(x.ok());
    test::TempWorkDir dir;
    const std::filesystem::path cache = dir.path() / "cache";
    const char* previous = std::getenv("XDG_CACHE_HOME");
    const std::string kept_cache = previous ? previous : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1); // a cache without the atlas
    test::ChildProcess program("/usr/bin/prlimit", {"--fsize=2000000", TALVANE_BINARY},
                               dir.path().string());
    previous ? ::setenv("XDG_CACHE_HOME", kept_cache.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    ASSERT_GT(program.pid(), 0);

    const auto main = x.wait_for_window(program.pid(), kMainTitle, 30s);
    ASSERT_TRUE(main.has_value()) << "exit " << program.wait(1s).value_or(-1) << "\n"
                                  << program.standard_error();
    // (Mesa keeps its shader cache beside ours when the program draws with OpenGL.)
    std::vector<std::string> cached;
    for (const auto& e : std::filesystem::directory_iterator(cache / "talvane")) {
        cached.push_back(e.path().filename().string());
    }
    EXPECT_EQ(cached, std::vector<std::string>{}) << "nothing kept, nothing left";

    x.request_close(*main);
    const auto status = program.wait(15s);
    ASSERT_TRUE(status.has_value()) << "the program did not end after its window closed";
    EXPECT_EQ(*status, 0) << program.standard_error();
}

} // namespace
} // namespace talvane
