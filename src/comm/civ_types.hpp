// The CI-V facts that the link, the bridge, storage and the windows share: the operating modes
// with their mode codes and texts, the fixed addresses, the lowest frequency tuned and the
// scope spans. Nothing here depends on the CAT engine, so storage can use it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvane {

// ---- addresses and frequencies -----------------------------------------------------------

// This program's address on the bus: the source of every frame it sends.
inline constexpr std::uint8_t kControllerAddress = 0xE0;
// A frame to this address is for every device on the bus.
inline constexpr std::uint8_t kBroadcastAddress = 0x00;
// No frequency below this is tuned, sent or accepted from the radio.
inline constexpr std::uint64_t kLowestFrequencyHz = 30'000;
// A link or bridge set up without a radio model's figures talks to an IC-7300.
inline constexpr std::uint8_t kDefaultRadioAddress = 0x94;
inline constexpr std::uint64_t kDefaultTuningCeilingHz = 74'800'000;

// ---- scope spans ---------------------------------------------------------------------------

// The scope's full spans. On the link a span travels as its half, the radio's "±" value.
inline constexpr std::array<std::uint32_t, 8> kScopeFullSpans = {
    5'000, 10'000, 20'000, 50'000, 100'000, 200'000, 500'000, 1'000'000};

// ---- operating modes -----------------------------------------------------------------------

// The operating mode, valued as its CI-V mode code.
enum class Mode : std::uint8_t { Lsb = 0, Usb = 1, Am = 2, Cw = 3, Fm = 5 };

// "LSB", "USB", "AM", "CW", "FM": the stored and exported text of a mode.
constexpr std::string_view mode_text(Mode mode) {
    switch (mode) {
    case Mode::Lsb:
        return "LSB";
    case Mode::Usb:
        return "USB";
    case Mode::Am:
        return "AM";
    case Mode::Cw:
        return "CW";
    case Mode::Fm:
        return "FM";
    }
    return "AM";
}

// Only the five exact upper-case texts name a mode.
constexpr std::optional<Mode> mode_from_text(std::string_view text) {
    if (text == "LSB")
        return Mode::Lsb;
    if (text == "USB")
        return Mode::Usb;
    if (text == "AM")
        return Mode::Am;
    if (text == "CW")
        return Mode::Cw;
    if (text == "FM")
        return Mode::Fm;
    return std::nullopt;
}

constexpr std::optional<Mode> mode_from_code(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return Mode::Lsb;
    case 0x01:
        return Mode::Usb;
    case 0x02:
        return Mode::Am;
    case 0x03:
        return Mode::Cw;
    case 0x05:
        return Mode::Fm;
    default:
        return std::nullopt;
    }
}

constexpr std::uint8_t mode_code(Mode mode) {
    return static_cast<std::uint8_t>(mode);
}

constexpr Mode all_modes[] = {Mode::Lsb, Mode::Usb, Mode::Am, Mode::Cw, Mode::Fm};

} // namespace talvane
