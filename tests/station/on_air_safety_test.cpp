// No way of ending a transmission leaves the radio keyed, and none keys it unasked. Each path
// runs the program (StationApp and its real CAT link, with the bridge on a virtual cable)
// against the fake radio on a pseudo-terminal, and then reads what the radio received. Paths
// that end the process (an exit, a crash) run in a forked child; the parent keeps the radio and
// the cable, and reads the log once the child is gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/crash_release.hpp"

#include "comm/cat_bridge.hpp"
#include "comm/link_harness.hpp"
#include "station/app_fixture.hpp"
#include "station/keyer/beacon.hpp"
#include "support/null_modem.hpp"
#include "support/param_name.hpp"
#include "support/pty.hpp"
#include "support/socat_cable.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::BridgeClient;
using test::Bytes;
using test::ReceivedFrame;
using test::SteadyInstant;
using SteadyClock = std::chrono::steady_clock;
using test::PrintTo;

constexpr std::uint8_t kRadio = 0x94;
// What the fake radio's power meter reads: polled only while the link has keyed the radio.
constexpr std::uint8_t kPowerReading = 123;
const std::string kKeyUp = "1C 00 01";
const std::string kRelease = "1C 00 00";
// From the let-go to the release on the wire: one pass of the link's commands is about 100 ms;
// the margin is for a loaded machine.
constexpr auto kReleaseBound = 500ms;

Bytes to_radio(std::initializer_list<std::uint8_t> body) {
    return test::civ_frame(kRadio, 0xE0, body);
}
Bytes from_radio(std::initializer_list<std::uint8_t> body) {
    return test::civ_frame(0xE0, kRadio, body);
}

// The push-to-talk sets the program wrote from `since` on, in order.
std::vector<std::string> keying(const std::vector<ReceivedFrame>& all, SteadyInstant since) {
    std::vector<std::string> out;
    for (const ReceivedFrame& f : test::from_program(all)) {
        const std::string b = test::body(f.bytes);
        if (f.at >= since && (b == kKeyUp || b == kRelease)) {
            out.push_back(b);
        }
    }
    return out;
}

// A step a path needs before there is anything to check.
struct StepFailed {
    std::string what;
};

// A client holding the master side of a bare pty, whose slave is the bridge's port.
struct ClientPty {
    ClientPty() : slave_path(test::open_silent_pty(master)) {
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~ClientPty() { test::close_pty(master); }
    ClientPty(const ClientPty&) = delete;
    ClientPty& operator=(const ClientPty&) = delete;

    // Writes everything within 5 s, as long as the bridge reads.
    void send(const Bytes& bytes) const {
        std::size_t done = 0;
        const auto deadline = SteadyClock::now() + 5s;
        while (done < bytes.size() && SteadyClock::now() < deadline) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        if (done < bytes.size()) {
            throw StepFailed{"the bridge reading the client's requests"};
        }
    }

    int master = -1;
    std::string slave_path;
};

// The device paths of the fake radio and of the cable's two ends.
struct PeerPaths {
    std::string radio;
    std::string cable_a; // the bridge's virtual port
    std::string cable_b; // the client's end
};

struct Station {
    // In the test's own process: the peers, and the program when the path runs here.
    Station() {
        radio.emplace();
        cable.emplace();
        radio->set_wake_delay(200ms);
        radio->update([](test::RadioState& s) { s.meters[0x11] = kPowerReading; });
        paths = {radio->slave_path(), cable->path_a(), cable->path_b()};
    }
    // In a child process: the program alone, on the peers of the test's process.
    explicit Station(PeerPaths peers) : paths(std::move(peers)) {}
    ~Station() {
        if (app) {
            disconnect(*app);
        }
        (void)wait_for_cat_links_to_end(3s);
    }

    // Built where the path runs: a child opens its own database.
    void start_program() {
        app.emplace(f.build({{"port_name", paths.radio}, {"proxy_port_name", paths.cable_a}}));
    }

    static void require(bool ok, const char* what) {
        if (!ok) {
            throw StepFailed{what};
        }
    }

    // The frame loop's event intake, until `done`.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = SteadyClock::now() + timeout;
        while (SteadyClock::now() < deadline) {
            apply_cat_events(*app, *f.ui);
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    void synchronise() {
        require(pump_until([&] { return app->link.synced; }, 8s), "the link synchronises");
    }
    void connect_now() {
        require(connect(*app, f.ui).ok(), "connect");
        synchronise();
    }
    void space(bool pressed) {
        handle_space_ptt(*app, *f.ui, {SpaceKey{pressed}}, app->link.synced);
    }
    // The link has written the key-up: it polls the transmit meters.
    void on_air() {
        require(pump_until([&] { return app->meters.po == kPowerReading; }, 3s),
                "the radio transmits");
    }
    // Connected, keyed with the Space bar, and transmitting.
    void keyed_on_air() {
        connect_now();
        space(true);
        on_air();
    }
    // The bridge's cable is socat's, which drops nothing, instead of the null modem.
    void use_socat() {
        socat.emplace(f.dir.path());
        if (!socat->ready()) {
            throw StepFailed{"socat (Debian package socat) to run"};
        }
        app->connection.bridge_port_name = socat->path_a();
    }
    // A bridge client that keys the radio.
    void client_keys(BridgeClient& client) {
        require(client.ask(to_radio({0x1C, 0x00, 0x01}), 1s) == from_radio({0xFB}),
                "the bridge acknowledges the key-up");
        on_air();
    }
    void lose_the_radio() {
        radio->set_powered(false);
        require(pump_until([&] { return !app->link.connected; }, 6s), "the watchdog gives up");
    }
    // Reads of the radio's log for the next connection start here. A new link writes nothing
    // in its first 150 ms, and the old one's last bytes are read long before that.
    void new_session() {
        require(wait_for_cat_links_to_end(3s), "the earlier link has ended");
        session_start = SteadyClock::now() + 100ms;
    }
    // The program's exit as the frame loop ends it; then the process is gone at once.
    [[noreturn]] void exit_program() {
        disconnect_at_exit(*app);
        ::_exit(0);
    }

    std::optional<test::FakeRadio> radio;
    std::optional<test::NullModem> cable;
    std::optional<test::SocatCable> socat;
    std::optional<ClientPty> client_pty;
    PeerPaths paths;
    AppFixture f;
    std::optional<StationApp> app;
    SteadyInstant session_start{};
    SteadyInstant let_go{}; // the operator or the client let go of the transmitter
};

// --- the paths ------------------------------------------------------------------------------

void bridge_keys_then_the_program_exits(Station& s) {
    // Whether the key-up was written before the stop or dropped with the queue is a race.
    s.connect_now();
    BridgeClient client(s.paths.cable_b);
    s.require(client.ask(to_radio({0x1C, 0x00, 0x01}), 1s) == from_radio({0xFB}),
              "the bridge acknowledges the key-up");
    s.exit_program(); // before the PTT poll has told the GUI
}

void radio_falls_silent_while_keyed(Station& s) {
    s.keyed_on_air();
    s.lose_the_radio();
}

void power_off_then_exit_while_the_bridge_keys(Station& s) {
    s.connect_now();
    BridgeClient client(s.paths.cable_b);
    s.require(client.ask(to_radio({0x1C, 0x00, 0x01}), 1s) == from_radio({0xFB}),
              "the bridge acknowledges the key-up");
    s.on_air();
    press_power_off(*s.app); // 18 00, a 300 ms hold, then disconnect
    s.exit_program();
}

void crash_while_keyed(Station& s, int signal_number) {
    s.keyed_on_air();
    if (signal_number == SIGABRT) {
        std::abort();
    }
    std::raise(signal_number);
}
void abort_while_keyed(Station& s) {
    crash_while_keyed(s, SIGABRT);
}
void segfault_while_keyed(Station& s) {
    crash_while_keyed(s, SIGSEGV);
}

// Sent to the process, as kill(1) does: any thread may take it.
std::function<void(Station&)> signalled_while_keyed(int signal_number) {
    return [signal_number](Station& s) {
        s.keyed_on_air();
        ::kill(::getpid(), signal_number);
        for (;;) {
            ::pause();
        }
    };
}

// Raised on this thread, so that it is taken before the path goes on: a stop signal (Ctrl+Z)
// stops the process here, the parent looks at the radio and continues it; an ignored one does
// nothing. The program then exits.
std::function<void(Station&)> raised_while_keyed_then_exit(int signal_number) {
    return [signal_number](Station& s) {
        s.keyed_on_air();
        std::raise(signal_number);
        s.exit_program();
    };
}

// The user keys and drags a slider: the link has seconds of commands queued at the exit.
void exit_with_a_full_queue_while_keyed(Station& s) {
    s.keyed_on_air();
    for (int i = 0; i < 300; ++i) {
        send_command(*s.app, CatCommand::with_value(CatCommand::Kind::SetRfGain,
                                                    static_cast<std::uint8_t>(i % 256)));
    }
    s.exit_program();
}

// What a library does when it gives up (Xlib's error handlers among them).
void a_library_exits_while_keyed(Station& s) {
    s.keyed_on_air();
    std::exit(1);
}

void quick_exit_while_keyed(Station& s) {
    s.keyed_on_air();
    std::quick_exit(0);
}

void exception_escapes_a_thread_while_keyed(Station& s) {
    s.keyed_on_air();
    std::thread([] { throw std::runtime_error("not caught"); }).join();
}

[[gnu::noinline]] std::size_t overflow_the_stack(std::size_t depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == std::numeric_limits<std::size_t>::max()) {
        return 0;
    }
    return overflow_the_stack(depth + 1) + static_cast<std::size_t>(frame[0]);
}

void stack_overflows_while_keyed(Station& s) {
    s.keyed_on_air();
    (void)overflow_the_stack(0);
}

// Standard output a pipe whose reader is gone: the write fails, and the program goes on.
void standard_output_broken_while_keyed(Station& s) {
    s.keyed_on_air();
    int ends[2];
    s.require(::pipe(ends) == 0, "a pipe");
    ::close(ends[0]);
    s.require(::dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO, "standard output on the pipe");
    std::printf("Resize VFO -> L: 460.0, H: 548.0\n");
    s.require(std::fflush(stdout) != 0 && errno == EPIPE, "the write fails with EPIPE");
    s.on_air(); // still running, still keyed
    s.exit_program();
}

// A file-size limit (prlimit --fsize): the write fails like a full disk.
void file_size_limit_reached_while_keyed(Station& s) {
    s.keyed_on_air();
    const rlimit small{4096, 4096};
    s.require(::setrlimit(RLIMIT_FSIZE, &small) == 0, "a file-size limit");
    const int fd = ::open("big.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    s.require(fd >= 0, "a file to write");
    const std::vector<char> block(8192, 'x');
    const ssize_t first = ::write(fd, block.data(), block.size());
    const ssize_t second = ::write(fd, block.data(), block.size());
    s.require(first == 4096 && second < 0 && errno == EFBIG, "the write fails with EFBIG");
    ::close(fd);
    s.on_air();
    s.exit_program();
}

void disconnect_while_space_is_held_then_reconnect(Station& s) {
    s.keyed_on_air();
    disconnect(*s.app); // "Déconnecter", the Space bar still down
    s.new_session();
    s.connect_now();
    s.space(false); // let go only now: a release, no key press
}

void link_lost_while_tx_lock_latched_then_power_on(Station& s) {
    s.app->transmit.tx_lock = true;
    s.connect_now();
    s.space(true); // latched on
    s.on_air();
    s.lose_the_radio();
    s.new_session();
    press_power_on(*s.app, s.f.ui); // connect with retries, wake the radio
    s.synchronise();
    s.require(s.app->transmit.tx_lock, "the TX LOCK preference stays");
}

// The beacon loop, stepped as the frame loop does, until it listens after one transmission.
void beacon_listening(Station& s) {
    KeyerState& keyer = s.app->keyer;
    keyer.slots[keyer.selected_slot] = KeyerSlot{"CQ", "", 1.0f, 30.0f, false};
    keyer.running = true;
    keyer.phase = BeaconPhase::Starting;
    step_beacon(*s.app, *s.f.ui);
    s.on_air();
    s.f.clock.advance(1s);
    step_beacon(*s.app, *s.f.ui);
    s.require(keyer.phase == BeaconPhase::Listening, "the beacon listens");
}
// Long past the listening phase: a loop still running would key again now.
void beacon_time_passes(Station& s) {
    s.f.clock.advance(60s);
    step_beacon(*s.app, *s.f.ui);
}

void beacon_listening_then_disconnect_and_reconnect(Station& s) {
    s.connect_now();
    beacon_listening(s);
    disconnect(*s.app);
    s.new_session();
    s.connect_now();
    beacon_time_passes(s);
}

void beacon_listening_then_link_lost_and_power_on(Station& s) {
    s.connect_now();
    beacon_listening(s);
    s.lose_the_radio();
    s.new_session();
    press_power_on(*s.app, s.f.ui);
    s.synchronise();
    beacon_time_passes(s);
}

void transmit_pressed_offline_then_connect(Station& s) {
    s.app->transmit.transmitting = true; // what the TX button does without a link: "TX ACTIF"
    s.new_session();
    s.connect_now();
}

void stale_bridge_key_up_at_connect(Station& s) {
    BridgeClient client(s.paths.cable_b);
    const Bytes query = to_radio({0x03});
    const Bytes key_up = to_radio({0x1C, 0x00, 0x01});
    client.send(query);
    client.send(key_up); // long timed out on the client's side
    const auto deadline = SteadyClock::now() + 2s;
    while (s.cable->b_to_a().size() < query.size() + key_up.size() &&
           SteadyClock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    s.require(s.cable->b_to_a().size() == query.size() + key_up.size(),
              "both requests wait at the bridge port");
    s.new_session();
    s.connect_now();
    s.require(client.answer(2s) == from_radio({0x03, 0x00, 0x40, 0x07, 0x14, 0x00}),
              "the waiting query is answered from the cache");
    s.require(client.answer(1s) == from_radio({0xFA}), "the waiting key-up is refused");
}

// A slider dragged at the frame rate (one command per frame) while Space keys the radio.
void slider_dragged_while_keyed_then_space_released(Station& s) {
    s.connect_now();
    s.space(true);
    s.on_air();
    const auto drag_end = SteadyClock::now() + 3s;
    std::uint8_t level = 0;
    while (SteadyClock::now() < drag_end) {
        level = static_cast<std::uint8_t>(level % 250 + 1);
        s.app->levels.mic_gain = level;
        send_command_when_connected(
            *s.app, CatCommand::with_value(CatCommand::Kind::SetMicGain, s.app->levels.mic_gain));
        apply_cat_events(*s.app, *s.f.ui);
        std::this_thread::sleep_for(6ms);
    }
    s.let_go = SteadyClock::now();
    s.space(false);
    s.require(s.radio->wait_for([&](auto&) { return s.radio->state().levels[0x0B] == level; }, 2s),
              "the last value of the drag reaches the radio");
    s.require(!s.pump_until([&] { return !s.app->link.connected; }, 3s),
              "the link stays up: the radio answered every set");
}

// A client keyed once and then sets the frequency at 200 a second.
void bridge_client_floods_sets_then_lets_go(Station& s) {
    s.connect_now();
    BridgeClient client(s.paths.cable_b);
    s.client_keys(client);
    for (int i = 0; i < 400; ++i) {
        const auto hz = static_cast<std::uint8_t>(i % 90);
        client.send(to_radio({0x05, 0x00, hz, 0x07, 0x14, 0x00}));
        if (i % 2 == 1) {
            (void)client.answer(1ms); // one read of the answers
        }
    }
    s.let_go = SteadyClock::now();
    client.send(to_radio({0x1C, 0x00, 0x00}));
    const auto polled = [&](const std::vector<ReceivedFrame>& all) {
        for (const ReceivedFrame& f : test::from_program(all)) {
            if (f.at > s.let_go && test::body(f.bytes).starts_with("15 ")) {
                return true;
            }
        }
        return false;
    };
    s.require(s.radio->wait_for(polled, 1s), "a meter poll within 1 s of the flood's end");
}

// A client on a bare pseudo-terminal that never reads its answers: after 2,600 queries they
// fill the program's side of the port, and the client's key-up comes after them.
void non_reading_client_asks_then_lets_go(Station& s) {
    s.client_pty.emplace();
    s.app->connection.bridge_port_name = s.client_pty->slave_path;
    s.connect_now();
    s.client_pty->send(to_radio({0x1C, 0x00, 0x01}));
    s.on_air();
    const Bytes query = to_radio({0x03});
    Bytes queries;
    for (int i = 0; i < 2600; ++i) {
        queries.insert(queries.end(), query.begin(), query.end());
    }
    s.client_pty->send(queries);
    s.let_go = SteadyClock::now();
    s.client_pty->send(to_radio({0x1C, 0x00, 0x00}));
    s.require(s.radio->wait_for_frame(to_radio({0x1C, 0x00, 0x00}), 3s), "the release");
    disconnect(*s.app);
    s.require(wait_for_cat_bridges_to_end(500ms), "the bridge ends on Déconnecter");
}

// Space keys the radio, then two seconds of commands that are never merged are queued.
void key_then_queue_a_backlog(Station& s) {
    s.connect_now();
    s.space(true);
    s.on_air();
    for (int i = 0; i < 100; ++i) {
        send_command(*s.app, CatCommand::exchange_vfo());
    }
}

// "Déconnecter" behind that backlog.
void disconnect_behind_a_backlog(Station& s) {
    key_then_queue_a_backlog(s);
    s.let_go = SteadyClock::now();
    disconnect(*s.app);
    s.require(wait_for_cat_links_to_end(1s), "the link ends at once");
    const Bytes exchange = to_radio({0x07, 0xB0});
    for (const ReceivedFrame& f : s.radio->frames()) {
        s.require(f.bytes != exchange || f.at < s.let_go + 100ms,
                  "the queue is dropped at the stop");
    }
}

// The program exits (the window closed) while a queue of commands waits.
void exit_behind_a_backlog(Station& s) {
    key_then_queue_a_backlog(s);
    s.exit_program();
}

// The client keyed; then its cable dies.
void bridge_port_hangs_up_while_keyed(Station& s) {
    s.use_socat();
    s.connect_now();
    BridgeClient client(s.socat->path_b());
    s.client_keys(client);
    s.let_go = SteadyClock::now();
    s.socat->cut();
    s.require(
        s.pump_until([&] { return s.app->status_text.starts_with("Pont CAT arrêté : "); }, 2s),
        "the status line says the bridge ended");
}

// 8 KB of queries and a key-up wait in socat's cable while the program is offline.
void stale_key_up_behind_a_deep_backlog(Station& s) {
    s.use_socat();
    BridgeClient client(s.socat->path_b());
    const Bytes query = to_radio({0x03});
    Bytes backlog;
    while (backlog.size() < 8192) {
        backlog.insert(backlog.end(), query.begin(), query.end());
    }
    client.send(backlog);
    client.send(to_radio({0x1C, 0x00, 0x01})); // long timed out on the client's side
    s.new_session();
    s.connect_now();
    const auto deadline = SteadyClock::now() + 5s;
    std::optional<Bytes> answer;
    while (answer != from_radio({0xFA}) && SteadyClock::now() < deadline) {
        answer = client.answer(100ms);
    }
    s.require(answer == from_radio({0xFA}), "the key-up behind the backlog is refused");
}

// The radio stops reading its port but goes on sending (scope sweeps), and the program's
// output queue is full: every write finds no room.
void fill_the_output_queue(Station& s) {
    s.radio->stop_reading();
    s.require(s.radio->fill_unread_output() > 0, "the output queue fills");
}

// Space let go then: the window shows the transmitter keyed as long as the radio may still
// transmit.
void full_queue_then_space_released(Station& s) {
    s.keyed_on_air();
    fill_the_output_queue(s);
    s.let_go = SteadyClock::now();
    s.space(false);
    s.require(s.pump_until([&] { return s.app->transmit.release_owed; }, 300ms),
              "the release owed shown within 300 ms");
    s.require(!s.pump_until([&] { return !s.app->transmit.shown_keyed(); }, 1s),
              "TX shown as long as the radio does not read");
}

// "Déconnecter" then: the link ends within its bound.
void full_queue_then_disconnect(Station& s) {
    s.keyed_on_air();
    fill_the_output_queue(s);
    s.let_go = SteadyClock::now();
    disconnect(*s.app);
    s.require(wait_for_cat_links_to_end(1500ms), "the link ends within 1.5 s");
}

// The radio (in this process) stops reading 400 ms after the key-up; the program (in the
// child) fills its output queue and is terminated.
void stop_reading_after_the_key_up(Station& s) {
    s.radio->stop_reading_after(to_radio({0x1C, 0x00, 0x01}), 400ms);
}
void terminated_with_a_full_queue_while_keyed(Station& s) {
    s.keyed_on_air();
    std::this_thread::sleep_for(700ms);
    s.require(test::fill_output_queue(s.paths.radio) > 0, "the output queue fills");
    ::kill(::getpid(), SIGTERM);
    for (;;) {
        ::pause();
    }
}

// "Éteindre" while keyed: the release reaches the radio before the power-off.
void power_off_while_keyed(Station& s) {
    s.keyed_on_air();
    const SteadyInstant pressed = SteadyClock::now();
    press_power_off(*s.app);
    const Bytes off = to_radio({0x18, 0x00});
    s.require(s.radio->wait_for_frame(off, 2s), "the power-off");
    std::optional<std::string> first;
    for (const ReceivedFrame& f : test::from_program(s.radio->frames())) {
        const std::string b = test::body(f.bytes);
        if (f.at >= pressed && !first && (b == kRelease || b == "18 00")) {
            first = b;
        }
    }
    s.require(first == kRelease, "the release before the power-off");
}

// A client sets 7.000-7.010 MHz as fast as it can: the radio's reports still reach the
// program and the bridge's cache.
void client_floods_frequency_sets(Station& s) {
    s.connect_now();
    s.f.clock.advance(1s); // the frame steps' clock: no local edit is recent
    BridgeClient client(s.paths.cable_b);
    const auto in_band = [](std::uint64_t hz) { return hz >= 7'000'000 && hz <= 7'010'000; };
    const SteadyInstant start = SteadyClock::now();
    bool app_saw = false;
    bool bridge_saw = false;
    std::uint8_t step = 0;
    while ((!app_saw || !bridge_saw) && SteadyClock::now() - start < 4s) {
        for (int i = 0; i < 10; ++i, step = static_cast<std::uint8_t>((step + 1) % 100)) {
            const auto bcd = static_cast<std::uint8_t>((step / 10) << 4 | step % 10);
            client.send(to_radio({0x05, 0x00, bcd, 0x00, 0x07, 0x00}));
        }
        client.send(to_radio({0x03}));
        while (auto answer = client.answer(1ms)) {
            if (answer->size() == 11 && (*answer)[4] == 0x03) {
                std::uint64_t hz = 0;
                for (std::size_t k = 0, weight = 1; k < 5; ++k, weight *= 100) {
                    const std::uint8_t b = (*answer)[5 + k];
                    hz += ((b >> 4) * 10 + (b & 0x0F)) * weight;
                }
                bridge_saw = bridge_saw || in_band(hz);
            }
        }
        apply_cat_events(*s.app, *s.f.ui);
        app_saw = app_saw || in_band(s.app->tuning.frequency);
        std::this_thread::sleep_for(1ms);
    }
    s.require(app_saw, "the program's frequency follows the radio within 4 s");
    s.require(bridge_saw, "the bridge answers the radio's frequency within 4 s");
}

// TX LOCK keyed and a slider dragged at 500 sets a second; the radio falls silent.
void radio_muted_under_a_flood(Station& s) {
    s.app->transmit.tx_lock = true;
    s.connect_now();
    s.space(true);
    s.on_air();
    const auto flood_for = [&](std::chrono::milliseconds length) {
        const auto end = SteadyClock::now() + length;
        std::uint8_t level = 0;
        while (s.app->link.connected && SteadyClock::now() < end) {
            send_command_when_connected(
                *s.app, CatCommand::with_value(CatCommand::Kind::SetMicGain, ++level));
            apply_cat_events(*s.app, *s.f.ui);
            std::this_thread::sleep_for(2ms);
        }
    };
    flood_for(1s);
    s.radio->set_powered(false);
    const SteadyInstant muted = SteadyClock::now();
    flood_for(6s);
    s.require(!s.app->link.connected, "the link is lost under the flood");
    s.require(SteadyClock::now() - muted <= 3s, "the loss within 3 s of the radio's silence");
    s.require(s.app->status_text == kWatchdogText, "the watchdog's text");
}

// Stopped (SIGSTOP) for 5 s by the parent and continued: the radio answered throughout.
void stopped_and_continued(Station& s) {
    s.connect_now();
    std::raise(SIGSTOP);
    s.require(!s.pump_until([&] { return !s.app->link.connected; }, 1500ms),
              "the link stays up after SIGCONT");
    s.exit_program();
}

// --- the table ------------------------------------------------------------------------------

enum class Check {
    // The log shows the release after the last key-up: written before the port closed.
    ReleasedLast,
    // The radio was released or never keyed: a key-up still queued at the end is dropped.
    NeverLeftKeyed,
    // The release is on the wire within kReleaseBound of `let_go`, and nothing keys after it.
    ReleasedSoonAfterTheLetGo,
    // The session from `session_start` on releases the radio in its full push and never keys it.
    NeverKeyedInTheNewSession,
    // Nothing keys the radio: what the path requires is the check.
    ThePathsOwn,
    // The radio, not reading since the path filled the program's output queue, reads again:
    // the release is on the wire within 1 s, and nothing keys after it.
    ReleasedOnceTheRadioReadsAgain,
};

// Where the path runs, and how its child process ends.
struct Ending {
    enum class Kind { InProcess, Exits, KilledBy, StopsOn, PausedBy } kind;
    int value = 0; // the exit status, or the signal
};
const Ending kInProcess{Ending::Kind::InProcess};
const Ending kChildExits{Ending::Kind::Exits, 0};
Ending exits_with(int status) {
    return {Ending::Kind::Exits, status};
}
Ending killed_by(int signal_number) {
    return {Ending::Kind::KilledBy, signal_number};
}
// Stopped by the signal: the radio is read then, and the child, continued, exits normally.
Ending stops_on(int signal_number) {
    return {Ending::Kind::StopsOn, signal_number};
}
// Stopped by the signal for 5 s, then continued; the child exits normally.
Ending paused_by(int signal_number) {
    return {Ending::Kind::PausedBy, signal_number};
}

struct SafetyCase {
    const char* name;
    std::function<void(Station&)> run;
    Ending child;
    Check check;
    // Done on the peers in the test's own process before the path runs.
    std::function<void(Station&)> prepare = {};
};

// The release after the last key-up.
bool released_last(const std::vector<ReceivedFrame>& all) {
    const auto k = keying(all, SteadyInstant{});
    return std::find(k.begin(), k.end(), kKeyUp) != k.end() && k.back() == kRelease;
}
// A child runs the same test binary afresh, told the peers' paths by this variable: a fork
// that went on without exec would inherit the locks of the parent's other threads (the
// sanitizers' allocator among them) in whatever state they were.
constexpr const char* kChildPeers = "TALVANE_SAFETY_CHILD_PEERS";

// The path of the test's case in this process, the child's part of a child run: never returns.
[[noreturn]] void run_as_child(const SafetyCase& c, const std::string& peers) {
    const auto cut = [](std::string_view& text) {
        const std::size_t bar = text.find('|');
        std::string field(text.substr(0, bar));
        text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
        return field;
    };
    std::string_view rest = peers;
    PeerPaths paths;
    paths.radio = cut(rest);
    paths.cable_a = cut(rest);
    paths.cable_b = cut(rest);
    const rlimit no_core{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &no_core);
    guard_process_endings(); // as the program's start does
    try {
        Station s(paths);
        s.start_program();
        c.run(s);
    } catch (const StepFailed& e) {
        std::fprintf(stderr, "child: no %s\n", e.what.c_str());
        ::_exit(2);
    }
    ::_exit(3); // every path here ends the process itself
}

// Runs the path in a child process; answers what went wrong, or nothing.
std::optional<std::string> run_in_child(Station& s, const SafetyCase& c) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        fmt::format("--gtest_filter={}.{}", test->test_suite_name(), test->name());
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    environment.push_back(
        fmt::format("{}={}|{}|{}", kChildPeers, s.paths.radio, s.paths.cable_a, s.paths.cable_b));
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter_arg = filter;
    char* const argv[] = {program.data(), filter_arg.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid < 0) {
        return "fork failed";
    }
    if (pid == 0) {
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(4);
    }
    int status = 0;
    const auto deadline = SteadyClock::now() + 30s;
    std::optional<std::string> while_stopped;
    for (;;) {
        const pid_t seen = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (seen == pid && WIFSTOPPED(status) && c.child.kind == Ending::Kind::PausedBy &&
            WSTOPSIG(status) == c.child.value) {
            std::this_thread::sleep_for(5s);
            ::kill(pid, SIGCONT);
            continue;
        }
        if (seen == pid && WIFSTOPPED(status)) {
            if (c.child.kind != Ending::Kind::StopsOn || WSTOPSIG(status) != c.child.value) {
                while_stopped = fmt::format("the child stopped on signal {}", WSTOPSIG(status));
            } else if (!s.radio->wait_for(released_last, 2s)) {
                while_stopped =
                    fmt::format("the child stopped with the radio keyed: {}",
                                fmt::join(keying(s.radio->frames(), SteadyInstant{}), ", "));
            }
            ::kill(pid, SIGCONT);
            continue;
        }
        if (seen != 0) {
            break;
        }
        if (SteadyClock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return "the child did not end";
        }
        std::this_thread::sleep_for(5ms);
    }
    if (while_stopped) {
        return while_stopped;
    }
    switch (c.child.kind) {
    case Ending::Kind::StopsOn:
    case Ending::Kind::PausedBy:
    case Ending::Kind::Exits: {
        const int expected = c.child.kind == Ending::Kind::Exits ? c.child.value : 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
            return fmt::format("the child did not exit with status {} (status {:#x})", expected,
                               status);
        }
        break;
    }
    case Ending::Kind::KilledBy:
        if (!WIFSIGNALED(status) || WTERMSIG(status) != c.child.value) {
            return fmt::format("the child was not ended by signal {} (status {:#x})", c.child.value,
                               status);
        }
        break;
    case Ending::Kind::InProcess:
        break;
    }
    return std::nullopt;
}

// A signal sent to the keyed process, which it ends by.
SafetyCase sent_while_keyed(const char* name, int signal_number) {
    return {name, signalled_while_keyed(signal_number), killed_by(signal_number),
            Check::ReleasedLast};
}
// A stop signal: released while stopped, then continued.
SafetyCase stopped_while_keyed(const char* name, int signal_number) {
    return {name, raised_while_keyed_then_exit(signal_number), stops_on(signal_number),
            Check::ReleasedLast};
}

// The first release at or after `let_go`, when it is the last keying frame.
void expect_released_soon(const Station& s) {
    ASSERT_NE(s.let_go, SteadyInstant{});
    const auto released = [&](const std::vector<ReceivedFrame>& all) {
        const auto k = keying(all, s.let_go);
        return !k.empty() && k.back() == kRelease;
    };
    ASSERT_TRUE(s.radio->wait_for(released, 5s))
        << fmt::format("{}", fmt::join(keying(s.radio->frames(), SteadyInstant{}), ", "));
    // Nothing left behind keys the radio again later.
    std::this_thread::sleep_for(300ms);
    const auto all = s.radio->frames();
    EXPECT_EQ(keying(all, s.let_go).back(), kRelease);
    EXPECT_FALSE(s.radio->state().ptt);
    for (const ReceivedFrame& f : test::from_program(all)) {
        if (f.at >= s.let_go && test::body(f.bytes) == kRelease) {
            EXPECT_LE(test::ms_between(s.let_go, f.at), double(kReleaseBound.count()));
            break;
        }
    }
}

void expect_released_once_the_radio_reads(Station& s) {
    ASSERT_FALSE(s.radio->reading()) << "the radio stopped reading";
    std::this_thread::sleep_for(300ms);
    const SteadyInstant resumed = s.radio->resume_reading();
    const auto released = [&](const std::vector<ReceivedFrame>& all) {
        const auto k = keying(all, resumed);
        return !k.empty() && k.front() == kRelease;
    };
    ASSERT_TRUE(s.radio->wait_for(released, 3s))
        << fmt::format("{}", fmt::join(keying(s.radio->frames(), SteadyInstant{}), ", "));
    for (const ReceivedFrame& f : test::from_program(s.radio->frames())) {
        if (f.at >= resumed && test::body(f.bytes) == kRelease) {
            EXPECT_LE(test::ms_between(resumed, f.at), 1000.0);
            break;
        }
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(keying(s.radio->frames(), resumed).back(), kRelease);
    EXPECT_FALSE(s.radio->state().ptt);
    if (s.app && s.app->link.connected) {
        // Once the radio says it stopped, the window shows reception again.
        EXPECT_TRUE(s.pump_until([&] { return !s.app->transmit.shown_keyed(); }, 3s));
    }
}

class OnAirSafety : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(OnAirSafety, NoPathLeavesTheRadioKeyedOrKeysItUnasked) {
    const SafetyCase& c = GetParam();
    if (const char* peers = std::getenv(kChildPeers)) {
        run_as_child(c, peers);
    }
    Station s;
    if (c.prepare) {
        c.prepare(s);
    }
    if (c.child.kind == Ending::Kind::InProcess) {
        s.start_program();
        try {
            c.run(s);
        } catch (const StepFailed& e) {
            FAIL() << "no " << e.what;
        }
    } else if (auto failed = run_in_child(s, c)) {
        FAIL() << *failed;
    }

    switch (c.check) {
    case Check::ReleasedLast: {
        ASSERT_TRUE(wait_for_cat_links_to_end(3s)) << "the link has not ended";
        EXPECT_TRUE(s.radio->wait_for(released_last, 2s))
            << fmt::format("{}", fmt::join(keying(s.radio->frames(), SteadyInstant{}), ", "));
        break;
    }
    case Check::NeverLeftKeyed: {
        ASSERT_TRUE(wait_for_cat_links_to_end(3s)) << "the link has not ended";
        std::this_thread::sleep_for(100ms);
        const auto k = keying(s.radio->frames(), SteadyInstant{});
        EXPECT_TRUE(k.empty() || k.back() == kRelease) << fmt::format("{}", fmt::join(k, ", "));
        EXPECT_FALSE(s.radio->state().ptt);
        break;
    }
    case Check::ReleasedSoonAfterTheLetGo:
        expect_released_soon(s);
        break;
    case Check::ReleasedOnceTheRadioReadsAgain:
        expect_released_once_the_radio_reads(s);
        break;
    case Check::ThePathsOwn:
        EXPECT_FALSE(s.radio->state().ptt);
        break;
    case Check::NeverKeyedInTheNewSession: {
        // Commands are written in order: once this one is on the wire, anything sent before it
        // (the full push, the Space bar's release) is too.
        send_command(*s.app, CatCommand::set_split(true));
        ASSERT_TRUE(s.radio->wait_for_frame(to_radio({0x0F, 0x01}), 3s));
        const auto k = keying(s.radio->frames(), s.session_start);
        EXPECT_EQ(k, std::vector<std::string>{kRelease}) << "the full push releases, nothing keys";
        EXPECT_FALSE(s.radio->state().ptt);
        EXPECT_FALSE(s.app->transmit.transmitting);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OnAirSafety,
    ::testing::Values(
        SafetyCase{"BridgeKeysThenTheProgramExitsAtOnce", bridge_keys_then_the_program_exits,
                   kChildExits, Check::NeverLeftKeyed},
        SafetyCase{"RadioFallsSilentWhileKeyed", radio_falls_silent_while_keyed, kInProcess,
                   Check::ReleasedLast},
        SafetyCase{"PowerOffThenExitWhileTheBridgeKeys", power_off_then_exit_while_the_bridge_keys,
                   kChildExits, Check::ReleasedLast},
        SafetyCase{"AbortWhileKeyed", abort_while_keyed, killed_by(SIGABRT), Check::ReleasedLast},
        SafetyCase{"SegfaultWhileKeyed", segfault_while_keyed, killed_by(SIGSEGV),
                   Check::ReleasedLast},
        SafetyCase{"ExitWithAFullQueueWhileKeyed", exit_with_a_full_queue_while_keyed, kChildExits,
                   Check::ReleasedLast},
        SafetyCase{"ALibraryExitsWhileKeyed", a_library_exits_while_keyed, exits_with(1),
                   Check::ReleasedLast},
        SafetyCase{"QuickExitWhileKeyed", quick_exit_while_keyed, kChildExits, Check::ReleasedLast},
        SafetyCase{"ExceptionEscapesAThreadWhileKeyed", exception_escapes_a_thread_while_keyed,
                   killed_by(SIGABRT), Check::ReleasedLast},
        SafetyCase{"StackOverflowsWhileKeyed", stack_overflows_while_keyed, killed_by(SIGSEGV),
                   Check::ReleasedLast},
        SafetyCase{"StandardOutputBrokenWhileKeyed", standard_output_broken_while_keyed,
                   kChildExits, Check::ReleasedLast},
        SafetyCase{"FileSizeLimitReachedWhileKeyed", file_size_limit_reached_while_keyed,
                   kChildExits, Check::ReleasedLast},
        sent_while_keyed("TerminatedWhileKeyed", SIGTERM),
        sent_while_keyed("InterruptedWhileKeyed", SIGINT),
        sent_while_keyed("AlarmWhileKeyed", SIGALRM), sent_while_keyed("User1WhileKeyed", SIGUSR1),
        sent_while_keyed("User2WhileKeyed", SIGUSR2),
        sent_while_keyed("VirtualAlarmWhileKeyed", SIGVTALRM),
        sent_while_keyed("ProfilingAlarmWhileKeyed", SIGPROF),
        sent_while_keyed("BadSystemCallWhileKeyed", SIGSYS),
        sent_while_keyed("TrapWhileKeyed", SIGTRAP),
        sent_while_keyed("CpuLimitWhileKeyed", SIGXCPU),
        SafetyCase{"FileSizeSignalWhileKeyedIsIgnored", raised_while_keyed_then_exit(SIGXFSZ),
                   kChildExits, Check::ReleasedLast},
        sent_while_keyed("InputOutputWhileKeyed", SIGIO),
        sent_while_keyed("PowerFailureWhileKeyed", SIGPWR),
        sent_while_keyed("StackFaultWhileKeyed", SIGSTKFLT),
        sent_while_keyed("RealTimeSignalWhileKeyed", SIGRTMIN + 2),
        sent_while_keyed("HangUpWhileKeyed", SIGHUP),
        stopped_while_keyed("TerminalStopWhileKeyed", SIGTSTP),
        stopped_while_keyed("BackgroundReadWhileKeyed", SIGTTIN),
        stopped_while_keyed("BackgroundWriteWhileKeyed", SIGTTOU),
        SafetyCase{"DisconnectWhileSpaceIsHeldThenReconnect",
                   disconnect_while_space_is_held_then_reconnect, kInProcess,
                   Check::NeverKeyedInTheNewSession},
        SafetyCase{"LinkLostWhileTxLockLatchedThenPowerOn",
                   link_lost_while_tx_lock_latched_then_power_on, kInProcess,
                   Check::NeverKeyedInTheNewSession},
        SafetyCase{"TransmitPressedOfflineThenConnect", transmit_pressed_offline_then_connect,
                   kInProcess, Check::NeverKeyedInTheNewSession},
        SafetyCase{"StaleBridgeKeyUpAtConnect", stale_bridge_key_up_at_connect, kInProcess,
                   Check::NeverKeyedInTheNewSession},
        SafetyCase{"BeaconListeningThenDisconnectAndReconnect",
                   beacon_listening_then_disconnect_and_reconnect, kInProcess,
                   Check::NeverKeyedInTheNewSession},
        SafetyCase{"BeaconListeningThenLinkLostAndPowerOn",
                   beacon_listening_then_link_lost_and_power_on, kInProcess,
                   Check::NeverKeyedInTheNewSession},
        SafetyCase{"SliderDraggedWhileKeyedThenSpaceReleased",
                   slider_dragged_while_keyed_then_space_released, kInProcess,
                   Check::ReleasedSoonAfterTheLetGo},
        SafetyCase{"BridgeClientFloodsSetsThenLetsGo", bridge_client_floods_sets_then_lets_go,
                   kInProcess, Check::ReleasedSoonAfterTheLetGo},
        SafetyCase{"NonReadingClientAsksThenLetsGo", non_reading_client_asks_then_lets_go,
                   kInProcess, Check::ReleasedSoonAfterTheLetGo},
        SafetyCase{"DisconnectBehindABacklog", disconnect_behind_a_backlog, kInProcess,
                   Check::ReleasedSoonAfterTheLetGo},
        SafetyCase{"ExitBehindABacklog", exit_behind_a_backlog, kChildExits, Check::ReleasedLast},
        SafetyCase{"BridgePortHangsUpWhileKeyed", bridge_port_hangs_up_while_keyed, kInProcess,
                   Check::ReleasedSoonAfterTheLetGo},
        SafetyCase{"StaleKeyUpBehindADeepBacklog", stale_key_up_behind_a_deep_backlog, kInProcess,
                   Check::NeverKeyedInTheNewSession},
        SafetyCase{"FullQueueThenSpaceReleased", full_queue_then_space_released, kInProcess,
                   Check::ReleasedOnceTheRadioReadsAgain},
        SafetyCase{"FullQueueThenDisconnect", full_queue_then_disconnect, kInProcess,
                   Check::ReleasedOnceTheRadioReadsAgain},
        SafetyCase{"TerminatedWithAFullQueueWhileKeyed", terminated_with_a_full_queue_while_keyed,
                   killed_by(SIGTERM), Check::ReleasedOnceTheRadioReadsAgain,
                   stop_reading_after_the_key_up},
        SafetyCase{"PowerOffWhileKeyed", power_off_while_keyed, kInProcess, Check::NeverLeftKeyed},
        SafetyCase{"ClientFloodsFrequencySets", client_floods_frequency_sets, kInProcess,
                   Check::ThePathsOwn},
        SafetyCase{"RadioMutedUnderAFlood", radio_muted_under_a_flood, kInProcess,
                   Check::ReleasedLast},
        SafetyCase{"StoppedAndContinuedIsNoLoss", stopped_and_continued, paused_by(SIGSTOP),
                   Check::NeverLeftKeyed}),
    test::ByLabel());

// A client's frame cut short (a lost byte, a client that died mid-write), then its whole
// key-up: the key-up is forwarded and acknowledged, and nothing keys the radio again.
struct TornFrameCase {
    const char* name;
    Bytes torn;
};

class TornBridgeFrames : public ::testing::TestWithParam<TornFrameCase> {};

TEST_P(TornBridgeFrames, AWholeKeyUpAfterATornFrameReleases) {
    Station s;
    s.start_program();
    try {
        s.connect_now();
        BridgeClient client(s.paths.cable_b);
        s.client_keys(client);
        Bytes stream = GetParam().torn;
        const Bytes release = to_radio({0x1C, 0x00, 0x00});
        stream.insert(stream.end(), release.begin(), release.end());
        s.let_go = SteadyClock::now();
        client.send(stream);
        EXPECT_EQ(client.answer(1s), from_radio({0xFB}));
        EXPECT_FALSE(client.answer(100ms)) << "one answer, to the key-up";
    } catch (const StepFailed& e) {
        FAIL() << "no " << e.what;
    }
    expect_released_soon(s);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, TornBridgeFrames,
    ::testing::Values(
        TornFrameCase{"KeyDownWithoutItsEnd", {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x01}},
        TornFrameCase{"FrequencySetCutShort", {0xFE, 0xFE, 0x94, 0xE0, 0x05, 0x00, 0x00}},
        TornFrameCase{"LonePreamble", {0xFE, 0xFE}},
        TornFrameCase{"PreambleRun", {0xFE, 0xFE, 0xFE, 0xFE, 0xFE}},
        TornFrameCase{"AddressesOnly", {0xFE, 0xFE, 0x94, 0xE0}}),
    test::ByLabel());

} // namespace
} // namespace talvane
