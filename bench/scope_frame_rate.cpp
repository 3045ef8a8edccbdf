// The program's frame loop with the scope window open, fed by a fake IC-7300 that streams
// sweeps at the wire's limit: sweeps shown per second against sweeps sent, the process's CPU,
// and the GUI thread's time per line (event intake with the recolouring, texture upload).
// Needs an X display (run it under Xvfb). Not run by CTest.
//
//     DISPLAY=:99 build/bench/scope_frame_rate [seconds]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "gui/app/station_app.hpp"
#include "gui/scope/scope_window.hpp"
#include "gui/view/station_frame.hpp"
#include "support/fake_radio.hpp"
#include "support/temp_dir.hpp"

using namespace talvane;
using Wall = std::chrono::steady_clock;

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display\n");
        return 1;
    }
    test::TempWorkDir dir;
    test::FakeRadio radio;
    auto host = gui::WindowHost::create({"Talvane mesure", {0, 0}, {900, 45}});
    if (!host) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    StationApp app = new_station_app(AppServices::system());
    app.port_name = radio.slave_path();
    app.scope.scope_show_window = true;
    app.scope.scope_enabled = true;
    if (!connect(app, host.value()->ui_context())) {
        std::fprintf(stderr, "cannot connect to the fake radio\n");
        return 1;
    }

    // Warm up until the stream runs, then measure.
    const auto warm_until = Wall::now() + std::chrono::seconds(3);
    while (Wall::now() < warm_until) {
        host.value()->wait_for_frame();
        host.value()->begin_frame();
        gui::update_frame(app, *host.value());
        host.value()->end_frame();
    }
    const std::uint64_t sent0 = radio.sweeps_sent();
    const std::uint64_t taken0 = app.scope.lines_taken;
    const double cpu0 = cpu_seconds();
    const auto start = Wall::now();
    double intake_us = 0, frame_ms = 0;
    std::uint64_t frames = 0, intake_frames = 0;
    while (Wall::now() - start < std::chrono::duration<double>(seconds)) {
        host.value()->wait_for_frame();
        const auto f0 = Wall::now();
        host.value()->begin_frame();
        const std::uint64_t before = app.scope.lines_taken;
        const auto i0 = Wall::now();
        apply_cat_events(app, *host.value()->ui_context());
        const auto i1 = Wall::now();
        if (app.scope.lines_taken != before) {
            intake_us += std::chrono::duration<double, std::micro>(i1 - i0).count();
            ++intake_frames;
        }
        gui::update_frame(app, *host.value());
        host.value()->end_frame();
        frame_ms += std::chrono::duration<double, std::milli>(Wall::now() - f0).count();
        ++frames;
    }
    const double elapsed = std::chrono::duration<double>(Wall::now() - start).count();
    const double cpu = cpu_seconds() - cpu0;
    const std::uint64_t sent = radio.sweeps_sent() - sent0;
    const std::uint64_t taken = app.scope.lines_taken - taken0;

    // The upload alone: the whole image, as the scope window sends it at most every 33 ms.
    const auto u0 = Wall::now();
    constexpr int kUploads = 200;
    ImTextureID texture = nullptr;
    for (int n = 0; n < kUploads; ++n) {
        texture = host.value()->upload_rgba(
            texture, static_cast<int>(app.scope.scope_waterfall_width),
            static_cast<int>(app.scope.scope_waterfall_height),
            reinterpret_cast<const std::uint8_t*>(app.scope.waterfall_image.data()), 0,
            static_cast<int>(app.scope.scope_waterfall_height));
    }
    const double upload_us =
        std::chrono::duration<double, std::micro>(Wall::now() - u0).count() / kUploads;

    std::printf("sweeps sent %.1f/s, shown %.1f/s (%llu of %llu)\n", sent / elapsed,
                taken / elapsed, static_cast<unsigned long long>(taken),
                static_cast<unsigned long long>(sent));
    std::printf("frames %.1f/s, %.2f ms each (all windows, rendering included)\n",
                frames / elapsed, frames ? frame_ms / frames : 0.0);
    std::printf("process CPU %.1f%% of a core\n", 100.0 * cpu / elapsed);
    std::printf("GUI thread per line: intake with recolouring %.1f us, texture upload %.1f us\n",
                intake_frames ? intake_us / intake_frames : 0.0, upload_us);
    disconnect(app);
    return 0;
}
