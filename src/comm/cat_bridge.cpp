#include "comm/cat_bridge.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <pthread.h>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "comm/cat_link.hpp"
#include "platform/running_threads.hpp"

namespace talvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPassPause = 10ms;
constexpr int kReadTimeoutMs = 10;

// FE FE E0 rr <body> FD: a frame as the radio answers it.
Bytes reply_frame(std::uint8_t radio, std::initializer_list<std::uint8_t> head,
                  std::span<const std::uint8_t> tail = {}) {
    Bytes out;
    out.reserve(5 + head.size() + tail.size());
    for (std::uint8_t b : {kPreamble, kPreamble, kControllerAddress, radio}) {
        out.push_back(b);
    }
    for (std::uint8_t b : head) {
        out.push_back(b);
    }
    for (std::uint8_t b : tail) {
        out.push_back(b);
    }
    out.push_back(kEndOfMessage);
    return out;
}

bool in_range(std::uint64_t hz, std::uint64_t ceiling) {
    return hz >= kLowestFrequencyHz && hz <= ceiling;
}

} // namespace

void update_bridge_cache(BridgeCache& cache, const CatEvent& event) {
    if (event.kind == CatEvent::Kind::Frequency) {
        cache.frequency = event.frequency;
    } else if (event.kind == CatEvent::Kind::ModeReport) {
        cache.filter = event.filter;
        cache.mode = event.mode;
        cache.data = event.on;
    }
}

BridgeAnswer answer_bridge_request(std::span<const std::uint8_t> f, const BridgeCache& cache,
                                   std::uint8_t rr, std::uint64_t ceiling) {
    const std::size_t len = f.size();
    const Bytes ack = reply_frame(rr, {kAck});
    const Bytes nack = reply_frame(rr, {kNack});
    const auto freq = encode_frequency_bcd(cache.frequency);
    const std::uint8_t mode = mode_code(cache.mode);
    // A read is the command and its sub-command alone.
    const bool read_of_00 = len == 7 && f[5] == 0x00;
    const bool read_of_01 = len == 7 && f[5] == 0x01;

    switch (f[4]) {
    case 0x03:
        return {std::nullopt, reply_frame(rr, {0x03}, freq)};
    case 0x04:
        if (cache.data) {
            return {std::nullopt, reply_frame(rr, {0x04, mode, cache.filter, 0x01})};
        }
        return {std::nullopt, reply_frame(rr, {0x04, mode, cache.filter})};
    case 0x05:
        if (len >= 11) {
            const std::uint64_t hz = decode_frequency_bcd(f.subspan<5, 5>());
            if (in_range(hz, ceiling)) {
                return {CatCommand::set_frequency(hz), ack};
            }
        }
        return {std::nullopt, ack};
    case 0x1C:
        if (len >= 8 && f[5] == 0x00) {
            return {CatCommand::set_ptt(f[6] == 0x01), ack};
        }
        return {std::nullopt, ack};
    case 0x07:
        return {std::nullopt, ack};
    case 0x25: // selected (00) / unselected (01) VFO frequency
        if (read_of_00) {
            return {std::nullopt, reply_frame(rr, {0x25, 0x00}, freq)};
        }
        if (len >= 12 && f[5] == 0x00) {
            const std::uint64_t hz = decode_frequency_bcd(f.subspan<6, 5>());
            if (in_range(hz, ceiling)) {
                return {CatCommand::set_frequency(hz), ack};
            }
            return {std::nullopt, nack};
        }
        // The other VFO is unknown here; acknowledging keeps clients from giving up.
        return {std::nullopt, read_of_01 ? ack : nack};
    case 0x26: // selected (00) / unselected (01) VFO mode, data mode and filter
        if (read_of_00) {
            return {std::nullopt,
                    reply_frame(
                        rr, {0x26, 0x00, mode, std::uint8_t(cache.data ? 1 : 0), cache.filter})};
        }
        return {std::nullopt, read_of_01 ? ack : nack};
    case 0x19: // transceiver ID
        if (read_of_00) {
            return {std::nullopt, reply_frame(rr, {0x19, 0x00, rr})};
        }
        return {std::nullopt, nack};
    default:
        return {std::nullopt, nack};
    }
}

BridgeAnswer answer_waiting_bridge_request(std::span<const std::uint8_t> f,
                                           const BridgeCache& cache, std::uint8_t rr,
                                           std::uint64_t ceiling) {
    if (f.size() >= 8 && f[4] == 0x1C && f[5] == 0x00 && f[6] == 0x01) {
        return {std::nullopt, reply_frame(rr, {kNack})};
    }
    return answer_bridge_request(f, cache, rr, ceiling);
}

namespace {

// The client's requests from before this session come first, read as fast as they arrive.
// Once the port has been quiet this long, what follows was sent to this session.
constexpr auto kQuietAfterBacklog = 150ms;
// A client that never pauses is served normally after this, backlog or not.
constexpr auto kLongestBacklog = 2000ms;

RunningThreads& running_bridges() {
    static RunningThreads& bridges = RunningThreads::leak();
    return bridges;
}

class Bridge {
public:
    explicit Bridge(CatBridgeArgs& args)
        : a_(args), accept_([radio = args.radio_address](std::uint8_t to, std::uint8_t from) {
              return to == radio && from == kControllerAddress;
          }) {
        receive_.reserve(2 * kReadBlockSize);
    }

    void run() {
        if ((!a_.backlog_at_open || read_backlog()) && serve()) {
            return; // told to stop
        }
        end_on_port_failure();
    }

private:
    // Answers what the client had queued before this session (its key-ups refused) until the
    // port falls quiet. False when the port failed.
    bool read_backlog() {
        const Clock::time_point opened = Clock::now();
        Clock::time_point last_data = opened;
        while (!a_.stop_flag.is_set()) {
            take_events();
            const ReadOutcome read = read_port();
            if (read.kind == ReadOutcome::Kind::Error) {
                return false;
            }
            const Clock::time_point now = Clock::now();
            if (read.kind == ReadOutcome::Kind::Data) {
                last_data = now;
            }
            answer_frames(true);
            if (now - last_data >= kQuietAfterBacklog || now - opened >= kLongestBacklog) {
                break;
            }
        }
        return true;
    }

    // The passes until the stop flag (true) or a port failure (false).
    bool serve() {
        while (!a_.stop_flag.is_set()) {
            take_events();
            const ReadOutcome read = read_port();
            if (read.kind == ReadOutcome::Kind::Error) {
                return false;
            }
            answer_frames(false);
            // A full block means more is waiting: a flood is read through without pauses, so
            // the requests behind it (a key-up's release) are not held back.
            if (read.count < block_.size()) {
                std::this_thread::sleep_for(kPassPause);
            }
        }
        return true;
    }

    void take_events() {
        while (a_.event_rx.try_recv(event_) == RecvStatus::Value) {
            update_bridge_cache(cache_, event_);
        }
    }

    ReadOutcome read_port() {
        const ReadOutcome read = a_.port.read(block_);
        if (read.kind == ReadOutcome::Kind::Data) {
            receive_.insert(receive_.end(), block_.begin(),
                            block_.begin() + static_cast<std::ptrdiff_t>(read.count));
        } else if (read.kind == ReadOutcome::Kind::Error) {
            port_error_ = read.error;
        }
        return read;
    }

    void answer_frames(bool backlog) {
        while (auto frame = take_civ_frame(receive_, accept_)) {
            const BridgeAnswer reply =
                backlog
                    ? answer_waiting_bridge_request(*frame, cache_, a_.radio_address,
                                                    a_.tuning_ceiling)
                    : answer_bridge_request(*frame, cache_, a_.radio_address, a_.tuning_ceiling);
            if (reply.forward) {
                if (reply.forward->kind == CatCommand::Kind::SetPtt) {
                    keyed_ = reply.forward->on;
                }
                (void)a_.command_tx.send(*reply.forward);
            }
            // A client that does not read its answers loses them, as on a serial line; the
            // bridge never waits for it.
            (void)a_.port.write_what_fits(reply.reply);
        }
    }

    // A client that keyed the radio through this bridge can no longer release it.
    void end_on_port_failure() {
        if (keyed_) {
            (void)a_.command_tx.send(CatCommand::set_ptt(false));
        }
        const std::string text = fmt::format("Pont CAT arrêté : {}", port_error_);
        if (a_.gui_tx.send(CatEvent::bridge_ended(text)) && a_.ui) {
            a_.ui->request_repaint();
        }
    }

    CatBridgeArgs& a_;
    const CivAddressTest accept_;
    BridgeCache cache_;
    CatEvent event_;
    std::array<std::uint8_t, kReadBlockSize> block_{};
    Bytes receive_;
    std::string port_error_;
    bool keyed_ = false; // the last push-to-talk request forwarded was on
};

} // namespace

void run_cat_bridge(CatBridgeArgs args) {
    Bridge(args).run();
}

bool wait_for_cat_bridges_to_end(std::chrono::milliseconds timeout) {
    return running_bridges().wait_for_none(timeout);
}

Status start_cat_bridge(const std::string& port_name, std::uint32_t baud_rate,
                        std::uint8_t radio_address, std::uint64_t tuning_ceiling,
                        Sender<CatCommand> command_tx, Receiver<CatEvent> event_rx,
                        Sender<CatEvent> gui_tx, UiContextHandle ui, StopFlag stop_flag) {
    auto port = SerialPort::open(port_name, baud_rate, kReadTimeoutMs);
    if (!port) {
        return make_error(
            fmt::format("Erreur d'ouverture du port proxy virtuel: {}", port.error()));
    }
    // Measured at once: what is waiting now was sent before this session existed. With
    // nothing waiting, nothing is queued further up a chain of virtual ports either.
    const bool backlog = port.value().bytes_waiting() > 0;
    CatBridgeArgs args{std::move(port).value(), radio_address,        tuning_ceiling,
                       std::move(command_tx),   std::move(event_rx),  std::move(gui_tx),
                       std::move(ui),           std::move(stop_flag), backlog};
    running_bridges().started();
    try {
        std::thread(
            [](CatBridgeArgs a) {
                pthread_setname_np(pthread_self(), "cat-bridge");
                run_cat_bridge(std::move(a)); // the port is closed on return
                running_bridges().ended();
            },
            std::move(args))
            .detach();
    } catch (const std::system_error& e) {
        running_bridges().ended();
        return make_error(fmt::format("Erreur d'ouverture du port proxy virtuel: {}", e.what()));
    }
    return {};
}

} // namespace talvane
