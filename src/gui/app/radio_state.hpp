// The radio's own state as the program mirrors it: one VFO's tuning, the levels and switches
// the program sets, and the meters it reads. Plain values, so that drawing code can take the
// one piece it shows.
#pragma once

#include <cstdint>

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
