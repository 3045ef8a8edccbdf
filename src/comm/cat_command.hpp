// One request to the radio. The CAT link thread is the only place that turns it into bytes.
#pragma once

#include <cstdint>
#include <string>

#include "comm/civ_types.hpp"

namespace talvane {

// A tagged request: `kind` decides which of the fields below are read, and the factories leave
// every other field at its default. The defaulted equality compares all fields, so two commands
// built by the same factory with the same arguments compare equal.
struct CatCommand {
    enum class Kind : std::uint8_t {
        SetFrequency,
        SetMode,
        SetDataMode,
        SetPtt,
        SelectVfo,
        ExchangeVfo,
        EqualizeVfo,
        SetSplit,
        SetAfGain,
        SetRfGain,
        SetSquelch,
        SetMicGain,
        SetRfPower,
        SetCompLevel,
        SetMonitorLevel,
        SetPreamp,
        SetAttenuator,
        SetAgc,
        SetTuner,
        SetNoiseBlanker,
        SetNoiseReduction,
        SetNoiseBlankerLevel,
        SetNoiseReductionLevel,
        SetScopeEnabled,
        SetScopeSpan,
        SetPower,
        SetUsbRxLevel,
        SetUsbTxLevel,
        Quit,
    };

    // A default-constructed command is therefore a Quit, for which the encoder emits no steps.
    Kind kind = Kind::Quit;
    std::uint64_t frequency = 0; // SetFrequency
    // The encoder sends half of this, and falls back to the 10 kHz span when the width is not in
    // kScopeFullSpans.
    std::uint32_t span = 0;      // SetScopeSpan: full width in Hz
    // Levels go out as BCD through encode_level_bcd; for SelectVfo, 0 selects sub-command 00 and
    // any other value selects 01.
    std::uint8_t value = 0;      // levels 0-255, SelectVfo, SetPreamp, SetAgc
    std::uint8_t filter = 0;     // SetMode
    Mode mode = Mode::Lsb;       // SetMode
    // Read by SetDataMode, SetPtt, SetSplit, SetAttenuator, SetTuner, the noise blanker and noise
    // reduction, SetScopeEnabled and SetPower.
    bool on = false;             // the boolean kinds

    friend bool operator==(const CatCommand&, const CatCommand&) = default;

    // Starts from the member defaults, so the factories built on it set only what their kind uses.
    static CatCommand of(Kind kind) {
        CatCommand c;
        c.kind = kind;
        return c;
    }
    static CatCommand with_value(Kind kind, std::uint8_t value) {
        CatCommand c = of(kind);
        c.value = value;
        return c;
    }
    static CatCommand with_flag(Kind kind, bool on) {
        CatCommand c = of(kind);
        c.on = on;
        return c;
    }

    // No range check happens here; the bridge checks the frequency against the lowest frequency
    // and the tuning ceiling before it builds one.
    static CatCommand set_frequency(std::uint64_t hz) {
        CatCommand c = of(Kind::SetFrequency);
        c.frequency = hz;
        return c;
    }
    // The encoder stores `filter` as the last filter, and a later set_data_mode(true) sends that
    // filter again.
    static CatCommand set_mode(std::uint8_t filter, Mode mode) {
        CatCommand c = of(Kind::SetMode);
        c.filter = filter;
        c.mode = mode;
        return c;
    }
    static CatCommand set_data_mode(bool on) { return with_flag(Kind::SetDataMode, on); }
    static CatCommand set_ptt(bool on) { return with_flag(Kind::SetPtt, on); }
    static CatCommand select_vfo(std::uint8_t vfo) { return with_value(Kind::SelectVfo, vfo); }
    static CatCommand exchange_vfo() { return of(Kind::ExchangeVfo); }
    static CatCommand equalize_vfo() { return of(Kind::EqualizeVfo); }
    static CatCommand set_split(bool on) { return with_flag(Kind::SetSplit, on); }
    static CatCommand set_scope_enabled(bool on) { return with_flag(Kind::SetScopeEnabled, on); }
    // Takes the full width; halving it is the encoder's job.
    static CatCommand set_scope_span(std::uint32_t span_hz) {
        CatCommand c = of(Kind::SetScopeSpan);
        c.span = span_hz;
        return c;
    }
    static CatCommand set_power(bool on) { return with_flag(Kind::SetPower, on); }
    // Encodes to an empty step list.
    static CatCommand quit() { return of(Kind::Quit); }
};

// A short readable form ("SetFrequency(14074000)") for test messages and diagnostics.
std::string describe(const CatCommand& command);

} // namespace talvane
