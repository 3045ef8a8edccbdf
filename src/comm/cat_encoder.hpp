// The encoding of each CatCommand into what the link thread does on the radio's port: frames
// to write, pauses, flushes and the power-on marker. Pure: the thread executes the steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "comm/cat_command.hpp"
#include "comm/civ_frame.hpp"
#include "comm/civ_model.hpp"

namespace talvane {

// What the link remembers between commands for one connection. The decoder shares the
// data-mode flag (short mode replies carry no data byte) and the transmit flag (the radio's
// push-to-talk reply changes it, and it picks the poll schedule).
struct EncoderState {
    std::uint8_t last_filter = 1;
    bool data_mode = false;
    bool transmitting = false;
};

struct CatStep {
    enum class Kind : std::uint8_t {
        Write,   // one write of `bytes`
        Pause,   // sleep `pause`
        Flush,   // wait until the written bytes have left
        PowerOn, // the power-on instant, last-answer instant and grace start now
    };
    Kind kind = Kind::Pause;
    Bytes bytes;
    std::chrono::milliseconds pause{0};

    friend bool operator==(const CatStep&, const CatStep&) = default;

    static CatStep write(Bytes bytes) { return {Kind::Write, std::move(bytes), {}}; }
    static CatStep sleep(std::chrono::milliseconds ms) { return {Kind::Pause, {}, ms}; }
    static CatStep flush() { return {Kind::Flush, {}, {}}; }
    static CatStep power_on() { return {Kind::PowerOn, {}, {}}; }
};

// Every command but Quit ends with this pause, so a burst of commands never floods the radio.
inline constexpr std::chrono::milliseconds kCommandPause{20};
inline constexpr std::chrono::milliseconds kScopeEnablePause{20};
inline constexpr std::chrono::milliseconds kScopeSpanPause{25};
inline constexpr std::chrono::milliseconds kPowerOnLeadPause{350};
// FE bytes sent ahead of the power-on frame, so a sleeping radio's UART can lock on.
inline constexpr std::size_t kPowerOnPreambleCount = 150;

// The half span (centre to edge) that the radio is sent for a full scope span.
std::uint32_t half_span_for(std::uint32_t full_span_hz);

// FE FE rr E0 1C 00 00 FD: push-to-talk off, the last frame a link writes after keying.
Bytes ptt_release_frame(std::uint8_t radio_address);

// The steps of one command, updating `state` whether or not the writes later succeed. Quit
// gives no step at all, and neither does a USB level the model has no known item for.
std::vector<CatStep> encode_cat_command(const CatCommand& command, std::uint8_t radio_address,
                                        EncoderState& state,
                                        const CivModelCommands& model = kDefaultModelCommands);

} // namespace talvane
