// The window host's pacing: repaint requests and deadlines wake the wait, a stream of them
// makes frames at the display's pace, and an idle host sleeps.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "gui/sdl_event_push.hpp"

#include "window_host_fixture.hpp" // last: it brings in Xlib's macros

namespace talvane::gui::host_test {
namespace {

using namespace std::chrono_literals;
using namespace test_input;

// CPU time the scheduler has charged to every thread of this process but one.
long long cpu_ns_of_threads_except(pid_t excluded) {
    long long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        if (entry.path().filename() == std::to_string(excluded)) {
            continue;
        }
        std::ifstream stat(entry.path() / "schedstat");
        long long on_cpu = 0;
        if (stat >> on_cpu) {
            total += on_cpu;
        }
    }
    return total;
}

TEST_F(WindowHostTest, RepaintRequestsWakeTheWaitPromptlyAndDeadlinesAreKept) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    UiContextHandle ui = host->ui_context();
    ASSERT_NE(ui, nullptr);
    settle(*host, {&a});

    // From another thread, after 150 ms.
    std::thread poke([&] {
        std::this_thread::sleep_for(150ms);
        ui->request_repaint();
    });
    Clock::time_point start = Clock::now();
    host->wait_for_frame();
    double waited = ms_since(start);
    poke.join();
    EXPECT_GE(waited, 130.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});

    // A delayed repaint asked on the GUI thread.
    ui->request_repaint_after(250ms);
    start = Clock::now();
    host->wait_for_frame();
    waited = ms_since(start);
    EXPECT_GE(waited, 240.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});

    // The earliest deadline wins, also when a worker shortens a far one while the GUI sleeps.
    ui->request_repaint_after(10s);
    std::thread shorten([&] {
        std::this_thread::sleep_for(50ms);
        ui->request_repaint_after(100ms);
    });
    start = Clock::now();
    host->wait_for_frame();
    waited = ms_since(start);
    shorten.join();
    EXPECT_GE(waited, 130.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});

    // Input wakes it too, and is then followed by frames owed without waiting.
    std::thread click([&] {
        std::this_thread::sleep_for(100ms);
        push_motion(native_window_id(*host, "a"), 5, 5);
    });
    start = Clock::now();
    host->wait_for_frame();
    waited = ms_since(start);
    click.join();
    EXPECT_GE(waited, 80.0);
    EXPECT_LT(waited, 1000.0);
    run_frame(*host, {&a});
    start = Clock::now();
    host->wait_for_frame();
    run_frame(*host, {&a});
    host->wait_for_frame();
    EXPECT_LT(ms_since(start), 100.0);
}

// The radio's reports ask for a repaint each, from the link thread: a steady stream of them
// makes frames at the display's pace, not one frame per report, and never stops them.
TEST_F(WindowHostTest, AStreamOfRepaintRequestsMakesFramesAtThePace) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    UiContextHandle ui = host->ui_context();
    settle(*host, {&a});
    std::atomic<bool> stop{false};
    std::thread reports([&] {
        while (!stop) {
            ui->request_repaint();
            std::this_thread::sleep_for(1ms);
        }
    });
    std::vector<Clock::time_point> starts;
    const Clock::time_point begin = Clock::now();
    while (starts.size() < 6 && ms_since(begin) < 5000) {
        host->wait_for_frame();
        starts.push_back(Clock::now());
        run_frame(*host, {&a});
    }
    stop = true;
    reports.join();
    ASSERT_EQ(starts.size(), 6u);
    for (std::size_t i = 2; i < starts.size(); ++i) {
        const double gap =
            std::chrono::duration<double, std::milli>(starts[i] - starts[i - 1]).count();
        EXPECT_GE(gap, 32.0) << "frame " << i;
    }
}

// While the scope streams, its sweeps ask for prompt repaints and the meters' reports for
// plain ones in between: the next sweep's frame serves both, so the frames follow the sweeps
// instead of doubling them; a plain request once the sweeps stop still gets its frame.
TEST_F(WindowHostTest, PlainRequestsBetweenPromptOnesWaitForTheNextPromptFrame) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    UiContextHandle ui = host->ui_context();
    settle(*host, {&a});
    constexpr int kSweeps = 12;
    std::atomic<bool> done{false};
    std::thread scope([&] {
        for (int i = 0; i < kSweeps; ++i) {
            ui->request_prompt_repaint();
            std::this_thread::sleep_for(20ms);
            ui->request_repaint(); // a meter report
            std::this_thread::sleep_for(30ms);
        }
        done = true;
        ui->request_repaint(); // the wait below never sleeps past the end
    });
    int frames = 0;
    const Clock::time_point begin = Clock::now();
    while (!done && ms_since(begin) < 5000) {
        host->wait_for_frame();
        if (!done) {
            ++frames;
        }
        run_frame(*host, {&a});
    }
    scope.join();
    // Two frames a sweep without the wait; a loaded machine may split a few pairs.
    EXPECT_LE(frames, kSweeps * 3 / 2);
    EXPECT_GE(frames, kSweeps / 2);

    settle(*host, {&a});
    ui->request_repaint();
    const Clock::time_point asked = Clock::now();
    host->wait_for_frame();
    EXPECT_LT(ms_since(asked), 1000.0);
}

TEST_F(WindowHostTest, UiContextOutlivesTheHostSafely) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    UiContextHandle ui = host->ui_context();
    std::atomic<bool> stop{false};
    std::atomic<long> requests{0};
    std::thread worker([&] {
        while (!stop) {
            ui->request_repaint();
            ui->request_repaint_after(1ms);
            ++requests;
        }
    });
    for (int i = 0; i < 5; ++i) {
        host->wait_for_frame();
        run_frame(*host, {});
    }
    host.reset(); // while the worker keeps asking
    std::this_thread::sleep_for(50ms);
    stop = true;
    worker.join();
    EXPECT_GT(requests.load(), 0);
    ui->request_repaint();
    ui->request_repaint_after(5ms);
    // A new host works after the old one's handle went quiet.
    auto again = open_host();
    ASSERT_NE(again, nullptr);
    run_frame(*again, {});
}

TEST_F(WindowHostTest, IdleWithThreeWindowsSleepsInsteadOfPolling) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating vfo = make_window("vfo", {1350, 100}, {460, 548});
    Floating mid = make_window("mid", {1350, 660}, {280, 300});
    Floating clock = make_window("clock", {1650, 660}, {267, 140});
    for (Floating* w : {&vfo, &mid, &clock}) {
        w->body = [](ViewportFrame&) { ImGui::TextUnformatted("Réception 14.074000 MHz"); };
    }
    settle(*host, {&vfo, &mid, &clock});

    // Nothing is owed any more: a short deadline is waited for in full.
    UiContextHandle ui = host->ui_context();
    ui->request_repaint_after(300ms);
    Clock::time_point start = Clock::now();
    host->wait_for_frame();
    ASSERT_GE(ms_since(start), 290.0);
    run_frame(*host, {&vfo, &mid, &clock});

    double seconds = 2.0;
    if (const char* s = std::getenv("TALVANE_IDLE_SECONDS"); s != nullptr) {
        seconds = std::max(1.0, std::atof(s));
    }
    // Idle until the deadline. A watcher thread reads the scheduler's account of every other
    // thread over the middle of the wait: a thread that reads its own CPU clock after a long
    // sleep is charged oddly on some virtual machines, and the watcher is left out of the sum.
    ui->request_repaint_after(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    long long busy_ns = -1;
    double watched_s = 0.0;
    std::thread watcher([&] {
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        std::this_thread::sleep_for(300ms);
        const Clock::time_point from = Clock::now();
        const long long before = cpu_ns_of_threads_except(self);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)) -
                                    600ms);
        busy_ns = cpu_ns_of_threads_except(self) - before;
        watched_s = ms_since(from) / 1000.0;
    });
    start = Clock::now();
    host->wait_for_frame();
    const double wall = ms_since(start) / 1000.0;
    watcher.join();
    run_frame(*host, {&vfo, &mid, &clock});
    const auto busy = static_cast<double>(busy_ns);
    std::printf("idle with 3 floating windows: waited %.2f s; over %.2f s of it the other threads "
                "used %.3f ms of CPU (%.4f%% of a core)\n",
                wall, watched_s, busy / 1e6, 100.0 * busy / 1e9 / watched_s);
    EXPECT_GE(wall, seconds - 0.02);
    EXPECT_LT(wall, seconds + 1.0);
    ASSERT_GE(busy_ns, 0);
    EXPECT_LT(busy / 1e9 / watched_s, 0.002);
}

} // namespace
} // namespace talvane::gui::host_test
