// The real program under Xvfb: start-up in an empty working directory, the default windows,
// and the settings saved when the main window closes.

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "database/settings.hpp"
#include "gui/x11_session.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::X11Geometry;

const char* kMainTitle = "Talvane --Morvel-- - V16.0.1";

TEST(Program, StartsInAnEmptyDirectoryWithTheDefaultWindowsAndSavesOnClose) {
    test::X11Session x;
    if (!x.ok()) {
        GTEST_SKIP() << "no X display";
    }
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

} // namespace
} // namespace talvane
