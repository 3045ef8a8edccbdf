// The radio's levels under command 14: each has one sub-command, is set by one command and is
// reported as one event. The encoder, the decoder, the poll rotation and the program's level
// fields all read this table. Below it, the meters read under command 15.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"

namespace talvane {

struct CivLevel {
    std::uint8_t sub_command;
    CatCommand::Kind set;
    CatEvent::Kind report;
};

inline constexpr std::array<CivLevel, 9> kCivLevels = {{
    {0x01, CatCommand::Kind::SetAfGain, CatEvent::Kind::AfGain},
    {0x02, CatCommand::Kind::SetRfGain, CatEvent::Kind::RfGain},
    {0x03, CatCommand::Kind::SetSquelch, CatEvent::Kind::Squelch},
    {0x06, CatCommand::Kind::SetNoiseReductionLevel, CatEvent::Kind::NoiseReductionLevel},
    {0x0A, CatCommand::Kind::SetRfPower, CatEvent::Kind::RfPower},
    {0x0B, CatCommand::Kind::SetMicGain, CatEvent::Kind::MicGain},
    {0x0E, CatCommand::Kind::SetCompLevel, CatEvent::Kind::CompLevel},
    {0x12, CatCommand::Kind::SetNoiseBlankerLevel, CatEvent::Kind::NoiseBlankerLevel},
    {0x15, CatCommand::Kind::SetMonitorLevel, CatEvent::Kind::MonitorLevel},
}};

// The sub-command that sets a level; none for a command that sets no level.
constexpr std::optional<std::uint8_t> level_sub_command(CatCommand::Kind kind) {
    for (const CivLevel& level : kCivLevels) {
        if (level.set == kind) {
            return level.sub_command;
        }
    }
    return std::nullopt;
}

// The event a level report of that sub-command is; none for a sub-command of no level.
constexpr std::optional<CatEvent::Kind> level_report(std::uint8_t sub_command) {
    for (const CivLevel& level : kCivLevels) {
        if (level.sub_command == sub_command) {
            return level.report;
        }
    }
    return std::nullopt;
}

// The readings of command 15 that the program polls, valued as their sub-commands.
enum class CivMeter : std::uint8_t {
    SquelchStatus = 0x01,
    S = 0x02,
    Power = 0x11,
    Swr = 0x12,
    Alc = 0x13,
    Comp = 0x14,
};

// Polled in turn while receiving, and while transmitting.
inline constexpr std::array<CivMeter, 2> kReceiveMeters = {CivMeter::SquelchStatus, CivMeter::S};
inline constexpr std::array<CivMeter, 4> kTransmitMeters = {CivMeter::Power, CivMeter::Swr,
                                                            CivMeter::Alc, CivMeter::Comp};

constexpr std::uint8_t meter_sub_command(CivMeter meter) {
    return static_cast<std::uint8_t>(meter);
}

// The sub-command that sets a command-14 level; for a kind that is not one, no constant.
constexpr std::uint8_t civ_level_sub_command(CatCommand::Kind kind) {
    if (const auto sub = level_sub_command(kind)) {
        return *sub;
    }
    throw "not a command-14 level";
}

} // namespace talvane
