// The real program with its scope window open, connected to a fake IC-7300 that streams 19
// sweeps a second, on a private Xvfb (Mesa's llvmpipe); and, when wfview is installed
// (Debian's package, never needed to build or test), the peer the same way on the same display
// and radio, the two in turns so that the machine's noise hits both alike. Per run: CPU until
// the main window is up, then, after a few seconds of streaming, the process's and the X
// server's CPU, and resident memory, PSS and Private_Dirty at the end. Not run by CTest.
//
//     build/bench/live_scope [--seconds N] [--runs N] [--no-peer]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "database/memories.hpp"
#include "database/settings.hpp"
#include "gui/x11_session.hpp"
#include "process_stats.hpp"
#include "support/fake_radio.hpp"
#include "support/http_server.hpp"
#include "support/temp_dir.hpp"

using namespace talvane;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPeerBinary = "/usr/bin/wfview";
constexpr auto kWarmUp = 5s;

struct Figures {
    double start_cpu = 0;                         // s, until the main window is mapped
    double cpu = 0;                               // % of one core while streaming
    double server_cpu = 0;                        // the X server's, same time
    double sweeps = 0;                            // sent per second
    double rss = 0, pss = 0, dirty = 0, peak = 0; // MB at the end
};

struct Contestant {
    const char* name;
    // Prepares the working directory, starts the program and answers its main window.
    std::optional<unsigned long> (*start)(test::X11Session& x, test::FakeRadio& radio,
                                          const std::filesystem::path& dir,
                                          std::unique_ptr<test::ChildProcess>& program);
};

std::optional<unsigned long> start_ours(test::X11Session& x, test::FakeRadio& radio,
                                        const std::filesystem::path& dir,
                                        std::unique_ptr<test::ChildProcess>& program) {
    (void)init_db();
    const std::string no_server = "http://127.0.0.1:" + std::to_string(test::closed_local_port());
    (void)upsert_settings({{"update_server_url", no_server},
                           {"port_name", radio.slave_path()},
                           {"scope_show_window", "1"},
                           {"scope_enabled", "1"}});
    program = std::make_unique<test::ChildProcess>(TALVANE_BINARY, std::vector<std::string>{},
                                                   dir.string());
    const auto main = x.wait_for_window(program->pid(), "Talvane --Morvel-- - V16.0.1", 60s);
    if (!main || !x.wait_for_window(program->pid(), "📈 Analyseur de Spectre & Waterfall", 20s)) {
        return std::nullopt;
    }
    std::this_thread::sleep_for(300ms);
    // " Connecter le Transceiver " is the rightmost button of the bar.
    x.click(900 - 8 - 40, 8 + 11);
    return main;
}

std::optional<unsigned long> start_peer(test::X11Session& x, test::FakeRadio& radio,
                                        const std::filesystem::path& dir,
                                        std::unique_ptr<test::ChildProcess>& program) {
    // Its settings in a home of its own: the radio's port, address 94h, no network.
    std::filesystem::create_directories(dir / ".config/wfview");
    std::ofstream(dir / ".config/wfview/wfview.conf")
        << "[Program]\nversion=1.60\nmajorVersion=1\nminorVersion=60\nhasRunSetup=true\n"
        << "[Radio]\nRigCIVuInt=148\nCIVisRadioModel=false\nSerialPortRadio=" << radio.slave_path()
        << "\nSerialPortBaud=115200\n[LAN]\nEnableLAN=false\n";
    setenv("HOME", dir.c_str(), 1);
    program =
        std::make_unique<test::ChildProcess>(kPeerBinary, std::vector<std::string>{}, dir.string());
    // It connects at start; the title names the radio once it answered.
    return x.wait_for_window(program->pid(), "IC-7300 — wfview", 60s);
}

std::optional<Figures> run_once(const Contestant& who, double seconds, pid_t server) {
    test::TempWorkDir dir;
    test::X11Session x;
    test::FakeRadio radio;
    radio.set_scope_streaming(true);
    std::unique_ptr<test::ChildProcess> program;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const auto main = who.start(x, radio, dir.path(), program);
    setenv("HOME", home.c_str(), 1);
    if (!main || !program) {
        std::fprintf(stderr, "%s did not come up\n%s", who.name,
                     program ? program->standard_error().c_str() : "");
        return std::nullopt;
    }
    const pid_t pid = program->pid();
    Figures f;
    f.start_cpu = bench::process_cpu_seconds(pid);
    std::this_thread::sleep_for(kWarmUp);
    const double cpu0 = bench::process_cpu_seconds(pid);
    const double server0 = bench::process_cpu_seconds(server);
    const std::uint64_t sent0 = radio.sweeps_sent();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.cpu = 100.0 * (bench::process_cpu_seconds(pid) - cpu0) / elapsed;
    f.server_cpu = 100.0 * (bench::process_cpu_seconds(server) - server0) / elapsed;
    f.sweeps = static_cast<double>(radio.sweeps_sent() - sent0) / elapsed;
    f.rss = bench::resident_mb(pid);
    f.pss = bench::proportional_mb(pid);
    f.dirty = bench::private_dirty_mb(pid);
    f.peak = bench::peak_resident_mb(pid);
    x.request_close(*main);
    if (!program->wait(15s)) {
        program->terminate();
        program->wait(5s);
    }
    return f;
}

struct Summary {
    bench::Spread start, cpu, server, sweeps, rss, pss, dirty, peak;
    void add(const Figures& f) {
        start.add(f.start_cpu);
        cpu.add(f.cpu);
        server.add(f.server_cpu);
        sweeps.add(f.sweeps);
        rss.add(f.rss);
        pss.add(f.pss);
        dirty.add(f.dirty);
        peak.add(f.peak);
    }
    void print(const char* name) const {
        std::printf("%s:\n", name);
        std::printf("  CPU until the main window is up %s s\n", start.text("%.2f").c_str());
        std::printf("  streaming: program %s %% + X server %s %% of one core, %s sweeps/s sent\n",
                    cpu.text("%.1f").c_str(), server.text("%.1f").c_str(),
                    sweeps.text("%.1f").c_str());
        std::printf("  at the end: resident %s MB (peak %s), PSS %s MB, Private_Dirty %s MB\n",
                    rss.text("%.0f").c_str(), peak.text("%.0f").c_str(), pss.text("%.0f").c_str(),
                    dirty.text("%.0f").c_str());
    }
};

} // namespace

int main(int argc, char** argv) {
    double seconds = 20.0;
    int runs = 3;
    bool peer = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--no-peer")) {
            peer = false;
        } else {
            std::fprintf(stderr, "usage: live_scope [--seconds N] [--runs N] [--no-peer]\n");
            return 2;
        }
    }
    if (peer && access(kPeerBinary, X_OK) != 0) {
        std::printf("wfview is not installed (apt-get install wfview): measuring Talvane alone\n");
        peer = false;
    }
    test::PrivateDisplay display;
    if (display.server_pid() <= 0) {
        std::fprintf(stderr, "needs Xvfb\n");
        return 1;
    }
    const Contestant ours{"Talvane", start_ours};
    const Contestant theirs{"wfview", start_peer};
    Summary our_figures, peer_figures;
    for (int r = 0; r < runs; ++r) {
        for (const Contestant* who : {&ours, &theirs}) {
            if (who == &theirs && !peer) {
                continue;
            }
            const auto f = run_once(*who, seconds, display.server_pid());
            if (!f) {
                return 1;
            }
            std::printf("run %d %s: start %.2f s; streaming %.1f %% + X %.1f %%, %.1f sweeps/s; "
                        "resident %.0f MB, PSS %.0f MB, Private_Dirty %.0f MB\n",
                        r + 1, who->name, f->start_cpu, f->cpu, f->server_cpu, f->sweeps, f->rss,
                        f->pss, f->dirty);
            std::fflush(stdout);
            (who == &ours ? our_figures : peer_figures).add(*f);
        }
    }
    std::printf("%d runs of %.0f s:\n", runs, seconds);
    our_figures.print("Talvane");
    if (peer) {
        peer_figures.print("wfview");
    }
    return 0;
}
