/*
 * Turns each frame the radio sends into at most one CatEvent, switching on the command byte f[4]
 * and checking the length before indexing further. Two kinds of state outlive a call: the last
 * valid mode filter, and the scope line. The scope line gathers waveform pieces in scope_ across
 * frames and is reported once its last piece arrives. The EncoderState passed in is shared with
 * the encoder. Short mode replies read its data-mode flag, and push-to-talk replies overwrite its
 * transmit flag, so each side sees what the other last set.
 */
#include "comm/cat_decoder.hpp"

#include "comm/civ_levels.hpp"
#include "comm/civ_types.hpp"

namespace talvane {

namespace {

using K = CatEvent::Kind;

// The level bytes from `from` up to the byte before FD.
std::uint8_t level_from(std::span<const std::uint8_t> frame, std::size_t from) {
    // Length size - 1 - from leaves out the closing FD. For a 9-byte meter frame with from = 6,
    // the level bytes are f[6] and f[7]. Callers ensure that `from` is below the size.
    return decode_bcd_level(frame.subspan(from, frame.size() - 1 - from));
}

// A half span with no matching offered full span yields no event, not a guessed width.
std::optional<CatEvent> span_event(std::span<const std::uint8_t> field) {
    if (auto full = full_span_for(decode_half_span(field))) {
        return CatEvent::scope_span(*full);
    }
    return std::nullopt;
}

} // namespace

// Linear search with integer halving: a listed full span F matches a reported half span of F / 2.
std::optional<std::uint32_t> full_span_for(std::uint32_t half_span_hz) {
    for (const std::uint32_t full : kScopeFullSpans) {
        if (full / 2 == half_span_hz) {
            return full;
        }
    }
    return std::nullopt;
}

// Each byte holds two BCD digits, high nibble above low, with less significant bytes first.
// field[0] (the 10 Hz and 1 Hz digits) and field[4] are ignored. Example: bytes xx 00 25 00 give 2
// * 100 000 + 5 * 10 000 = 250 000 Hz.
std::uint32_t decode_half_span(std::span<const std::uint8_t> field) {
    auto hi = [&](std::size_t i) { return std::uint32_t(field[i] >> 4); };
    auto lo = [&](std::size_t i) { return std::uint32_t(field[i] & 0x0F); };
    return hi(1) * 1'000 + lo(1) * 100 + hi(2) * 100'000 + lo(2) * 10'000 + hi(3) * 10'000'000 +
           lo(3) * 1'000'000;
}

// The model commands are held by value in model_. The reserve covers ordinary lines without
// reallocating, and the kMaxScopeLinePoints cap bounds growth.
CatDecoder::CatDecoder(std::uint64_t tuning_ceiling, const CivModelCommands& model)
    : tuning_ceiling_(tuning_ceiling), model_(model) {
    scope_.reserve(512);
}

// decode() calls this only when len >= 9, so f[5], f[7] and f[8] exist.
std::optional<CatEvent> CatDecoder::decode_scope(std::span<const std::uint8_t> f) {
    const std::size_t len = f.size();
    // A span reply needs 13 bytes: the five span bytes at 7..11, then FD at 12.
    if (f[5] == 0x15) {
        // FE FE E0 rr 27 15 00 <five-byte span> FD
        if (len >= 13) {
            return span_event(f.subspan(7, 5));
        }
        return std::nullopt;
    }
    if (f[5] != 0x00) {
        return std::nullopt;
    }
    // FE FE E0 rr 27 00 00 q m ... FD: piece q of m, in BCD. The last piece number is the
    // radio's own: 11 for a 475-point sweep, 15 for the IC-7610's 689 points.
    const std::uint8_t q = f[7];
    // q and last are compared as raw BCD bytes. That ordering matches decimal for valid BCD (0x09
    // < 0x10), so no conversion is needed.
    const std::uint8_t last = f[8];
    // Piece 01 is a header: it starts a new line and adds no points to scope_.
    if (q == 0x01) {
        scope_.clear();
        // b9 is the centre/fixed mode; only centre modes (00, 02) carry a usable span.
        if (len >= 22 && (f[9] & ~0x02) == 0) {
            return span_event(f.subspan(15, 5));
        }
        return std::nullopt;
    }
    // Pieces numbered 00 or above `last` are ignored. Points are bytes 9 up to the one before FD,
    // and a 10-byte piece adds none.
    if (q >= 0x02 && q <= last) {
        if (len >= 10) {
            scope_.insert(scope_.end(), f.begin() + 9, f.end() - 1);
            // Pieces that never meet a piece 01 would grow the line for ever.
            if (scope_.size() > kMaxScopeLinePoints) {
                // After a drop, scope_ is empty, so that line's last piece emits nothing.
                scope_.clear();
            }
        }
        // scope_ is not cleared after the line is reported; only the next piece 01 or an overflow
        // clears it.
        if (q == last && !scope_.empty()) {
            return CatEvent::scope_data(scope_);
        }
    }
    return std::nullopt;
}

std::optional<CatEvent> CatDecoder::decode(std::span<const std::uint8_t> f, EncoderState& shared) {
    const std::size_t len = f.size();
    // The guard makes f[4] and the usual header indexes valid for every case below.
    if (len < kMinFrameSize) {
        return std::nullopt;
    }
    switch (f[4]) {
    case 0x27:
        if (len >= 9) {
            return decode_scope(f);
        }
        return std::nullopt;
    case 0x03:
    case 0x00:
        // Eleven bytes are five BCD frequency bytes at 5..9 plus FD. An out-of-range value yields
        // no event rather than being clamped.
        if (len >= 11) {
            const std::uint64_t hz = decode_frequency_bcd(f.subspan<5, 5>());
            if (hz >= kLowestFrequencyHz && hz <= tuning_ceiling_) {
                return CatEvent::frequency_report(hz);
            }
        }
        return std::nullopt;
    case 0x04:
    case 0x01:
        // Eight bytes mean mode, filter, FD. Longer replies are mode, data flag, filter. Example:
        // ... 04 01 02 FD gives filter 2 with the data flag from `shared`.
        if (len >= 8) {
            const auto mode = mode_from_code(f[5]);
            // An unknown mode code also leaves last_valid_filter_ untouched.
            if (!mode) {
                return std::nullopt;
            }
            const std::uint8_t reported = len == 8 ? f[6] : f[7];
            // A filter of 0 or 4 and above is replaced by the last one in range.
            if (reported >= 1 && reported <= 3) {
                last_valid_filter_ = reported;
            }
            const bool data = len == 8 ? shared.data_mode : f[6] == 0x01;
            return CatEvent::mode_report(last_valid_filter_, *mode, data);
        }
        return std::nullopt;
    case 0x07:
        if (len >= 7 && (f[5] == 0x00 || f[5] == 0x01)) {
            return CatEvent::with_value(K::ActiveVfo, f[5]);
        }
        return std::nullopt;
    case 0x0F:
        if (len >= 7) {
            // Any byte other than 01 reads as split off.
            return CatEvent::with_flag(K::Split, f[5] == 0x01);
        }
        return std::nullopt;
    case 0x15:
        if (len >= 8) {
            return CatEvent::meter_reading(f[5], level_from(f, 6));
        }
        return std::nullopt;
    case 0x11:
        if (len >= 7) {
            // Only 20 means on, the byte the encoder sends for SetAttenuator.
            return CatEvent::with_flag(K::Attenuator, f[5] == 0x20);
        }
        return std::nullopt;
    case 0x14:
        if (len >= 8) {
            // Sub-commands that level_report does not map produce no event.
            if (auto kind = level_report(f[5])) {
                return CatEvent::with_value(*kind, level_from(f, 6));
            }
        }
        return std::nullopt;
    case 0x16:
        if (len >= 7) {
            switch (f[5]) {
            case 0x02:
                return CatEvent::with_value(K::Preamp, f[6]);
            case 0x12:
                return CatEvent::with_value(K::Agc, f[6]);
            case 0x22:
                return CatEvent::with_flag(K::NoiseBlanker, f[6] == 0x01);
            case 0x40:
                return CatEvent::with_flag(K::NoiseReduction, f[6] == 0x01);
            default:
                break;
            }
        }
        return std::nullopt;
    case 0x1A:
        // The menu item is f[6], f[7], and the level starts at f[8]. A model with no such item
        // compares unequal, so no event is produced.
        if (len >= 11 && f[5] == 0x05) {
            const MenuItem item{f[6], f[7]};
            if (item == model_.usb_rx_level) {
                return CatEvent::with_value(K::UsbRxLevel, level_from(f, 8));
            }
            if (item == model_.usb_tx_level) {
                return CatEvent::with_value(K::UsbTxLevel, level_from(f, 8));
            }
        }
        return std::nullopt;
    case 0x1C:
        if (len >= 7) {
            if (f[5] == 0x00) {
                // The radio's own report overrides the transmit flag the encoder set, including
                // keying that did not come from this program.
                shared.transmitting = f[6] == 0x01;
                return CatEvent::with_flag(K::Ptt, shared.transmitting);
            }
            if (f[5] == 0x01) {
                return CatEvent::with_flag(K::Tuner, f[6] == 0x01);
            }
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace talvane
