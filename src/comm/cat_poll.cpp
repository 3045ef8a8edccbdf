#include "comm/cat_poll.hpp"

#include <algorithm>
#include <optional>

#include "comm/civ_levels.hpp"

namespace talvane {

namespace {

struct Poll {
    std::uint8_t command;
    std::optional<std::uint8_t> sub;
    std::array<std::uint8_t, 2> data{};
    std::size_t data_size = 0;
    // The model's menu item is its data; no item, no poll.
    std::optional<MenuItem> CivModelCommands::*item = nullptr;
};

using K = CatCommand::Kind;

// What the rotation asks for, in order. Step 3 is command 07 alone: the radio only
// acknowledges it, which keeps the answer flowing even when nothing else changes.
constexpr Poll kRotation[kRotationSteps] = {
    {0x03, std::nullopt}, // frequency
    {0x04, std::nullopt}, // mode and filter
    {0x07, std::nullopt}, // VFO (acknowledged with FB)
    {0x0F, std::nullopt}, // split
    {0x14, civ_level_sub_command(K::SetAfGain)},
    {0x14, civ_level_sub_command(K::SetRfGain)},
    {0x14, civ_level_sub_command(K::SetSquelch)},
    {0x14, civ_level_sub_command(K::SetRfPower)},
    {0x14, civ_level_sub_command(K::SetMicGain)},
    {0x14, civ_level_sub_command(K::SetCompLevel)},
    {0x14, civ_level_sub_command(K::SetMonitorLevel)},
    {0x16, 0x02},                                         // preamplifier
    {0x11, std::nullopt},                                 // attenuator
    {0x16, 0x12},                                         // AGC
    {0x1C, 0x01},                                         // tuner
    {0x1A, 0x05, {}, 2, &CivModelCommands::usb_rx_level}, // USB audio to the computer
    {0x1A, 0x05, {}, 2, &CivModelCommands::usb_tx_level}, // USB modulation
    {0x16, 0x22},                                         // noise blanker
    {0x16, 0x40},                                         // noise reduction
    {0x14, civ_level_sub_command(K::SetNoiseBlankerLevel)},
    {0x14, civ_level_sub_command(K::SetNoiseReductionLevel)},
    {0x27, 0x15}, // scope span
};

Bytes frame_of(std::uint8_t to, const Poll& p) {
    return build_civ_frame(to, p.command, p.sub, std::span(p.data.data(), p.data_size));
}

template <std::size_t N>
std::array<Bytes, N> meter_frames(std::uint8_t to, const std::array<CivMeter, N>& meters) {
    std::array<Bytes, N> frames;
    for (std::size_t i = 0; i < N; ++i) {
        frames[i] = build_civ_frame(to, 0x15, meter_sub_command(meters[i]));
    }
    return frames;
}

} // namespace

PollSchedule::PollSchedule(std::uint8_t to, Instant start, const CivModelCommands& model)
    : rx_meters_(meter_frames(to, kReceiveMeters)), tx_meters_(meter_frames(to, kTransmitMeters)),
      ptt_(build_civ_frame(to, 0x1C, 0x00)), meter_timer_(start), ptt_timer_(start),
      rotation_timer_(start) {
    rotation_.reserve(kRotationSteps);
    for (Poll poll : kRotation) {
        if (poll.item) {
            const std::optional<MenuItem>& item = model.*poll.item;
            if (!item) {
                continue;
            }
            poll.data = *item;
        }
        rotation_.push_back(frame_of(to, poll));
    }
}

void PollSchedule::take_due(Instant now, bool transmitting, bool vfo_change_waiting,
                            std::vector<const Bytes*>& out) {
    if (now - meter_timer_ >= kMeterPollPeriod) {
        if (transmitting) {
            out.push_back(&tx_meters_[tx_meter_index_]);
            tx_meter_index_ = (tx_meter_index_ + 1) % tx_meters_.size();
        } else {
            out.push_back(&rx_meters_[rx_meter_index_]);
            rx_meter_index_ = (rx_meter_index_ + 1) % rx_meters_.size();
        }
        meter_timer_ = now;
    }
    if (now - ptt_timer_ >= kPttPollPeriod) {
        out.push_back(&ptt_);
        ptt_timer_ = now;
    }
    if (!transmitting && !vfo_change_waiting && now - rotation_timer_ >= kRotationPollPeriod) {
        out.push_back(&rotation_[rotation_index_]);
        rotation_index_ = (rotation_index_ + 1) % rotation_.size();
        // The next step is due a period after this one was, not after this pass: passes
        // longer than their idle 15 ms (a stream of commands) must not stretch the rotation
        // past its 3.3 s. At most one period is caught up (after a transmission, say).
        rotation_timer_ =
            std::max(rotation_timer_ + kRotationPollPeriod, now - kRotationPollPeriod);
    }
}

} // namespace talvane
