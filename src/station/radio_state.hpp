// The radio's own state as the program mirrors it: the tuning of both VFOs, the transmission,
// the levels and switches the program sets, and the meters it reads. Plain values, so that
// drawing code can take the one piece it shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/civ_levels.hpp"
#include "comm/civ_types.hpp"

namespace talvane {

// One VFO's tuning, as the radio keeps it for each of its two VFOs.
struct VfoState {
    std::uint64_t frequency = 14'074'000;
    Mode mode = Mode::Usb;
    std::uint8_t filter = 1;
    bool is_data_mode = false;

    friend bool operator==(const VfoState&, const VfoState&) = default;
};

// The current tuning, the two VFOs it comes from, split and the tuning step. The current
// values are those of the active VFO.
struct TuningState {
    std::uint64_t frequency = 14'074'000;
    std::string frequency_text = "14.074000"; // the dual-VFO window's frequency entry
    Mode mode = Mode::Usb;
    std::uint8_t filter = 1;
    bool is_data_mode = false;
    VfoState vfo_a;
    VfoState vfo_b;
    std::uint8_t active_vfo = 0; // 0: VFO A, any other value: VFO B
    bool split_active = false;
    std::uint64_t vfo_step = 10;

    VfoState& active_vfo_state() { return active_vfo == 0 ? vfo_a : vfo_b; }
    const VfoState& active_vfo_state() const { return active_vfo == 0 ? vfo_a : vfo_b; }
};

// Push-to-talk as last set here or reported by the radio, and how the Space bar keys it.
struct TransmitState {
    bool transmitting = false;
    // The transmission was keyed by a Space press (TX LOCK off) whose key is still down.
    bool keyed_by_held_space = false;
    bool tx_lock = false; // a Space press latches the transmission instead of holding it
    // The link has not got a release to the radio yet (its output queue is full, or the radio
    // has not said it stopped): the radio may still transmit.
    bool release_owed = false;

    // What the windows show: keyed while the radio may still transmit.
    bool shown_keyed() const { return transmitting || release_owed; }
};

// The levels, 0-255 as on the CI-V link, and the two stepped receiver settings.
struct RadioLevels {
    std::uint8_t af_gain = 60;
    std::uint8_t rf_gain = 255;
    std::uint8_t squelch = 0;
    std::uint8_t mic_gain = 128;
    std::uint8_t rf_power = 255;
    std::uint8_t comp_level = 128;
    std::uint8_t monitor_level = 128;
    std::uint8_t preamp = 0; // 0 off, 1 AMP1, 2 AMP2
    std::uint8_t agc = 2;    // 1 FAST, 2 MID, 3 SLOW
    std::uint8_t noise_blanker_level = 128;
    std::uint8_t noise_reduction_level = 128;
    std::uint8_t usb_rx_level = 128;
    std::uint8_t usb_tx_level = 128;
};

// Where the program keeps a level it sets and reads back: its field, its stored settings key,
// the command that sets it and the event that reports it.
struct LevelField {
    CatCommand::Kind set;
    CatEvent::Kind report;
    std::uint8_t RadioLevels::*field;
    std::string_view key;
};

// A command-14 level: its command and report as kCivLevels gives them.
constexpr LevelField civ_level_field(CatCommand::Kind set, std::uint8_t RadioLevels::*field,
                                     std::string_view key) {
    for (const CivLevel& level : kCivLevels) {
        if (level.set == set) {
            return {level.set, level.report, field, key};
        }
    }
    throw "not a command-14 level";
}

// Every level of kCivLevels, then the USB sound-card levels (command 1A 05).
inline constexpr std::array<LevelField, kCivLevels.size() + 2> kLevelFields = {{
    civ_level_field(CatCommand::Kind::SetAfGain, &RadioLevels::af_gain, "af_gain"),
    civ_level_field(CatCommand::Kind::SetRfGain, &RadioLevels::rf_gain, "rf_gain"),
    civ_level_field(CatCommand::Kind::SetSquelch, &RadioLevels::squelch, "squelch"),
    civ_level_field(CatCommand::Kind::SetNoiseReductionLevel, &RadioLevels::noise_reduction_level,
                    "noise_reduction_level"),
    civ_level_field(CatCommand::Kind::SetRfPower, &RadioLevels::rf_power, "rf_power"),
    civ_level_field(CatCommand::Kind::SetMicGain, &RadioLevels::mic_gain, "mic_gain"),
    civ_level_field(CatCommand::Kind::SetCompLevel, &RadioLevels::comp_level, "comp_level"),
    civ_level_field(CatCommand::Kind::SetNoiseBlankerLevel, &RadioLevels::noise_blanker_level,
                    "noise_blanker_level"),
    civ_level_field(CatCommand::Kind::SetMonitorLevel, &RadioLevels::monitor_level,
                    "monitor_level"),
    {CatCommand::Kind::SetUsbRxLevel, CatEvent::Kind::UsbRxLevel, &RadioLevels::usb_rx_level,
     "usb_rx_level"},
    {CatCommand::Kind::SetUsbTxLevel, CatEvent::Kind::UsbTxLevel, &RadioLevels::usb_tx_level,
     "usb_tx_level"},
}};

constexpr bool every_civ_level_has_a_field() {
    for (const CivLevel& level : kCivLevels) {
        std::size_t found = 0;
        for (const LevelField& field : kLevelFields) {
            found += field.set == level.set ? 1 : 0;
        }
        if (found != 1) {
            return false;
        }
    }
    return true;
}
static_assert(every_civ_level_has_a_field());

// The level that a command sets; throws (a compile error where constant) for any other.
constexpr const LevelField& level_field(CatCommand::Kind set) {
    for (const LevelField& field : kLevelFields) {
        if (field.set == set) {
            return field;
        }
    }
    throw "not a level command";
}

// The level that an event reports, or none.
constexpr const LevelField* level_field_reported_by(CatEvent::Kind report) {
    for (const LevelField& field : kLevelFields) {
        if (field.report == report) {
            return &field;
        }
    }
    return nullptr;
}

// The on/off functions of the front panel.
struct RadioSwitches {
    bool attenuator = false;
    bool tuner = false;
    bool noise_blanker = false;
    bool noise_reduction = false;
};

// The last reading of each meter, 0-255 as on the CI-V link; not stored.
struct RadioMeters {
    std::uint8_t s = 0;
    std::uint8_t po = 0;
    std::uint8_t swr = 0;
    std::uint8_t alc = 0;
    std::uint8_t comp = 0;
};

} // namespace talvane
