// A fake Icom transceiver on a pseudo-terminal, speaking CI-V like an IC-7300 over its USB
// port, for tests that need a real peer on a real tty.
//
// The fake owns the master side of a pty; the program under test opens `slave_path()` like
// any serial port (the baud rate is accepted and ignored). A background thread reads what the
// program writes, records every frame, and answers as the radio does:
//
//   reads  03 frequency, 04 mode+filter, 0F split, 11 attenuator, 14 xx levels (2-byte BCD),
//          15 xx meters (2-byte BCD), 16 xx functions, 19 00 transceiver ID,
//          1A 05 00 60/65 USB audio levels, 1A 06 data mode, 1C 00 push-to-talk, 1C 01 tuner,
//          25 00/01 and 26 00/01 selected/unselected VFO, 27 10/11 scope on/output,
//          27 15 scope span (half span, centre to edge)
//   sets   05, 06, 07 00/01/A0/B0, 0F, 11, 14 xx, 16 xx, 1A 05 00 60/65, 1A 06, 1C 00, 1C 01,
//          25 00/01, 26 00, 27 10/11/14/15, 18 00/01: applied and answered FB
//   07 alone is answered FB; anything else FA.
//
// Frames are accepted when addressed to the fake's address or to 00 (broadcast), from any
// controller; answers go back to the frame's source. Runs of extra FE before a frame (the
// power-on preamble) are skipped, as a radio does.
//
// Behaviours a test can switch:
// - power: `set_powered(false)` makes the radio silent (frames are still recorded). A silent
//   radio that receives 18 01 wakes after `set_wake_delay` (default 1 s; nullopt: never) and
//   then answers FB once; 18 00 from the program switches it off after its FB.
// - echo: like a CI-V bus interface, echo every byte received, powered or not.
// - unsolicited bytes: `inject` writes raw bytes; `send_transceive_*` sends the radio's
//   broadcast reports (commands 00 and 01, destination 00) and updates its state.
// - scope: sweeps stream while the program has enabled both 27 10 and 27 11, or always after
//   `set_scope_streaming(true)`. One sweep is 11 frames 27 00 00 <q> 11 ...: piece 01 carries
//   the centre mode (00), the centre frequency and the span field; pieces 02-10 carry 50
//   points and piece 11 carries 25 (475 points, values 0-160), at 19 sweeps per second by
//   default.
// - hang-up: `hang_up()` closes the master side; the program's port sees the line drop and
//   the fake stops answering for good.
// - a radio that stops reading its port but goes on sending (scope sweeps, transceive
//   reports): `stop_reading()`; what the program writes then waits in the tty. The queue the
//   program writes to fills after minutes of polls; `fill_unread_output()` fills it at once
//   with bytes that never form a frame, as if those minutes had passed. `resume_reading()`
//   reads on: the waiting bytes first, in order.
//
// The fake keeps a descriptor of the slave open itself, so the program may close and reopen
// its port any number of times (a reconnection) without the master seeing a hang-up; bytes
// the fake sends while nobody has the port open wait in the tty, as on a real port.
//
// All members are thread-safe. Recorded frames carry the instant they were read, so tests
// can measure the program's timing on the wire; a frame is recorded once the fake has applied
// it to its state (and before it answers), so a test that has seen a set also sees its effect.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "comm/civ_types.hpp"

namespace talvane::test {

using Bytes = std::vector<std::uint8_t>;
using SteadyInstant = std::chrono::steady_clock::time_point;

// One frame as the fake read it, FE FE to from ... FD, without any extra preamble bytes.
struct ReceivedFrame {
    Bytes bytes;
    SteadyInstant at;
};

// One read of the master side, exactly as it arrived.
struct RawChunk {
    Bytes bytes;
    SteadyInstant at;
};

// The radio's state as the fake answers it. The maps are keyed by sub-command; a missing key
// reads as 0.
struct RadioState {
    bool powered = true;
    std::uint64_t frequency = 14'074'000;      // selected VFO
    std::uint64_t other_frequency = 7'074'000; // unselected VFO
    Mode mode = Mode::Usb;
    std::uint8_t filter = 1;
    bool data_mode = false;
    std::uint8_t vfo = 0; // 0 A, 1 B
    bool split = false;
    bool ptt = false;
    bool tuner = false;
    bool attenuator = false;
    std::map<std::uint8_t, std::uint8_t> levels;    // command 14
    std::map<std::uint8_t, std::uint8_t> meters;    // command 15
    std::map<std::uint8_t, std::uint8_t> functions; // command 16
    std::uint8_t usb_rx_level = 0;
    std::uint8_t usb_tx_level = 0;
    bool scope_on = false;
    bool scope_output = false;
    std::uint32_t scope_half_span = 25'000;
};

class FakeRadio {
public:
    struct Options {
        std::uint8_t address = 0x94; // IC-7300; 0xA2 IC-9700, 0xA4 IC-705, 0x98 IC-7610
        std::uint64_t frequency = 14'074'000;
        bool echo = false;
        int sweeps_per_second = 19;
    };

    FakeRadio();
    explicit FakeRadio(Options options);
    ~FakeRadio();
    FakeRadio(const FakeRadio&) = delete;
    FakeRadio& operator=(const FakeRadio&) = delete;

    // The tty the program opens (/dev/pts/N).
    const std::string& slave_path() const { return slave_path_; }
    std::uint8_t address() const { return address_; }

    RadioState state() const;
    // Changes the state under the fake's lock (e.g. a reading that the next poll returns).
    void update(const std::function<void(RadioState&)>& change);
    void set_powered(bool on);
    void set_wake_delay(std::optional<std::chrono::milliseconds> delay);
    void set_echo(bool on);

    // Writes bytes to the program as they are.
    void inject(std::span<const std::uint8_t> bytes);
    // The radio's transceive reports: FE FE 00 rr 00 <freq> FD and FE FE 00 rr 01 mode
    // filter FD.
    void send_transceive_frequency(std::uint64_t hz);
    void send_transceive_mode(Mode mode, std::uint8_t filter);

    void set_scope_streaming(bool on);
    void set_sweeps_per_second(int rate);
    std::uint64_t sweeps_sent() const;
    // When the last byte of sweep `index` (counted from 0, its points make_sweep_points(index))
    // was written; none for a sweep not sent yet.
    std::optional<SteadyInstant> sweep_written_at(std::uint64_t index) const;

    // Closes the master side: the program's port hangs up. Final.
    void hang_up();

    // Returns once nothing more is read.
    void stop_reading();
    // Stops reading `delay` after it has read `frame` (for a program in another process).
    void stop_reading_after(const Bytes& frame, std::chrono::milliseconds delay);
    bool reading() const { return !reading_paused_; }
    // Writes zero bytes into the program's output queue, through a descriptor of the tty's
    // own, until it takes no more; answers how many it took. Only while not reading.
    std::size_t fill_unread_output();
    // Reads on; answers the instant it did.
    SteadyInstant resume_reading();

    std::vector<ReceivedFrame> frames() const;
    std::vector<RawChunk> raw() const;
    void clear_received();
    // Waits until `done` holds for the frames recorded so far, or the timeout passes.
    bool wait_for(const std::function<bool(const std::vector<ReceivedFrame>&)>& done,
                  std::chrono::milliseconds timeout) const;
    // Waits for a recorded frame equal to `frame`.
    bool wait_for_frame(const Bytes& frame, std::chrono::milliseconds timeout) const;
    std::size_t count(const Bytes& frame) const;

private:
    void run();
    void handle_frame(const Bytes& frame, SteadyInstant at);
    std::optional<Bytes> respond(const Bytes& frame, RadioState& s, bool& power_off_after);
    void write(std::span<const std::uint8_t> bytes);
    void send_sweep();
    void stop_thread();

    std::uint8_t address_;
    std::string slave_path_;
    int master_ = -1;
    int slave_ = -1; // held open so that the program's closing never hangs the master up

    mutable std::mutex state_mutex_;
    RadioState state_;
    bool echo_ = false;
    bool force_scope_ = false;
    int sweeps_per_second_ = 19;
    std::optional<std::chrono::milliseconds> wake_delay_ = std::chrono::milliseconds(1000);
    std::optional<SteadyInstant> wake_at_;
    std::uint64_t sweeps_sent_ = 0;
    std::vector<SteadyInstant> sweep_written_at_; // by index, under state_mutex_

    std::mutex write_mutex_;

    mutable std::mutex record_mutex_;
    mutable std::condition_variable recorded_;
    std::vector<ReceivedFrame> frames_;
    std::vector<RawChunk> raw_;

    std::atomic<bool> stopping_{false};
    std::atomic<bool> reading_paused_{false};
    std::atomic<std::uint64_t> passes_{0};                                  // of the reading loop
    std::optional<std::pair<Bytes, std::chrono::milliseconds>> stop_after_; // under state_mutex_
    std::optional<SteadyInstant> stop_at_;                                  // under state_mutex_
    std::thread thread_;
};

// Fills the output queue of the tty at `path` (as the program's unread writes would) with
// bytes that never form a frame, until it takes no more; answers how many it took.
std::size_t fill_output_queue(const std::string& path);

// FE FE to from <body...> FD.
Bytes civ_frame(std::uint8_t to, std::uint8_t from, std::span<const std::uint8_t> body);
Bytes civ_frame(std::uint8_t to, std::uint8_t from, std::initializer_list<std::uint8_t> body);

// The 475 points of one synthetic sweep (a noise floor with a few carriers), deterministic
// for a given index.
Bytes make_sweep_points(std::uint32_t sweep_index);

// The 11 frames of one IC-7300 scope sweep from `address` to E0: piece 01 with centre mode
// 00, `centre_hz` and `half_span_hz`; then the points, 50 per piece, the rest in piece 11.
std::vector<Bytes> make_scope_sweep(std::uint8_t address, std::uint64_t centre_hz,
                                    std::uint32_t half_span_hz,
                                    std::span<const std::uint8_t> points);

} // namespace talvane::test
