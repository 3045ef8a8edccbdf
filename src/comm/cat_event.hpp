// One decoded report from the radio, or a notice of the link itself: that it or its bridge has
// ended, or that a push-to-talk release has not reached the radio yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/civ_types.hpp"

namespace talvane {

struct CatEvent {
    enum class Kind : std::uint8_t {
        Frequency,
        ModeReport,
        ActiveVfo,
        Split,
        Meter,
        Ptt,
        AfGain,
        RfGain,
        Squelch,
        RfPower,
        MicGain,
        CompLevel,
        MonitorLevel,
        Preamp,
        Attenuator,
        Agc,
        Tuner,
        NoiseBlanker,
        NoiseReduction,
        NoiseBlankerLevel,
        NoiseReductionLevel,
        ScopeData,
        ScopeSpan,
        UsbRxLevel,
        UsbTxLevel,
        LinkLost,
        BridgeEnded,
        // on: a release was not written whole, or the radio has not said it stopped
        // transmitting since; the radio may still transmit. off: it has (or a key-up followed).
        ReleaseOwed,
    };

    Kind kind = Kind::LinkLost;
    std::uint64_t frequency = 0;    // Frequency
    std::uint32_t span = 0;         // ScopeSpan: full width in Hz
    std::uint8_t value = 0;         // levels, ActiveVfo, Preamp, Agc, Meter reading
    std::uint8_t meter = 0;         // Meter: the meter's CI-V sub-command
    std::uint8_t filter = 0;        // ModeReport
    Mode mode = Mode::Lsb;          // ModeReport
    bool on = false;                // ModeReport data flag, ReleaseOwed and the boolean kinds
    std::vector<std::uint8_t> line; // ScopeData
    std::string text;               // LinkLost, BridgeEnded

    friend bool operator==(const CatEvent&, const CatEvent&) = default;

    static CatEvent of(Kind kind) {
        CatEvent e;
        e.kind = kind;
        return e;
    }
    static CatEvent with_value(Kind kind, std::uint8_t value) {
        CatEvent e = of(kind);
        e.value = value;
        return e;
    }
    static CatEvent with_flag(Kind kind, bool on) {
        CatEvent e = of(kind);
        e.on = on;
        return e;
    }
    static CatEvent frequency_report(std::uint64_t hz) {
        CatEvent e = of(Kind::Frequency);
        e.frequency = hz;
        return e;
    }
    static CatEvent mode_report(std::uint8_t filter, Mode mode, bool data) {
        CatEvent e = of(Kind::ModeReport);
        e.filter = filter;
        e.mode = mode;
        e.on = data;
        return e;
    }
    static CatEvent meter_reading(std::uint8_t meter, std::uint8_t value) {
        CatEvent e = of(Kind::Meter);
        e.meter = meter;
        e.value = value;
        return e;
    }
    static CatEvent scope_data(std::vector<std::uint8_t> line) {
        CatEvent e = of(Kind::ScopeData);
        e.line = std::move(line);
        return e;
    }
    static CatEvent scope_span(std::uint32_t span_hz) {
        CatEvent e = of(Kind::ScopeSpan);
        e.span = span_hz;
        return e;
    }
    static CatEvent link_lost(std::string text) {
        CatEvent e = of(Kind::LinkLost);
        e.text = std::move(text);
        return e;
    }
    static CatEvent bridge_ended(std::string text) {
        CatEvent e = of(Kind::BridgeEnded);
        e.text = std::move(text);
        return e;
    }
};

std::string describe(const CatEvent& event);

} // namespace talvane
