// The decoding of the radio's frames into CatEvents, with the assembly of scope lines from
// the radio's waveform pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "comm/cat_encoder.hpp"
#include "comm/cat_event.hpp"
#include "comm/civ_frame.hpp"
#include "comm/civ_model.hpp"

namespace talvane {

// The scope's full width for the half span (centre to edge) that the radio reports; none
// for a half span the program does not offer.
std::optional<std::uint32_t> full_span_for(std::uint32_t half_span_hz);

// The half span of a five-byte BCD span field starting at `field[0]`. Only its three middle
// bytes count (100 Hz to 10 MHz digits).
std::uint32_t decode_half_span(std::span<const std::uint8_t> field);

// Longer than the sweep of any model: a line that outgrows it, through lost pieces 01, is
// dropped. One lost piece 01 still gives the doubled line of the next piece 11.
inline constexpr std::size_t kMaxScopeLinePoints = 2048;

class CatDecoder {
public:
    // Frequency reports above `tuning_ceiling` (the connected model's) are dropped; USB level
    // replies are read at the model's own menu items.
    explicit CatDecoder(std::uint64_t tuning_ceiling,
                        const CivModelCommands& model = kDefaultModelCommands);

    // At most one event for one whole frame as `take_civ_frame` hands it over. `shared` is
    // the encoder's state: short mode replies take its data-mode flag, and a push-to-talk
    // reply sets its transmit flag. A mode report whose filter is not 1 to 3 carries the last
    // filter that was (1 before any), so that no such filter is ever set or sent back.
    std::optional<CatEvent> decode(std::span<const std::uint8_t> frame, EncoderState& shared);

    // The points gathered since the last piece 01 of a scope line, or since a line too long
    // was dropped; never more than kMaxScopeLinePoints.
    const Bytes& scope_assembly() const { return scope_; }

private:
    std::optional<CatEvent> decode_scope(std::span<const std::uint8_t> frame);

    std::uint64_t tuning_ceiling_;
    CivModelCommands model_;
    std::uint8_t last_valid_filter_ = 1;
    Bytes scope_;
};

} // namespace talvane
