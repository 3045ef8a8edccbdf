// A CAT link started against a pseudo-terminal, as connect starts it, with the test holding
// the other channel ends; a client program on the far end of the bridge's cable; and helpers
// to read the fake radio's recording.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comm/cat_link.hpp"
#include "comm/civ_frame.hpp"
#include "platform/serial_port.hpp"
#include "support/cat_printing.hpp"
#include "support/fake_radio.hpp"

namespace talvane::test {

using namespace std::chrono_literals;

class RepaintCounter final : public UiContext {
public:
    void request_repaint() override { ++repaints; }
    void request_prompt_repaint() override {
        ++repaints;
        ++prompt;
    }
    void request_repaint_after(std::chrono::milliseconds) override { ++delayed; }
    std::atomic<int> repaints{0};
    std::atomic<int> prompt{0}; // of the repaints

    std::atomic<int> delayed{0};
};

inline std::string hex(const Bytes& b) {
    return fmt::format("{:02X}", fmt::join(b, " "));
}

class LinkUnderTest {
public:
    explicit LinkUnderTest(const std::string& port, std::uint8_t radio_address = 0x94,
                           std::optional<std::string> bridge = std::nullopt,
                           std::uint64_t ceiling = 74'800'000) {
        auto [command_tx, command_rx] = make_channel<CatCommand>();
        auto [event_tx, event_rx] = make_channel<CatEvent>();
        commands = command_tx;
        events = std::move(event_rx);
        CatLinkConfig config{port, 115200, radio_address, ceiling, std::move(bridge)};
        started = std::chrono::steady_clock::now();
        status = start_cat_link(std::move(config), std::move(command_tx), std::move(event_tx),
                                std::move(command_rx), stop, ui);
    }
    explicit LinkUnderTest(const FakeRadio& radio, std::optional<std::string> bridge = std::nullopt,
                           std::uint64_t ceiling = 74'800'000)
        : LinkUnderTest(radio.slave_path(), radio.address(), std::move(bridge), ceiling) {}

    ~LinkUnderTest() {
        stop.set();
        wait_ended(2s);
    }

    // Takes events until one satisfies `match`, keeping all of them in `seen`.
    std::optional<CatEvent> wait_event(const std::function<bool(const CatEvent&)>& match,
                                       std::chrono::milliseconds timeout) {
        for (const CatEvent& e : seen) {
            if (match(e)) {
                return e;
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            CatEvent e;
            switch (events.try_recv(e)) {
            case RecvStatus::Value:
                seen.push_back(e);
                if (match(e)) {
                    return e;
                }
                break;
            case RecvStatus::Empty:
                std::this_thread::sleep_for(1ms);
                break;
            case RecvStatus::Closed:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<CatEvent> wait_event(const CatEvent& expected, std::chrono::milliseconds t) {
        return wait_event([&](const CatEvent& e) { return e == expected; }, t);
    }
    std::optional<CatEvent> wait_kind(CatEvent::Kind kind, std::chrono::milliseconds t) {
        return wait_event([&](const CatEvent& e) { return e.kind == kind; }, t);
    }

    // True once the link thread has dropped its command receiver (a bridge may still hold a
    // sender of the events). Events still queued are kept in `seen`.
    bool wait_ended(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const bool ended = !commands.receiver_alive();
            CatEvent e;
            while (events.valid() && events.try_recv(e) == RecvStatus::Value) {
                seen.push_back(e);
            }
            if (ended) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    double seconds_since_start() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    StopFlag stop;
    std::shared_ptr<RepaintCounter> ui = std::make_shared<RepaintCounter>();
    Sender<CatCommand> commands;
    Receiver<CatEvent> events;
    std::vector<CatEvent> seen;
    std::chrono::steady_clock::time_point started;
    Status status;
};

// A client program speaking raw CI-V on its end of the bridge's cable.
class BridgeClient {
public:
    explicit BridgeClient(const std::string& path) : port_(open(path)) {}

    void send(const Bytes& request) { EXPECT_TRUE(port_.write_all(request).ok()); }

    // The next answer frame (any frame to E0).
    std::optional<Bytes> answer(std::chrono::milliseconds timeout = 300ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::uint8_t block[256];
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto frame = take_civ_frame(
                    buffer_, [](std::uint8_t to, std::uint8_t) { return to == 0xE0; })) {
                return frame;
            }
            const ReadOutcome r = port_.read(block);
            if (r.kind == ReadOutcome::Kind::Data) {
                buffer_.insert(buffer_.end(), block, block + r.count);
            }
        }
        return std::nullopt;
    }

    // Writes a request and waits for one answer frame.
    std::optional<Bytes> ask(const Bytes& request, std::chrono::milliseconds timeout = 300ms) {
        send(request);
        return answer(timeout);
    }

    // Asks again until the answer is `expected`: the bridge answers from its cache, which
    // takes the radio's reports on the bridge thread's next pass.
    bool ask_until(const Bytes& request, const Bytes& expected,
                   std::chrono::milliseconds timeout = 5s) {
        return keep_asking(
            request, [&](const auto& a) { return a == expected; }, timeout);
    }

    // Asks again until a request goes unanswered: the bridge has closed its port.
    bool ask_until_unanswered(const Bytes& request, std::chrono::milliseconds timeout = 5s) {
        return keep_asking(
            request, [](const auto& a) { return !a.has_value(); }, timeout);
    }

private:
    bool keep_asking(const Bytes& request,
                     const std::function<bool(const std::optional<Bytes>&)>& done,
                     std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            if (done(ask(request))) {
                return true;
            }
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    static SerialPort open(const std::string& path) {
        auto port = SerialPort::open(path, 115200);
        EXPECT_TRUE(port.ok()) << path;
        return port.ok() ? std::move(port).value() : SerialPort();
    }
    SerialPort port_;
    Bytes buffer_;
};

// The frames the program wrote (source E0), in order.
inline std::vector<ReceivedFrame> from_program(const std::vector<ReceivedFrame>& all) {
    std::vector<ReceivedFrame> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [](const ReceivedFrame& f) { return f.bytes[3] == 0xE0; });
    return out;
}

// The bytes between the addresses and FD: "15 01", "1C 00 01".
inline std::string body(const Bytes& frame) {
    return fmt::format("{:02X}", fmt::join(frame.begin() + 4, frame.end() - 1, " "));
}

inline double ms_between(SteadyInstant a, SteadyInstant b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace talvane::test
