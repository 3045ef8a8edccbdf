/*
 * Turns one CatCommand into the ordered CatSteps the caller runs: frame writes, pauses, power-on
 * and flushes. Level kinds are caught first by level_sub_command and sent as command 14 with a BCD
 * level; every other kind goes through the switch. Every command that emits a frame ends with
 * kCommandPause, while Quit and a USB level the model lacks return no steps at all. EncoderState
 * is updated as frames are built, not when the radio answers. SetMode's filter is reused by a
 * later data-mode-on frame.
 */
#include "comm/cat_encoder.hpp"

#include <algorithm>

#include "comm/civ_levels.hpp"

namespace talvane {

namespace {

using K = CatCommand::Kind;

std::uint8_t flag_byte(bool on) {
    return on ? 0x01 : 0x00;
}

// 1A 05 <item> carries its level after the item's two bytes.
Bytes usb_level_data(const MenuItem& item, std::uint8_t value) {
    const auto l = encode_level_bcd(value);
    return {item[0], item[1], l[0], l[1]};
}

} // namespace

// Example: 10 000 becomes 5000, and an unlisted width also becomes 5000.
std::uint32_t half_span_for(std::uint32_t full_span_hz) {
    // A span the program does not offer goes out as the 10 kHz span.
    constexpr std::uint32_t kFallbackFullSpan = 10'000;
    const bool offered = std::ranges::find(kScopeFullSpans, full_span_hz) != kScopeFullSpans.end();
    return (offered ? full_span_hz : kFallbackFullSpan) / 2;
}

// The same 1C 00 00 frame as SetPtt(false), built alone with no pause and no state change.
Bytes ptt_release_frame(std::uint8_t radio_address) {
    const std::uint8_t off[] = {0x00};
    return build_civ_frame(radio_address, 0x1C, 0x00, off);
}

std::vector<CatStep> encode_cat_command(const CatCommand& c, std::uint8_t to, EncoderState& state,
                                        const CivModelCommands& model) {
    std::vector<CatStep> steps;
    // A sub of nullopt makes build_civ_frame omit the sub-command byte.
    auto frame = [&](std::uint8_t command, std::optional<std::uint8_t> sub,
                     std::initializer_list<std::uint8_t> data = {}) {
        steps.push_back(CatStep::write(build_civ_frame(
            to, command, sub, std::span<const std::uint8_t>(data.begin(), data.size()))));
    };
    auto frame_bytes = [&](std::uint8_t command, std::optional<std::uint8_t> sub,
                           const Bytes& data) {
        steps.push_back(CatStep::write(build_civ_frame(to, command, sub, data)));
    };
    // Level kinds return here with their own pause; the switch's default never handles them.
    if (auto sub = level_sub_command(c.kind)) {
        const auto l = encode_level_bcd(c.value);
        frame_bytes(0x14, *sub, Bytes(l.begin(), l.end()));
        steps.push_back(CatStep::sleep(kCommandPause));
        return steps;
    }

    switch (c.kind) {
    case K::SetFrequency: {
        const auto f = encode_frequency_bcd(c.frequency);
        frame_bytes(0x05, std::nullopt, Bytes(f.begin(), f.end()));
        break;
    }
    case K::SetMode:
        frame(0x06, std::nullopt, {mode_code(c.mode), c.filter});
        state.last_filter = c.filter;
        break;
    case K::SetDataMode:
        if (c.on) {
            // Data on resends the filter last set through SetMode. Data off sends 00 00.
            frame(0x1A, 0x06, {0x01, state.last_filter});
        } else {
            frame(0x1A, 0x06, {0x00, 0x00});
        }
        state.data_mode = c.on;
        break;
    case K::SetPtt:
        frame(0x1C, 0x00, {flag_byte(c.on)});
        // The decoder overwrites this flag when the radio reports its push-to-talk state.
        state.transmitting = c.on;
        break;
    case K::SelectVfo:
        frame(0x07, c.value == 0 ? 0x00 : 0x01);
        break;
    case K::ExchangeVfo:
        frame(0x07, 0xB0);
        break;
    case K::EqualizeVfo:
        frame(0x07, 0xA0);
        break;
    case K::SetSplit:
        // The flag is the sub-command here, and no data byte follows.
        frame(0x0F, flag_byte(c.on));
        break;
    case K::SetPreamp:
        frame(0x16, 0x02, {c.value});
        break;
    // Command 11 has no sub-command: 20 (dB) or 00 is its data byte.
    case K::SetAttenuator:
        frame(0x11, std::nullopt, {std::uint8_t(c.on ? 0x20 : 0x00)});
        break;
    case K::SetAgc:
        frame(0x16, 0x12, {c.value});
        break;
    case K::SetTuner:
        frame(0x1C, 0x01, {flag_byte(c.on)});
        break;
    case K::SetNoiseBlanker:
        frame(0x16, 0x22, {flag_byte(c.on)});
        break;
    case K::SetNoiseReduction:
        frame(0x16, 0x40, {flag_byte(c.on)});
        break;
    case K::SetScopeEnabled:
        // Both the 10 and 11 sub-commands get the same flag, with kScopeEnablePause between them.
        frame(0x27, 0x10, {flag_byte(c.on)});
        steps.push_back(CatStep::sleep(kScopeEnablePause));
        frame(0x27, 0x11, {flag_byte(c.on)});
        break;
    case K::SetScopeSpan: {
        // The span is written after the 27 14 00 00 frame and its pause, as 00 followed by the
        // five BCD bytes of the half span.
        frame(0x27, 0x14, {0x00, 0x00});
        steps.push_back(CatStep::sleep(kScopeSpanPause));
        Bytes data{0x00};
        const auto half = encode_frequency_bcd(half_span_for(c.span));
        data.insert(data.end(), half.begin(), half.end());
        frame_bytes(0x27, 0x15, data);
        break;
    }
    case K::SetPower:
        if (c.on) {
            // Power on: a power-on step, a pause, then preambles and the 18 01 frame in a single
            // write, followed by a flush.
            steps.push_back(CatStep::power_on());
            steps.push_back(CatStep::sleep(kPowerOnLeadPause));
            Bytes burst(kPowerOnPreambleCount, kPreamble);
            const Bytes wake = build_civ_frame(to, 0x18, 0x01);
            burst.insert(burst.end(), wake.begin(), wake.end());
            steps.push_back(CatStep::write(std::move(burst)));
            steps.push_back(CatStep::flush());
        } else {
            frame(0x18, 0x00);
            steps.push_back(CatStep::flush());
        }
        break;
    case K::SetUsbRxLevel:
    case K::SetUsbTxLevel: {
        const auto& item = c.kind == K::SetUsbRxLevel ? model.usb_rx_level : model.usb_tx_level;
        // No frame and no pause are emitted for this model.
        if (!item) {
            return steps; // that number is another setting on this model
        }
        frame_bytes(0x1A, 0x05, usb_level_data(*item, c.value));
        break;
    }
    case K::Quit:
        return steps;
    default:
        break; // the level kinds, handled above
    }
    steps.push_back(CatStep::sleep(kCommandPause));
    return steps;
}

} // namespace talvane
