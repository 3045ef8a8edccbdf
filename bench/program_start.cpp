// The real program started in an empty working directory on a private Xvfb, with the
// default audio driver: the CPU it takes until its first windows (the main window and the
// three default floating windows) are on screen, its CPU while it then sits idle with
// nothing connected, its peak resident memory and, idle, its PSS and Private_Dirty. Each figure is
// printed as the min–max of the runs. Not run by CTest.
//
//     build/bench/program_start [--idle-seconds N] [--runs N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gui/x11_session.hpp"
#include "process_stats.hpp"
#include "support/temp_dir.hpp"

using namespace talvane;
using namespace std::chrono_literals;

namespace {

const char* const kWindowTitles[] = {
    "Talvane --Morvel-- - V16.0.1",
    "🎛 Double VFO & Modes",
    "📊 Réception & Métrologie",
    "📋 Bandes, Mémoires & Base EiBi",
};

struct RunFigures {
    double start_cpu = 0;  // s
    double start_wall = 0; // s
    double idle_cpu = 0;   // % of one core
    double peak_mb = 0;
    double pss_mb = 0;
    double dirty_mb = 0;
};

std::optional<RunFigures> run_once(int idle_seconds) {
    test::TempWorkDir dir;
    test::X11Session x;
    if (!x.ok()) {
        std::fprintf(stderr, "no X display\n");
        return std::nullopt;
    }
    const auto launched = std::chrono::steady_clock::now();
    test::ChildProcess program(TALVANE_BINARY, {}, dir.path().string());
    if (program.pid() <= 0) {
        std::fprintf(stderr, "cannot start %s\n", TALVANE_BINARY);
        return std::nullopt;
    }
    std::optional<unsigned long> main;
    for (const char* title : kWindowTitles) {
        const auto id = x.wait_for_window(program.pid(), title, 60s);
        if (!id) {
            std::fprintf(stderr, "window \"%s\" did not appear\n%s", title,
                         program.standard_error().c_str());
            return std::nullopt;
        }
        main = main ? main : id;
    }
    RunFigures f;
    f.start_cpu = bench::process_cpu_seconds(program.pid());
    f.start_wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();

    std::this_thread::sleep_for(3s); // the last first frames and the settings save
    const double idle0 = bench::process_cpu_seconds(program.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    f.idle_cpu = 100.0 * (bench::process_cpu_seconds(program.pid()) - idle0) / idle_seconds;
    f.peak_mb = bench::peak_resident_mb(program.pid());
    f.pss_mb = bench::proportional_mb(program.pid());
    f.dirty_mb = bench::private_dirty_mb(program.pid());

    x.request_close(*main);
    if (!program.wait(15s)) {
        program.terminate();
        program.wait(5s);
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    int idle_seconds = 20;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--idle-seconds") && i + 1 < argc) {
            idle_seconds = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: program_start [--idle-seconds N] [--runs N]\n");
            return 2;
        }
    }
    test::PrivateDisplay display;
    bench::Spread start_cpu, start_wall, idle, peak, pss, dirty;
    for (int r = 0; r < runs; ++r) {
        const auto f = run_once(idle_seconds);
        if (!f) {
            return 1;
        }
        std::printf("run %d: start %.2f s CPU (%.2f s wall), idle %.2f%%, peak resident %.0f MB "
                    "(PSS %.0f MB, Private_Dirty %.0f MB)\n",
                    r + 1, f->start_cpu, f->start_wall, f->idle_cpu, f->peak_mb, f->pss_mb,
                    f->dirty_mb);
        start_cpu.add(f->start_cpu);
        start_wall.add(f->start_wall);
        idle.add(f->idle_cpu);
        peak.add(f->peak_mb);
        pss.add(f->pss_mb);
        dirty.add(f->dirty_mb);
    }
    std::printf("%d runs:\n", runs);
    std::printf("  CPU until the first windows are up %s s (%s s wall)\n",
                start_cpu.text("%.2f").c_str(), start_wall.text("%.2f").c_str());
    std::printf("  idle, nothing connected, %d s: %s %% of one core\n", idle_seconds,
                idle.text("%.2f").c_str());
    std::printf("  peak resident memory %s MB; idle: PSS %s MB, Private_Dirty %s MB\n",
                peak.text("%.0f").c_str(), pss.text("%.0f").c_str(), dirty.text("%.0f").c_str());
    return 0;
}
