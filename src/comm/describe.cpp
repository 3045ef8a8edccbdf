/*
 * Turns a CatCommand or CatEvent into a short readable text: the kind's name, taken from a table
 * by the kind's numeric value, then in parentheses the fields that kind carries. Each function's
 * switch picks the fields, so a new kind needs both a table entry and, if its fields differ from
 * `value`, its own case.
 */
#include <fmt/format.h>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"

namespace talvane {

namespace {

// One name per kind, in the order of the kinds' values: the entry at index N names the kind whose
// value is N, so an entry added or moved out of step mislabels every kind after it.
constexpr const char* command_names[] = {
    "SetFrequency",
    "SetMode",
    "SetDataMode",
    "SetPtt",
    "SelectVfo",
    "ExchangeVfo",
    "EqualizeVfo",
    "SetSplit",
    "SetAfGain",
    "SetRfGain",
    "SetSquelch",
    "SetMicGain",
    "SetRfPower",
    "SetCompLevel",
    "SetMonitorLevel",
    "SetPreamp",
    "SetAttenuator",
    "SetAgc",
    "SetTuner",
    "SetNoiseBlanker",
    "SetNoiseReduction",
    "SetNoiseBlankerLevel",
    "SetNoiseReductionLevel",
    "SetScopeEnabled",
    "SetScopeSpan",
    "SetPower",
    "SetUsbRxLevel",
    "SetUsbTxLevel",
    "Quit",
};

constexpr const char* event_names[] = {
    "Frequency",
    "ModeReport",
    "ActiveVfo",
    "Split",
    "Meter",
    "Ptt",
    "AfGain",
    "RfGain",
    "Squelch",
    "RfPower",
    "MicGain",
    "CompLevel",
    "MonitorLevel",
    "Preamp",
    "Attenuator",
    "Agc",
    "Tuner",
    "NoiseBlanker",
    "NoiseReduction",
    "NoiseBlankerLevel",
    "NoiseReductionLevel",
    "ScopeData",
    "ScopeSpan",
    "UsbRxLevel",
    "UsbTxLevel",
    "LinkLost",
    "BridgeEnded",
    "ReleaseOwed",
};

} // namespace

std::string describe(const CatCommand& c) {
    using K = CatCommand::Kind;
    const char* name = command_names[static_cast<int>(c.kind)];
    // Frequency, mode and span kinds show their own fields, the on/off kinds show `on` as a word
    // (SetPtt with on true gives "SetPtt(on)"), and three kinds carry nothing and show their bare
    // name.
    switch (c.kind) {
    case K::SetFrequency:
        return fmt::format("{}({})", name, c.frequency);
    case K::SetMode:
        return fmt::format("{}(filter {}, {})", name, c.filter, mode_text(c.mode));
    case K::SetScopeSpan:
        return fmt::format("{}({})", name, c.span);
    case K::ExchangeVfo:
    case K::EqualizeVfo:
    case K::Quit:
        return name;
    case K::SetDataMode:
    case K::SetPtt:
    case K::SetSplit:
    case K::SetAttenuator:
    case K::SetTuner:
    case K::SetNoiseBlanker:
    case K::SetNoiseReduction:
    case K::SetScopeEnabled:
    case K::SetPower:
        return fmt::format("{}({})", name, c.on ? "on" : "off");
    // Every kind not listed above, the command-14 levels among them, shows its numeric `value`.
    default:
        return fmt::format("{}({})", name, c.value);
    }
}

std::string describe(const CatEvent& e) {
    using K = CatEvent::Kind;
    // Same lookup as for commands, so event_names keeps the same rule as command_names.
    const char* name = event_names[static_cast<int>(e.kind)];
    switch (e.kind) {
    case K::Frequency:
        return fmt::format("{}({})", name, e.frequency);
    case K::ModeReport:
        return fmt::format("{}(filter {}, {}, data {})", name, e.filter, mode_text(e.mode),
                           e.on ? "on" : "off");
    case K::Meter:
        // The meter is shown as two upper-case hex digits, as its sub-command reads on the link:
        // 0x12 shows as "12".
        return fmt::format("{}({:02X}, {})", name, e.meter, e.value);
    case K::ScopeData:
        // Only the count of points is shown, not the points themselves, so a scope line stays one
        // short text.
        return fmt::format("{}({} points)", name, e.line.size());
    case K::ScopeSpan:
        return fmt::format("{}({})", name, e.span);
    case K::LinkLost:
    case K::BridgeEnded:
        // Both kinds carry a message in `text`, shown in quotes.
        return fmt::format("{}(\"{}\")", name, e.text);
    case K::Split:
    case K::Ptt:
    case K::Attenuator:
    case K::Tuner:
    case K::NoiseBlanker:
    case K::NoiseReduction:
    case K::ReleaseOwed:
        return fmt::format("{}({})", name, e.on ? "on" : "off");
    default:
        return fmt::format("{}({})", name, e.value);
    }
}

} // namespace talvane
