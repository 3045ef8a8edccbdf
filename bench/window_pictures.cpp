// Writes a PNG of what every window presents, all twelve open with a fixed state (settings,
// 60 scope lines, a wiki text with pictograms), for comparing the pictures before and after a
// change with ImageMagick (`compare -metric AE a.png b.png null:`). The station clock and the
// UTC times follow the wall clock and differ between runs. Also lists the font sizes asked
// for that are not baked. Not run by CTest.
//
//     build/bench/window_pictures <directory> [theme 0-3]
#include <cstdio>
#include <cstdlib>
#include <string>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "gui/platform/fonts.hpp"
#include "gui/platform/window_host_readout.hpp"
#include "gui/view/station_frame.hpp"
#include "gui/x11_session.hpp"
#include "station/scope/scope_state.hpp"
#include "station/station_app.hpp"
#include "station/window_registry.hpp"
#include "support/temp_dir.hpp"

using namespace talvane;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_pictures <directory> [theme 0-3]\n");
        return 2;
    }
    const std::string out = argv[1];
    const int theme = argc > 2 ? std::atoi(argv[2]) : 0;
    test::PrivateDisplay display;
    test::TempWorkDir dir;
    test::write_file("info.txt",
                     "Wiki: pictos 📡 ✅ 🙂 ☀ ⚡ 🚀 — fin\nligne deux é à ç\n");
    ManualClock clock;
    FixedAudioDevices audio{{std::string("Speakers (Realtek)")}, std::string("Speakers (Realtek)")};
    AppServices services;
    services.clock = &clock;
    services.audio = &audio;
    services.list_ports = []() -> Result<std::vector<std::string>> {
        return std::vector<std::string>{"/dev/ttyUSB0"};
    };
    auto host = gui::WindowHost::create({"Talvane images", {0, 0}, {900, 45}});
    if (!host) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    StationApp app = new_station_app(services);
    app.selected_theme = static_cast<Theme>(theme);
    app.windows.show_vfo_window = app.windows.show_mid_window = app.windows.show_right_window =
        true;
    app.scope.scope_show_window = true;
    app.keyer.window_open = true;
    app.windows.show_clock_window = app.windows.show_menu_window = app.windows.show_mem_window =
        true;
    app.windows.show_config_window = app.windows.show_wiki_window = app.windows.show_csv_window =
        true;
    app.windows.show_gains_window = true;
    app.meters.s = 120;
    app.meters.swr = 40;
    for (int n = 0; n < 60; ++n) {
        std::vector<std::uint8_t> line(475);
        for (std::size_t i = 0; i < line.size(); ++i) {
            line[i] = static_cast<std::uint8_t>((i * 7 + n * 13) % 170);
        }
        push_scope_line(app.scope, line);
    }
    for (int f = 0; f < 8; ++f) {
        clock.advance(std::chrono::milliseconds(50));
        host.value()->begin_frame();
        gui::update_frame(app, *host.value());
        host.value()->end_frame();
    }
    std::vector<std::string> ids{""};
    for (const WindowInfo& window : window_registry()) {
        ids.push_back(std::string(window.viewport_id));
    }
    for (const auto& id : ids) {
        gui::capture_next_frame(*host.value(), id);
    }
    host.value()->begin_frame();
    gui::update_frame(app, *host.value());
    host.value()->end_frame();
    for (const auto& id : ids) {
        auto shot = gui::take_capture(*host.value(), id);
        if (!shot) {
            std::fprintf(stderr, "no capture of %s\n", id.c_str());
            continue;
        }
        const std::string path = out + "/" + (id.empty() ? "main" : id) + ".png";
        stbi_write_png(path.c_str(), shot->width, shot->height, 4, shot->pixels.data(),
                       shot->width * 4);
    }
    for (const auto& k : gui::shared_fonts().unbaked_requests()) {
        std::fprintf(stderr, "unbaked %d %g\n", static_cast<int>(k.face), k.size);
    }
    return 0;
}
