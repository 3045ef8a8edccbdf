// Measures the CPU time of the CAT link thread while it polls a fake radio with nothing else
// to do, from the kernel's per-thread accounting. Not run by CTest.
//
//   link_idle_cpu [--seconds N] [--scope]
//
// --scope has the fake radio stream its scope at 19 sweeps a second as well.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "comm/cat_link.hpp"
#include "support/fake_radio.hpp"

namespace {

class NoUi final : public talvane::UiContext {
public:
    void request_repaint() override {}
    void request_repaint_after(std::chrono::milliseconds) override {}
};

// The thread of this process named `name`, by its /proc task entry.
std::optional<std::string> task_named(const char* name) {
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Nanoseconds the task has spent on a CPU (first field of schedstat).
unsigned long long cpu_ns(const std::string& tid) {
    std::ifstream in("/proc/self/task/" + tid + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return ns;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 10;
    bool scope = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--scope")) {
            scope = true;
        } else {
            std::fprintf(stderr, "usage: link_idle_cpu [--seconds N] [--scope]\n");
            return 2;
        }
    }
    talvane::test::FakeRadio radio;
    radio.set_scope_streaming(scope);

    auto [command_tx, command_rx] = talvane::make_channel<talvane::CatCommand>();
    // Not a structured binding: the drain lambda below captures the receiver.
    auto event_channel = talvane::make_channel<talvane::CatEvent>();
    talvane::Sender<talvane::CatEvent> event_tx = std::move(event_channel.first);
    talvane::Receiver<talvane::CatEvent>& event_rx = event_channel.second;
    talvane::StopFlag stop;
    const talvane::Status started = talvane::start_cat_link(
        talvane::CatLinkConfig{radio.slave_path(), 115200, 0x94, 74'800'000, std::nullopt},
        command_tx, std::move(event_tx), std::move(command_rx), stop, std::make_shared<NoUi>());
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto tid = task_named("cat-link");
    if (!tid) {
        std::fprintf(stderr, "link thread not found\n");
        return 1;
    }

    std::size_t events = 0;
    auto drain = [&] {
        while (event_rx.try_recv()) {
            ++events;
        }
    };
    drain();
    const std::size_t frames_before = radio.frames().size();
    const unsigned long long cpu_before = cpu_ns(*tid);
    const auto wall_before = std::chrono::steady_clock::now();
    const auto end = wall_before + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        drain();
    }
    const unsigned long long cpu_after = cpu_ns(*tid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    const double cpu = double(cpu_after - cpu_before) / 1e9;
    const std::size_t polls = radio.frames().size() - frames_before;
    stop.set();

    std::printf("link thread CPU: %.3f s over %.1f s wall = %.2f %% of one core (%s)\n", cpu, wall,
                100.0 * cpu / wall, scope ? "scope streaming" : "idle polling");
    std::printf("polls written: %.1f /s, events decoded: %.1f /s\n", double(polls) / wall,
                double(events) / wall);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
