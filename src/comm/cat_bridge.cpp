#include "comm/cat_bridge.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <pthread.h>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "comm/cat_link.hpp"

namespace talvane {

namespace {

using namespace std::chrono_literals;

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

void run_cat_bridge(CatBridgeArgs a) {
    const std::uint8_t radio = a.radio_address;
    const CivAddressTest accept = [radio](std::uint8_t to, std::uint8_t from) {
        return to == radio && from == kControllerAddress;
    };
    BridgeCache cache;
    std::array<std::uint8_t, kReadBlockSize> block{};
    Bytes receive;
    receive.reserve(2 * kReadBlockSize);
    auto answer = [&](const Bytes& frame, bool waiting_at_open) {
        const BridgeAnswer reply =
            waiting_at_open ? answer_waiting_bridge_request(frame, cache, radio, a.tuning_ceiling)
                            : answer_bridge_request(frame, cache, radio, a.tuning_ceiling);
        if (reply.forward) {
            (void)a.command_tx.send(*reply.forward);
        }
        (void)a.port.write_all(reply.reply);
    };

    // What the client sent while no connection held the port (its first query, or a request
    // that has long timed out on its side); a frame cut short here ends with the next read.
    for (std::size_t left = a.waiting_at_open; left > 0;) {
        const ReadOutcome read = a.port.read(std::span(block).first(std::min(left, block.size())));
        if (read.kind != ReadOutcome::Kind::Data) {
            break;
        }
        receive.insert(receive.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(read.count));
        left -= read.count;
    }
    while (auto frame = take_civ_frame(receive, accept)) {
        answer(*frame, true);
    }

    CatEvent event;
    while (!a.stop_flag.is_set()) {
        while (a.event_rx.try_recv(event) == RecvStatus::Value) {
            update_bridge_cache(cache, event);
        }
        const ReadOutcome read = a.port.read(block);
        if (read.kind == ReadOutcome::Kind::Error) {
            return;
        }
        if (read.kind == ReadOutcome::Kind::Data) {
            receive.insert(receive.end(), block.begin(),
                           block.begin() + static_cast<std::ptrdiff_t>(read.count));
        }
        while (auto frame = take_civ_frame(receive, accept)) {
            answer(*frame, false);
        }
        std::this_thread::sleep_for(kPassPause);
    }
}

Status start_cat_bridge(const std::string& port_name, std::uint32_t baud_rate,
                        std::uint8_t radio_address, std::uint64_t tuning_ceiling,
                        Sender<CatCommand> command_tx, Receiver<CatEvent> event_rx,
                        StopFlag stop_flag) {
    auto port = SerialPort::open(port_name, baud_rate, kReadTimeoutMs);
    if (!port) {
        return make_error(
            fmt::format("Erreur d'ouverture du port proxy virtuel: {}", port.error()));
    }
    // Measured at once: what is waiting now was sent before this connection existed.
    const std::size_t waiting = port.value().bytes_waiting();
    CatBridgeArgs args{
        std::move(port).value(), radio_address,        tuning_ceiling, std::move(command_tx),
        std::move(event_rx),     std::move(stop_flag), waiting};
    try {
        std::thread(
            [](CatBridgeArgs a) {
                pthread_setname_np(pthread_self(), "cat-bridge");
                run_cat_bridge(std::move(a));
            },
            std::move(args))
            .detach();
    } catch (const std::system_error& e) {
        return make_error(fmt::format("Erreur d'ouverture du port proxy virtuel: {}", e.what()));
    }
    return {};
}

} // namespace talvane
