// The link's fixed poll timers: meters every 40 ms, push-to-talk every 80 ms and, while
// receiving, one step of a 22-step rotation over the radio's state every 150 ms (fewer steps
// for a model whose USB level items are not known: those are never asked for).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "comm/civ_frame.hpp"
#include "comm/civ_levels.hpp"
#include "comm/civ_model.hpp"
#include "platform/clock.hpp"

namespace talvane {

inline constexpr std::chrono::milliseconds kMeterPollPeriod{40};
inline constexpr std::chrono::milliseconds kPttPollPeriod{80};
inline constexpr std::chrono::milliseconds kRotationPollPeriod{150};
inline constexpr std::size_t kRotationSteps = 22;

class PollSchedule {
public:
    // Every timer starts at `start`, so nothing is due before its first period.
    PollSchedule(std::uint8_t radio_address, Instant start,
                 const CivModelCommands& model = kDefaultModelCommands);

    // Appends the polls due at `now` to `out` (meter, then push-to-talk, then rotation) and
    // restarts their timers at `now`. While transmitting, only the transmit meters and
    // push-to-talk are polled and the rotation timer is left alone, so reception resumes
    // with the next rotation step at once. Whatever other commands wait, the rotation keeps
    // its pace (a step every 150 ms on average, however long the passes), so the radio's own
    // changes are seen within one rotation under any load; it waits only while a
    // VFO selection, exchange or equalisation is still to be written: the selected VFO is
    // then mid-change (a full push selects the other VFO for a moment), and an answer read
    // then would land on the wrong VFO.
    void take_due(Instant now, bool transmitting, bool vfo_change_waiting,
                  std::vector<const Bytes*>& out);

    // The frames of the rotation, in order.
    const std::vector<Bytes>& rotation() const { return rotation_; }

private:
    std::vector<Bytes> rotation_;
    std::array<Bytes, kReceiveMeters.size()> rx_meters_;
    std::array<Bytes, kTransmitMeters.size()> tx_meters_;
    Bytes ptt_;
    Instant meter_timer_, ptt_timer_, rotation_timer_;
    std::size_t rx_meter_index_ = 0;
    std::size_t tx_meter_index_ = 0;
    std::size_t rotation_index_ = 0;
};

} // namespace talvane
