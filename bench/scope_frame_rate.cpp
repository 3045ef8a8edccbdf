// The program's frame loop connected to a fake IC-7300 on a private Xvfb: with the scope
// window open and the radio streaming 19 sweeps a second (default), with the scope off, or
// with all twelve windows open and the scope streaming. Per run, each in a process of its own
// that starts as the program does (fonts baked, the atlas's pixels freed once the host is up):
// the CPU and time until the first frames of every window are presented, the program's CPU
// while streaming (the process without the fake radio's thread), the X server's CPU, sweeps
// shown of sent, frames drawn, the GUI thread's time per line, and resident memory and
// Private_Dirty at the end. Each figure is printed as the min–max of the runs. The presenter
// is the host's choice (TALVANE_RENDERER=gl for OpenGL). Not run by CTest.
//
//     build/bench/scope_frame_rate [--seconds N] [--runs N] [--scope-off | --all-windows]
//
// Needs Xvfb (falls back to $DISPLAY, without the server's figure).
//
//     build/bench/scope_frame_rate --replay N [--all-windows]
//
// A fixed workload instead, for counting instructions where the machine is shared (valgrind
// --tool=callgrind --toggle-collect='*SdlWindowHost::end_frame*'): the windows' first frames,
// then N frames that each take one new sweep, as streaming does, on a manual clock and without
// a radio.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "gui/platform/fonts.hpp"
#include "gui/scope/scope_window.hpp"
#include "gui/view/station_frame.hpp"
#include "gui/x11_session.hpp"
#include "process_stats.hpp"
#include "station/scope/scope_state.hpp"
#include "station/station_app.hpp"
#include "station/window_registry.hpp"
#include "support/fake_radio.hpp"
#include "support/temp_dir.hpp"

using namespace talvane;
using Wall = std::chrono::steady_clock;

namespace {

enum class Windows { Scope, ScopeOff, All };

struct RunFigures {
    double start_cpu = 0;   // s, host opened and every window's first frames presented
    double start_wall = 0;  // s, the same
    double rss_mb = 0;      // at the end
    double dirty_mb = 0;    // Private_Dirty at the end
    double peak_mb = 0;     // VmHWM
    double program_cpu = 0; // % of one core
    double server_cpu = -1; // % of one core; negative when unknown
    double shown = 0;       // sweeps taken into the waterfall per second
    double sent = 0;        // sweeps the fake radio sent per second
    std::uint64_t shown_count = 0, sent_count = 0;
    double frames = 0;                     // per second
    double intake_us = 0;                  // per frame that took scope lines in
    double upload_us = 0;                  // one whole-texture upload
    std::map<std::string, double> threads; // % of one core by thread name
    std::vector<double> delays_ms;         // per sweep shown: last byte written to presented
};

// The delay of the sweep the waterfall now shows as its newest row, from the radio's writing
// of its last byte to the end of the frame that presented it; the row is matched by content
// among the latest sweeps sent.
std::optional<double> shown_sweep_delay_ms(const test::FakeRadio& radio, const ScopeState& scope,
                                           Wall::time_point presented) {
    if (scope.line_history.empty()) {
        return std::nullopt;
    }
    const auto newest = scope.line_history.front();
    const std::uint64_t sent = radio.sweeps_sent();
    for (std::uint64_t k = sent; k > 0 && k + 20 > sent; --k) {
        const test::Bytes points = test::make_sweep_points(static_cast<std::uint32_t>(k - 1));
        if (newest == points) {
            if (const auto written = radio.sweep_written_at(k - 1)) {
                return std::chrono::duration<double, std::milli>(presented - *written).count();
            }
        }
    }
    return std::nullopt;
}

double fake_radio_cpu() {
    double total = 0;
    for (const std::string& task : bench::own_threads_named("fake-radio")) {
        total += bench::cpu_seconds_at(task);
    }
    return total;
}

void frame(gui::WindowHost& host, StationApp& app) {
    host.wait_for_frame();
    host.begin_frame();
    gui::update_frame(app, host);
    host.end_frame();
}

void show_every_window(StationApp& app) {
    for (const WindowInfo& window : window_registry()) {
        window.show_flag(app) = true;
    }
}

std::optional<RunFigures> run_once(double seconds, Windows windows, pid_t server) {
    const bool scope = windows != Windows::ScopeOff;
    test::TempWorkDir dir;
    test::FakeRadio radio;
    radio.set_scope_streaming(scope);
    RunFigures f;
    const double start_cpu0 = bench::process_cpu_seconds(getpid());
    const auto start_wall0 = Wall::now();
    auto host = gui::WindowHost::create({"Talvane mesure", {0, 0}, {900, 45}});
    if (!host) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return std::nullopt;
    }
    // As the program does once its host is up.
    gui::shared_fonts().drop_texture_pixels();
    gui::WindowHost& h = *host.value();
    StationApp app = new_station_app(AppServices::system());
    app.connection.port_name = radio.slave_path();
    app.scope.scope_show_window = scope;
    app.scope.scope_enabled = scope;
    if (windows == Windows::All) {
        show_every_window(app);
    }
    // The first frames: every window opens, lays itself out and is presented.
    for (int n = 0; n < 3; ++n) {
        h.begin_frame();
        gui::update_frame(app, h);
        h.end_frame();
    }
    f.start_cpu = bench::process_cpu_seconds(getpid()) - start_cpu0;
    f.start_wall = std::chrono::duration<double>(Wall::now() - start_wall0).count();
    if (!connect(app, h.ui_context())) {
        std::fprintf(stderr, "cannot connect to the fake radio\n");
        return std::nullopt;
    }

    // Warm up until the link is synchronised and the stream runs, then measure.
    const auto warm_until = Wall::now() + std::chrono::seconds(3);
    while (Wall::now() < warm_until) {
        frame(h, app);
    }
    const std::uint64_t sent0 = radio.sweeps_sent();
    const std::uint64_t taken0 = app.scope.lines_taken;
    const double cpu0 = bench::process_cpu_seconds(getpid()) - fake_radio_cpu();
    const double server0 = server > 0 ? bench::process_cpu_seconds(server) : 0;
    const std::map<std::string, double> threads0 = bench::own_thread_cpu_by_name();
    const auto start = Wall::now();
    double intake_us = 0;
    std::uint64_t frames = 0, intake_frames = 0;
    while (Wall::now() - start < std::chrono::duration<double>(seconds)) {
        h.wait_for_frame();
        h.begin_frame();
        const std::uint64_t before = app.scope.lines_taken;
        const auto i0 = Wall::now();
        apply_cat_events(app, *h.ui_context());
        const auto i1 = Wall::now();
        if (app.scope.lines_taken != before) {
            intake_us += std::chrono::duration<double, std::micro>(i1 - i0).count();
            ++intake_frames;
        }
        const Instant uploaded_before = app.scope.last_upload;
        gui::update_frame(app, h);
        h.end_frame();
        ++frames;
        if (app.scope.last_upload != uploaded_before) {
            if (const auto d = shown_sweep_delay_ms(radio, app.scope, Wall::now())) {
                f.delays_ms.push_back(*d);
            }
        }
    }
    const double elapsed = std::chrono::duration<double>(Wall::now() - start).count();
    f.program_cpu =
        100.0 * (bench::process_cpu_seconds(getpid()) - fake_radio_cpu() - cpu0) / elapsed;
    if (server > 0) {
        f.server_cpu = 100.0 * (bench::process_cpu_seconds(server) - server0) / elapsed;
    }
    for (const auto& [name, cpu] : bench::own_thread_cpu_by_name()) {
        const auto before = threads0.find(name);
        const double used = cpu - (before != threads0.end() ? before->second : 0.0);
        if (name != "fake-radio" && used > 0.0) {
            f.threads[name] = 100.0 * used / elapsed;
        }
    }
    f.sent_count = radio.sweeps_sent() - sent0;
    f.shown_count = app.scope.lines_taken - taken0;
    f.sent = static_cast<double>(f.sent_count) / elapsed;
    f.shown = static_cast<double>(f.shown_count) / elapsed;
    f.frames = static_cast<double>(frames) / elapsed;
    f.intake_us = intake_frames ? intake_us / static_cast<double>(intake_frames) : 0.0;
    f.rss_mb = bench::resident_mb(getpid());
    f.dirty_mb = bench::private_dirty_mb(getpid());
    f.peak_mb = bench::peak_resident_mb(getpid());

    // The upload alone: the whole image, as the scope window sends it at most every 33 ms.
    const auto u0 = Wall::now();
    constexpr int kUploads = 200;
    ImTextureID texture = nullptr;
    for (int n = 0; n < kUploads; ++n) {
        texture =
            h.upload_rgba(texture, static_cast<int>(app.scope.scope_waterfall_width),
                          static_cast<int>(app.scope.scope_waterfall_height),
                          reinterpret_cast<const std::uint8_t*>(app.scope.waterfall_image.data()),
                          0, static_cast<int>(app.scope.scope_waterfall_height));
    }
    f.upload_us = std::chrono::duration<double, std::micro>(Wall::now() - u0).count() / kUploads;
    disconnect(app);
    return f;
}

int replay(int frames, Windows windows) {
    test::TempWorkDir dir;
    ManualClock clock;
    AppServices services = AppServices::system();
    services.clock = &clock;
    auto host = gui::WindowHost::create({"Talvane mesure", {0, 0}, {900, 45}});
    if (!host) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    gui::shared_fonts().drop_texture_pixels();
    gui::WindowHost& h = *host.value();
    StationApp app = new_station_app(services);
    app.scope.scope_show_window = app.scope.scope_enabled = true;
    if (windows == Windows::All) {
        show_every_window(app);
    }
    for (int n = -3; n < frames; ++n) {
        if (n >= 0) {
            std::vector<std::uint8_t> line(475);
            for (std::size_t i = 0; i < line.size(); ++i) {
                line[i] =
                    static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(n) * 13) % 170);
            }
            push_scope_line(app.scope, line);
        }
        clock.advance(std::chrono::milliseconds(53));
        h.begin_frame();
        gui::update_frame(app, h);
        h.end_frame();
    }
    std::printf("%d frames replayed\n", frames);
    return 0;
}

// What a run's process hands back of its figures.
struct RunTotals {
    double start_cpu, start_wall, program, server, shown_percent, frames, intake, upload;
    double delay_median; // negative without a sweep matched
    double rss, dirty, peak;
};

// One run, printed; its totals, or none when it failed.
std::optional<RunTotals> measured_run(int number, double seconds, Windows windows, pid_t server) {
    const auto f = run_once(seconds, windows, server);
    if (!f) {
        return std::nullopt;
    }
    RunTotals t{};
    std::printf("run %d: start %.2f s CPU (%.2f s wall); program %.1f%%, X server %.1f%%, "
                "sweeps shown %llu of %llu (%.1f/s of %.1f/s), %.1f frames/s; resident %.0f MB "
                "(peak %.0f), Private_Dirty %.0f MB\n",
                number, f->start_cpu, f->start_wall, f->program_cpu, f->server_cpu,
                static_cast<unsigned long long>(f->shown_count),
                static_cast<unsigned long long>(f->sent_count), f->shown, f->sent, f->frames,
                f->rss_mb, f->peak_mb, f->dirty_mb);
    t.delay_median = -1;
    if (!f->delays_ms.empty()) {
        auto d = f->delays_ms;
        std::sort(d.begin(), d.end());
        std::printf("       delay from a sweep's last byte to its frame: median %.1f ms "
                    "(%.1f–%.1f), %zu sweeps\n",
                    d[d.size() / 2], d.front(), d.back(), d.size());
        t.delay_median = d[d.size() / 2];
    }
    std::printf("       threads:");
    for (const auto& [name, cpu] : f->threads) {
        std::printf(" %s %.1f%%", name.c_str(), cpu);
    }
    std::printf("\n");
    t.start_cpu = f->start_cpu;
    t.start_wall = f->start_wall;
    t.program = f->program_cpu;
    t.server = f->server_cpu;
    t.shown_percent = f->sent_count ? 100.0 * static_cast<double>(f->shown_count) /
                                          static_cast<double>(f->sent_count)
                                    : 100.0;
    t.frames = f->frames;
    t.intake = f->intake_us;
    t.upload = f->upload_us;
    t.rss = f->rss_mb;
    t.dirty = f->dirty_mb;
    t.peak = f->peak_mb;
    return t;
}

// The run in a child process: the fonts are baked and freed once per process, and the
// memory figures are those of one start.
std::optional<RunTotals> run_in_child(int number, double seconds, Windows windows, pid_t server) {
    int channel[2];
    if (pipe(channel) != 0) {
        return std::nullopt;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const auto totals = measured_run(number, seconds, windows, server);
        std::fflush(stdout);
        if (totals) {
            (void)!write(channel[1], &*totals, sizeof *totals);
        }
        _exit(totals ? 0 : 1);
    }
    close(channel[1]);
    RunTotals t{};
    const bool read_all = child > 0 && read(channel[0], &t, sizeof t) == sizeof t;
    close(channel[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    return read_all ? std::optional<RunTotals>(t) : std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    int runs = 3;
    int replayed = 0;
    Windows windows = Windows::Scope;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--scope-off")) {
            windows = Windows::ScopeOff;
        } else if (!std::strcmp(argv[i], "--all-windows")) {
            windows = Windows::All;
        } else if (!std::strcmp(argv[i], "--replay") && i + 1 < argc) {
            replayed = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: scope_frame_rate [--seconds N] [--runs N] "
                                 "[--scope-off | --all-windows] | --replay N [--all-windows]\n");
            return 2;
        }
    }
    test::PrivateDisplay display;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs Xvfb or an X display\n");
        return 1;
    }
    if (replayed > 0) {
        return replay(replayed, windows);
    }
    bench::Spread start_cpu, start_wall, program, server, shown, frames, intake, upload, delay;
    bench::Spread rss, dirty, peak;
    for (int r = 0; r < runs; ++r) {
        const auto t = run_in_child(r + 1, seconds, windows, display.server_pid());
        if (!t) {
            return 1;
        }
        start_cpu.add(t->start_cpu);
        start_wall.add(t->start_wall);
        program.add(t->program);
        if (t->server >= 0) {
            server.add(t->server);
        }
        shown.add(t->shown_percent);
        frames.add(t->frames);
        intake.add(t->intake);
        upload.add(t->upload);
        if (t->delay_median >= 0) {
            delay.add(t->delay_median);
        }
        rss.add(t->rss);
        dirty.add(t->dirty);
        peak.add(t->peak);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    const bool scope = windows != Windows::ScopeOff;
    const char* what = windows == Windows::All     ? "all twelve windows open, 19 sweeps/s"
                       : windows == Windows::Scope ? "scope window open, 19 sweeps/s"
                                                   : "scope off";
    std::printf("%s, %d runs of %.0f s:\n", what, runs, seconds);
    std::printf("  start: %s s CPU (%s s wall) until every window's first frames\n",
                start_cpu.text("%.2f").c_str(), start_wall.text("%.2f").c_str());
    std::printf("  program CPU %s %% of one core, X server %s %%\n", program.text("%.1f").c_str(),
                server.text("%.1f").c_str());
    if (scope) {
        std::printf("  sweeps shown of sent %s %%\n", shown.text("%.0f").c_str());
        std::printf("  delay from a sweep's last byte to its frame, median %s ms\n",
                    delay.text("%.1f").c_str());
        std::printf("  GUI thread per line: intake with recolouring %s us, texture upload %s us\n",
                    intake.text("%.0f").c_str(), upload.text("%.1f").c_str());
    }
    std::printf("  frames %s /s\n", frames.text("%.0f").c_str());
    std::printf("  at the end: resident %s MB (peak %s), Private_Dirty %s MB\n",
                rss.text("%.0f").c_str(), peak.text("%.0f").c_str(), dirty.text("%.0f").c_str());
    return 0;
}
