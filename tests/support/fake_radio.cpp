/*
 * Plays a CI-V radio on the master side of a pseudo-terminal for tests. The constructor starts a
 * thread that loops in run(). It polls the master, records each raw read, cuts the accumulated
 * bytes into frames and passes each frame to handle_frame. handle_frame applies the frame through
 * respond under state_mutex_, records it under record_mutex_ (waking wait_for), then writes the
 * answer. The same loop fires timed wake-ups and read stops and paces the scope sweeps built by
 * make_scope_sweep. write_mutex_ serialises every write to the master and also the closing in
 * hang_up. The test-side setters share state_mutex_ with the loop.
 */
#include "support/fake_radio.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace talvane::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint8_t FE = 0xFE;
constexpr std::uint8_t FD = 0xFD;
constexpr std::uint8_t OK = 0xFB;
constexpr std::uint8_t NG = 0xFA;

// The fake's own BCD forms, written apart from the program's so that a fault on either side
// shows up as a disagreement.
void put_frequency(Bytes& out, std::uint64_t hz) {
    // Five bytes, least significant pair of digits first, tens in the high nibble: 14,074,000 Hz
    // gives 00 40 07 14 00. Digits past the tenth are dropped.
    for (int i = 0; i < 5; ++i) {
        const auto low = static_cast<std::uint8_t>(hz % 10);
        hz /= 10;
        const auto high = static_cast<std::uint8_t>(hz % 10);
        hz /= 10;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
}

// Reverses put_frequency with a weight of 100 per byte: 00 40 07 14 00 gives 40*100 + 7*10,000 +
// 14*1,000,000 = 14,074,000.
std::uint64_t get_frequency(const Bytes& f, std::size_t at) {
    std::uint64_t hz = 0, weight = 1;
    for (std::size_t i = 0; i < 5; ++i, weight *= 100) {
        hz += ((f[at + i] >> 4) * 10 + (f[at + i] & 0x0F)) * weight;
    }
    return hz;
}

// Two bytes: the hundreds alone, then tens and units as BCD, so 128 gives 01 28.
void put_level(Bytes& out, std::uint8_t v) {
    out.push_back(v / 100);
    out.push_back(static_cast<std::uint8_t>((v / 10 % 10) << 4 | v % 10));
}

std::uint8_t get_level(const Bytes& f, std::size_t at) {
    // Two BCD bytes before FD: hundreds, then tens and units.
    const unsigned v = (f[at] & 0x0F) * 100 + (f[at + 1] >> 4) * 10 + (f[at + 1] & 0x0F);
    // Three digits can reach 999, so the value is capped at 255 to fit a byte.
    return static_cast<std::uint8_t>(std::min(v, 255u));
}

// Cuts frames out of what the program wrote, skipping junk and extra FE bytes.
std::vector<Bytes> cut_frames(Bytes& buffer) {
    // Consumes the pending buffer in place; bytes of a frame not yet ended stay in it, so a later
    // call completes a frame split across reads.
    std::vector<Bytes> out;
    for (;;) {
        auto start =
            std::adjacent_find(buffer.begin(), buffer.end(),
                               [](std::uint8_t a, std::uint8_t b) { return a == FE && b == FE; });
        if (start == buffer.end()) {
            // Keep a trailing FE, which may begin the next preamble.
            if (!buffer.empty() && buffer.back() == FE) {
                buffer.erase(buffer.begin(), buffer.end() - 1);
            } else {
                buffer.clear();
            }
            return out;
        }
        // Anything before the first FE FE pair is junk and is dropped.
        buffer.erase(buffer.begin(), start);
        auto body = std::find_if(buffer.begin(), buffer.end(), [](auto b) { return b != FE; });
        if (body == buffer.end()) {
            return out; // only preamble so far
        }
        // Leaves exactly two FE before the first non-FE byte, so FE FE FE FE 94 E0 ... becomes FE
        // FE 94 E0 ....
        buffer.erase(buffer.begin(), body - 2);
        // The search starts past the two FE. A half frame waits for more bytes, unless more than
        // 4096 bytes pile up without an FD, when all of them are dropped.
        auto end = std::find(buffer.begin() + 2, buffer.end(), FD);
        if (end == buffer.end()) {
            if (buffer.size() > 4096) {
                buffer.clear();
            }
            return out;
        }
        Bytes frame(buffer.begin(), end + 1);
        buffer.erase(buffer.begin(), end + 1);
        // Anything shorter than FE FE to from cmd FD is dropped unrecorded: FE FE FD, for example,
        // is cut as a 3-byte frame and discarded.
        if (frame.size() >= 6) {
            out.push_back(std::move(frame));
        }
    }
}

// A failing tcgetattr leaves the descriptor as it is.
void make_raw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

// For n below 100: 11 gives 0x11.
std::uint8_t bcd(unsigned n) {
    return static_cast<std::uint8_t>((n / 10) << 4 | n % 10);
}

} // namespace

Bytes civ_frame(std::uint8_t to, std::uint8_t from, std::span<const std::uint8_t> body) {
    Bytes out;
    out.reserve(body.size() + 5);
    for (std::uint8_t b : {FE, FE, to, from}) {
        out.push_back(b);
    }
    for (std::uint8_t b : body) {
        out.push_back(b);
    }
    out.push_back(FD);
    return out;
}

Bytes civ_frame(std::uint8_t to, std::uint8_t from, std::initializer_list<std::uint8_t> body) {
    return civ_frame(to, from, std::span<const std::uint8_t>(body.begin(), body.size()));
}

// The same index always gives the same points. A linear congruential generator seeded from the
// index draws a noise floor of 18 to 29 from its top byte. Each carrier at points 120, 237, 301
// and 410 adds 120 at its centre and 90, 60 and 30 one, two and three points away. Values are
// capped at 160.
Bytes make_sweep_points(std::uint32_t sweep_index) {
    Bytes points(475);
    std::uint32_t seed = 0x9E3779B9u ^ (sweep_index * 2654435761u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        int v = 18 + static_cast<int>((seed >> 24) % 12); // noise floor
        for (int carrier : {120, 237, 301, 410}) {
            const int d = std::abs(static_cast<int>(i) - carrier);
            if (d < 4) {
                v += (4 - d) * 30;
            }
        }
        points[i] = static_cast<std::uint8_t>(std::min(v, 160));
    }
    return points;
}

std::vector<Bytes> make_scope_sweep(std::uint8_t address, std::uint64_t centre_hz,
                                    std::uint32_t half_span_hz,
                                    std::span<const std::uint8_t> points) {
    std::vector<Bytes> pieces;
    // Piece 01: centre mode, centre frequency, span, out-of-range flag.
    Bytes first{0x27, 0x00, 0x00, 0x01, 0x11, 0x00};
    put_frequency(first, centre_hz);
    put_frequency(first, half_span_hz);
    first.push_back(0x00);
    pieces.push_back(civ_frame(0xE0, address, first));
    std::size_t at = 0;
    // Pieces 02 to 10 take up to 50 points each, and piece 11 takes the rest: with 475 points that
    // is 450, then 25. With fewer points, the last pieces carry none.
    for (unsigned q = 2; q <= 11; ++q) {
        const std::size_t n =
            q < 11 ? std::min<std::size_t>(50, points.size() - at) : points.size() - at;
        // The piece number goes out in BCD, so piece 10 is sent as 0x10, not 0x0A.
        Bytes body{0x27, 0x00, 0x00, bcd(q), 0x11};
        body.insert(body.end(), points.begin() + static_cast<std::ptrdiff_t>(at),
                    points.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        pieces.push_back(civ_frame(0xE0, address, body));
    }
    return pieces;
}

FakeRadio::FakeRadio() : FakeRadio(Options{}) {}

FakeRadio::FakeRadio(Options options)
    : address_(options.address), echo_(options.echo),
      sweeps_per_second_(options.sweeps_per_second) {
    state_.frequency = options.frequency;
    termios tio{};
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    // The pty is created raw at 115200 baud; whatever the program sets on the slave is never
    // checked.
    if (::openpty(&master_, &slave_, nullptr, &tio, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    make_raw(slave_);
    char name[PATH_MAX] = {};
    if (::ttyname_r(slave_, name, sizeof name) != 0) {
        throw std::runtime_error("ttyname_r failed");
    }
    slave_path_ = name;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Started last, after every descriptor and field that run() uses is set.
    thread_ = std::thread([this] { run(); });
}

// Joins the thread before closing, since run() reads and writes master_.
FakeRadio::~FakeRadio() {
    stop_thread();
    if (master_ >= 0) {
        ::close(master_);
    }
    if (slave_ >= 0) {
        ::close(slave_);
    }
}

void FakeRadio::stop_thread() {
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Holds write_mutex_, so a write in progress from another thread finishes before the master
// closes. Setting -1 makes later writes do nothing, and the thread is never restarted.
void FakeRadio::hang_up() {
    stop_thread();
    std::lock_guard lock(write_mutex_);
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

void FakeRadio::stop_reading() {
    reading_paused_ = true;
    // A read already under way when the flag was set is over once the loop has gone round.
    const std::uint64_t seen = passes_.load();
    // passes_ counts loop rounds. Two more rounds after the flag means a whole round began after
    // it was set. The wait ends early once the thread is stopping.
    while (passes_.load() < seen + 2 && !stopping_) {
        std::this_thread::sleep_for(1ms);
    }
}

// Opens the tty by path, apart from the fake's own descriptors. The zero bytes contain no FE, so
// they never begin a frame. A path that cannot be opened answers 0.
std::size_t fill_output_queue(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const Bytes zeros(1024, 0x00);
    std::size_t taken = 0;
    // Large writes first, then single bytes into whatever room is left; the kernel moves what
    // it took on to the reader's side a moment later, which makes room again, so rounds go
    // on until one takes nothing.
    for (std::size_t round = 1; round > 0;) {
        round = 0;
        // Within a round, each size is written until a write fails with EAGAIN or another error;
        // EINTR retries.
        for (const std::size_t size : {zeros.size(), std::size_t{1}}) {
            for (;;) {
                const ssize_t n = ::write(fd, zeros.data(), size);
                if (n > 0) {
                    round += static_cast<std::size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    break;
                }
            }
        }
        taken += round;
        // The pause lets the tty move bytes on, and the next round then checks for new room; a
        // round that takes nothing ends the loop.
        std::this_thread::sleep_for(20ms);
    }
    ::close(fd);
    return taken;
}

// Only stored here. handle_frame arms the stop when an equal frame arrives, and run() pauses
// reading once the delay has passed. A second call replaces a pending one.
void FakeRadio::stop_reading_after(const Bytes& frame, std::chrono::milliseconds delay) {
    std::lock_guard lock(state_mutex_);
    stop_after_.emplace(frame, delay);
}

std::size_t FakeRadio::fill_unread_output() {
    // While the fake is reading, nothing is written and the answer is 0.
    return reading_paused_ ? fill_output_queue(slave_path_) : 0;
}

SteadyInstant FakeRadio::resume_reading() {
    // The instant is taken before the flag clears, so it precedes any read of the waiting bytes.
    const SteadyInstant now = Clock::now();
    reading_paused_ = false;
    return now;
}

RadioState FakeRadio::state() const {
    std::lock_guard lock(state_mutex_);
    return state_;
}

void FakeRadio::update(const std::function<void(RadioState&)>& change) {
    std::lock_guard lock(state_mutex_);
    change(state_);
}

void FakeRadio::set_powered(bool on) {
    std::lock_guard lock(state_mutex_);
    state_.powered = on;
    // Clears a pending wake, so an explicit setting is not overturned later by an earlier 18 01.
    wake_at_.reset();
}

void FakeRadio::set_wake_delay(std::optional<std::chrono::milliseconds> delay) {
    std::lock_guard lock(state_mutex_);
    wake_delay_ = delay;
}

void FakeRadio::set_echo(bool on) {
    std::lock_guard lock(state_mutex_);
    echo_ = on;
}

void FakeRadio::set_scope_streaming(bool on) {
    std::lock_guard lock(state_mutex_);
    force_scope_ = on;
}

void FakeRadio::set_sweeps_per_second(int rate) {
    std::lock_guard lock(state_mutex_);
    // At least 1, since run() divides a second by this rate.
    sweeps_per_second_ = std::max(rate, 1);
}

std::uint64_t FakeRadio::sweeps_sent() const {
    std::lock_guard lock(state_mutex_);
    return sweeps_sent_;
}

void FakeRadio::inject(std::span<const std::uint8_t> bytes) {
    write(bytes);
}

// The state changes before the broadcast goes out, so a later 03 read agrees with the report.
void FakeRadio::send_transceive_frequency(std::uint64_t hz) {
    update([&](RadioState& s) { s.frequency = hz; });
    Bytes body{0x00};
    put_frequency(body, hz);
    write(civ_frame(0x00, address_, body));
}

void FakeRadio::send_transceive_mode(Mode mode, std::uint8_t filter) {
    update([&](RadioState& s) {
        s.mode = mode;
        s.filter = filter;
    });
    write(civ_frame(0x00, address_, {0x01, mode_code(mode), filter}));
}

// Partial writes are continued. On EAGAIN it waits up to 50 ms for room and drops the rest if none
// comes; any other error drops the rest at once. Holding the lock keeps frames from different
// threads whole, and after hang_up nothing is written.
void FakeRadio::write(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(write_mutex_);
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // Nobody reads: wait a little for room, then drop the rest like a full UART.
            pollfd pfd{master_, POLLOUT, 0};
            if (::poll(&pfd, 1, 50) <= 0) {
                return;
            }
        } else {
            return;
        }
    }
}

std::vector<ReceivedFrame> FakeRadio::frames() const {
    std::lock_guard lock(record_mutex_);
    return frames_;
}

std::vector<RawChunk> FakeRadio::raw() const {
    std::lock_guard lock(record_mutex_);
    return raw_;
}

void FakeRadio::clear_received() {
    std::lock_guard lock(record_mutex_);
    frames_.clear();
    raw_.clear();
}

bool FakeRadio::wait_for(const std::function<bool(const std::vector<ReceivedFrame>&)>& done,
                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(record_mutex_);
    // The predicate runs under record_mutex_ on each notify from handle_frame and on spurious
    // wake-ups; the answer is false if it still fails at the timeout.
    return recorded_.wait_for(lock, timeout, [&] { return done(frames_); });
}

bool FakeRadio::wait_for_frame(const Bytes& frame, std::chrono::milliseconds timeout) const {
    return wait_for(
        [&](const std::vector<ReceivedFrame>& all) {
            return std::any_of(all.begin(), all.end(),
                               [&](const ReceivedFrame& f) { return f.bytes == frame; });
        },
        timeout);
}

std::size_t FakeRadio::count(const Bytes& frame) const {
    std::lock_guard lock(record_mutex_);
    return static_cast<std::size_t>(std::count_if(
        frames_.begin(), frames_.end(), [&](const ReceivedFrame& f) { return f.bytes == frame; }));
}

void FakeRadio::run() {
    // Named, so that measurements of the program can leave the fake's own work out.
    pthread_setname_np(pthread_self(), "fake-radio");
    // Holds the bytes of an unfinished frame from one read to the next.
    Bytes pending;
    Bytes block(4096);
    auto next_sweep = Clock::now();
    for (;;) {
        if (stopping_) {
            return;
        }
        ++passes_;
        // Not reading: the poll only paces the sweeps.
        pollfd pfd{reading_paused_ ? -1 : master_, POLLIN, 0};
        // poll ignores a negative descriptor, so while paused it only waits out the 2 ms and the
        // program's bytes stay queued in the tty.
        const int ready = ::poll(&pfd, 1, 2);
        const auto now = Clock::now();
        if (ready > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = ::read(master_, block.data(), block.size());
            if (n > 0) {
                Bytes chunk(block.begin(), block.begin() + n);
                bool echo;
                {
                    std::lock_guard lock(state_mutex_);
                    echo = echo_;
                }
                // Echoed before framing, so junk and partial frames come back too, and whether or
                // not the radio is powered.
                if (echo) {
                    write(chunk);
                }
                pending.insert(pending.end(), chunk.begin(), chunk.end());
                {
                    std::lock_guard lock(record_mutex_);
                    raw_.push_back({std::move(chunk), now});
                }
                for (Bytes& frame : cut_frames(pending)) {
                    handle_frame(frame, now);
                }
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // A read error without a slave open is followed by a short sleep, so the loop does
                // not spin.
                std::this_thread::sleep_for(2ms); // no slave open for a moment
            }
        } else if (ready > 0) {
            // An event without data, such as a hang-up, also sleeps briefly for the same reason.
            std::this_thread::sleep_for(2ms);
        }

        bool woke = false;
        bool stream = false;
        int rate = 19;
        {
            std::lock_guard lock(state_mutex_);
            // A stop armed through stop_reading_after takes effect on the first pass at or past
            // its instant.
            if (stop_at_ && now >= *stop_at_) {
                stop_at_.reset();
                reading_paused_ = true;
            }
            if (wake_at_ && now >= *wake_at_) {
                wake_at_.reset();
                state_.powered = true;
                woke = true;
            }
            stream = state_.powered && (force_scope_ || (state_.scope_on && state_.scope_output));
            rate = sweeps_per_second_;
        }
        // The wake FB goes out after the lock is released, from the fake's address to E0.
        if (woke) {
            write(civ_frame(0xE0, address_, {OK}));
        }
        if (!stream) {
            // While not streaming, next_sweep follows now, so the first sweep goes out as soon as
            // streaming starts.
            next_sweep = now;
        } else if (now >= next_sweep) {
            send_sweep();
            // At 19 sweeps per second, the step is 1,000,000 / 19 = 52,631 µs. After a late pass,
            // the schedule restarts from now instead of sending a burst to catch up.
            next_sweep += std::chrono::microseconds(1'000'000 / rate);
            if (next_sweep < now) {
                next_sweep = now;
            }
        }
    }
}

// The index is taken and counted under the lock. The sweep is built and written outside it, since
// a write may wait up to 50 ms per poll. The write time is then stored by index, and resize covers
// an index past the vector's end.
void FakeRadio::send_sweep() {
    std::uint64_t centre;
    std::uint32_t half;
    std::uint64_t index;
    {
        std::lock_guard lock(state_mutex_);
        centre = state_.frequency;
        half = state_.scope_half_span;
        index = sweeps_sent_++;
    }
    const Bytes points = make_sweep_points(static_cast<std::uint32_t>(index));
    Bytes all;
    for (const Bytes& piece : make_scope_sweep(address_, centre, half, points)) {
        all.insert(all.end(), piece.begin(), piece.end());
    }
    write(all);
    const SteadyInstant written = Clock::now();
    std::lock_guard lock(state_mutex_);
    if (sweep_written_at_.size() <= index) {
        sweep_written_at_.resize(index + 1);
    }
    sweep_written_at_[index] = written;
}

std::optional<SteadyInstant> FakeRadio::sweep_written_at(std::uint64_t index) const {
    std::lock_guard lock(state_mutex_);
    if (index >= sweep_written_at_.size()) {
        return std::nullopt;
    }
    return sweep_written_at_[index];
}

void FakeRadio::handle_frame(const Bytes& frame, SteadyInstant at) {
    std::optional<Bytes> reply;
    // frame[2] is the destination; frames for any other address are only recorded.
    if (frame[2] == address_ || frame[2] == 0x00) {
        std::lock_guard lock(state_mutex_);
        if (state_.powered) {
            bool power_off = false;
            reply = respond(frame, state_, power_off);
            // Switched off only after respond has built its FB, so the 18 00 is still answered.
            if (power_off) {
                state_.powered = false;
            }
        } else if (frame.size() >= 7 && frame[4] == 0x18 && frame[5] == 0x01 && wake_delay_ &&
                   !wake_at_) {
            // Asleep: only the power-on command is heard.
            wake_at_ = at + *wake_delay_;
        }
    }
    {
        std::lock_guard lock(state_mutex_);
        // Compared with the whole frame, whatever its address, so a frame meant for another radio
        // can arm the stop too.
        if (stop_after_ && stop_after_->first == frame) {
            stop_at_ = at + stop_after_->second;
            stop_after_.reset();
        }
    }
    // Recorded once applied, so that a test that saw the frame also sees its effect.
    {
        std::lock_guard lock(record_mutex_);
        frames_.push_back({frame, at});
    }
    recorded_.notify_all();
    // Broadcast frames (to 00) are applied but not answered.
    if (reply && frame[2] == address_) {
        write(*reply);
    }
}

// f[3] is the sender and becomes the answer's destination, and f[4] is the command. Frames of 7
// bytes or more carry a sub-command at f[5], as in FE FE to from cmd sub FD.
std::optional<Bytes> FakeRadio::respond(const Bytes& f, RadioState& s, bool& power_off_after) {
    const std::uint8_t to = f[3];
    const std::size_t len = f.size();
    auto answer = [&](Bytes body) { return civ_frame(to, address_, body); };
    auto ok = [&] { return answer({OK}); };
    auto ng = [&] { return answer({NG}); };
    const std::uint8_t cmd = f[4];
    const bool has_sub = len >= 7;
    const std::uint8_t sub = has_sub ? f[5] : 0;

    switch (cmd) {
    case 0x03: {
        Bytes b{0x03};
        put_frequency(b, s.frequency);
        return answer(b);
    }
    case 0x04:
        return answer({0x04, mode_code(s.mode), s.filter});
    case 0x05:
        // 11 bytes: four header bytes, the command, five BCD bytes and FD.
        if (len != 11) {
            return ng();
        }
        s.frequency = get_frequency(f, 5);
        return ok();
    case 0x06:
        if (len < 7) {
            return ng();
        }
        if (auto m = mode_from_code(f[5])) {
            s.mode = *m;
            // An 8-byte frame also sets the filter; a 7-byte one keeps the present filter.
            if (len >= 8) {
                s.filter = f[6];
            }
            return ok();
        }
        return ng();
    case 0x07:
        if (!has_sub) {
            return ok();
        }
        switch (sub) {
        case 0x00:
        case 0x01:
            // Selecting the other VFO swaps the two frequencies, so that frequency holds the newly
            // selected one; selecting the current VFO changes nothing.
            if (s.vfo != sub) {
                std::swap(s.frequency, s.other_frequency);
                s.vfo = sub;
            }
            return ok();
        case 0xB0:
            // B0 exchanges the frequencies without changing vfo; A0 copies the selected frequency
            // to the other VFO.
            std::swap(s.frequency, s.other_frequency);
            return ok();
        case 0xA0:
            s.other_frequency = s.frequency;
            return ok();
        default:
            return ng();
        }
    case 0x0F:
        if (!has_sub) {
            return answer({0x0F, std::uint8_t(s.split ? 1 : 0)});
        }
        // Any sub-command other than 01 clears split, just as anything but 20 clears the
        // attenuator below.
        s.split = sub == 0x01;
        return ok();
    case 0x11:
        if (!has_sub) {
            return answer({0x11, std::uint8_t(s.attenuator ? 0x20 : 0x00)});
        }
        s.attenuator = sub == 0x20;
        return ok();
    case 0x14:
        // Reading a missing sub-command inserts it into the map and answers 0.
        if (len == 7) {
            Bytes b{0x14, sub};
            put_level(b, s.levels[sub]);
            return answer(b);
        }
        // 9 bytes: FE FE to from 14 sub, two level bytes, FD.
        if (len == 9) {
            s.levels[sub] = get_level(f, 6);
            return ok();
        }
        return ng();
    case 0x15:
        if (len == 7) {
            Bytes b{0x15, sub};
            put_level(b, s.meters[sub]);
            return answer(b);
        }
        return ng();
    case 0x16:
        if (len == 7) {
            return answer({0x16, sub, s.functions[sub]});
        }
        if (len == 8) {
            s.functions[sub] = f[6];
            return ok();
        }
        return ng();
    case 0x18:
        // 18 00 answers FB and the caller then switches off; 18 01 while already powered is only
        // answered.
        if (len == 7 && sub == 0x00) {
            power_off_after = true;
            return ok();
        }
        return len == 7 && sub == 0x01 ? ok() : ng();
    case 0x19:
        if (len == 7 && sub == 0x00) {
            return answer({0x19, 0x00, address_});
        }
        return ng();
    case 0x1A:
        // Sub-address 60 selects usb_rx_level and 65 selects usb_tx_level. A 9-byte frame reads
        // the level; an 11-byte frame sets it from f[8].
        if (len >= 9 && sub == 0x05 && f[6] == 0x00 && (f[7] == 0x60 || f[7] == 0x65)) {
            std::uint8_t& level = f[7] == 0x60 ? s.usb_rx_level : s.usb_tx_level;
            if (len == 9) {
                Bytes b{0x1A, 0x05, 0x00, f[7]};
                put_level(b, level);
                return answer(b);
            }
            if (len == 11) {
                level = get_level(f, 8);
                return ok();
            }
        }
        if (sub == 0x06) {
            if (len == 7) {
                // The read reports the filter only in data mode and 0 otherwise; a set with filter
                // 0 keeps the present filter.
                return answer({0x1A, 0x06, std::uint8_t(s.data_mode ? 1 : 0),
                               std::uint8_t(s.data_mode ? s.filter : 0)});
            }
            if (len == 9) {
                s.data_mode = f[6] == 0x01;
                if (s.data_mode && f[7] != 0) {
                    s.filter = f[7];
                }
                return ok();
            }
        }
        return ng();
    case 0x1C:
        if (len == 7 && (sub == 0x00 || sub == 0x01)) {
            return answer({0x1C, sub, std::uint8_t((sub == 0 ? s.ptt : s.tuner) ? 1 : 0)});
        }
        if (len == 8 && (sub == 0x00 || sub == 0x01)) {
            (sub == 0 ? s.ptt : s.tuner) = f[6] == 0x01;
            return ok();
        }
        return ng();
    case 0x25:
        if (len == 7 && sub <= 1) {
            Bytes b{0x25, sub};
            put_frequency(b, sub == 0 ? s.frequency : s.other_frequency);
            return answer(b);
        }
        if (len == 12 && sub <= 1) {
            (sub == 0 ? s.frequency : s.other_frequency) = get_frequency(f, 6);
            return ok();
        }
        return ng();
    case 0x26:
        if (len == 7 && sub <= 1) {
            return answer(
                {0x26, sub, mode_code(s.mode), std::uint8_t(s.data_mode ? 1 : 0), s.filter});
        }
        // Only the selected VFO (sub 00) can be set.
        if (len == 10 && sub == 0) {
            if (auto m = mode_from_code(f[6])) {
                s.mode = *m;
                s.data_mode = f[7] == 0x01;
                s.filter = f[8];
                return ok();
            }
        }
        return ng();
    case 0x27:
        switch (sub) {
        case 0x10:
        case 0x11: {
            bool& flag = sub == 0x10 ? s.scope_on : s.scope_output;
            if (len == 7) {
                return answer({0x27, sub, std::uint8_t(flag ? 1 : 0)});
            }
            if (len == 8) {
                flag = f[6] == 0x01;
                return ok();
            }
            return ng();
        }
        case 0x14:
            // A 9-byte 27 14 is accepted without effect; any other length is answered 27 14 00 00.
            return len == 9 ? ok() : answer({0x27, 0x14, 0x00, 0x00});
        case 0x15:
            if (len == 7) {
                Bytes b{0x27, 0x15, 0x00};
                put_frequency(b, s.scope_half_span);
                return answer(b);
            }
            // 13 bytes: FE FE to from 27 15 00, five BCD bytes and FD, so the value starts at
            // f[7].
            if (len == 13) {
                s.scope_half_span = static_cast<std::uint32_t>(get_frequency(f, 7));
                return ok();
            }
            return ng();
        default:
            return ng();
        }
    default:
        return ng();
    }
}

} // namespace talvane::test
