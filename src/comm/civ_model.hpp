// What the link writes differently to each radio model. The menu items of command 1A 05 are
// numbered per model: the same number is another setting on another radio (its clock, its
// date), so a model whose item is not known gets no command for it at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace talvane {

// An item of the radio's menu under command 1A 05, as its two BCD bytes (00 60).
using MenuItem = std::array<std::uint8_t, 2>;

struct CivModelCommands {
    // The USB sound card's levels: the audio the radio sends to the computer (RX) and the
    // modulation it takes from it (TX). None: the level is set on the radio itself.
    std::optional<MenuItem> usb_rx_level;
    std::optional<MenuItem> usb_tx_level;

    friend bool operator==(const CivModelCommands&, const CivModelCommands&) = default;
};

// The IC-7300's: what a link or bridge set up without a model's figures talks to.
inline constexpr CivModelCommands kDefaultModelCommands{MenuItem{0x00, 0x60}, MenuItem{0x00, 0x65}};

} // namespace talvane
