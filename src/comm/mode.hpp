// The operating mode, valued as its CI-V mode code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvane {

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
