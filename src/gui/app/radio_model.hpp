// The supported transceivers and what the link and the tuning need to know of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace talvane {

// Underlying values are fixed. all_radio_models lists every model in the order the settings lookup
// tries them.
enum class RadioModel : std::uint8_t { Ic7300 = 0, Ic705 = 1, Ic9700 = 2, Ic7100 = 3, Ic7610 = 4 };

constexpr RadioModel all_radio_models[] = {RadioModel::Ic7300, RadioModel::Ic705,
                                           RadioModel::Ic9700, RadioModel::Ic7100,
                                           RadioModel::Ic7610};

struct RadioModelInfo {
    std::string_view display_text;  // "Icom IC-7300"
    std::string_view settings_text; // "IC-7300"
    std::uint8_t civ_address;
    std::uint32_t default_baud_rate;
    std::uint64_t highest_frequency;
    bool has_vhf_bands;
};

// Fields are, in order: display and stored names, CI-V address, default baud rate, highest
// frequency in Hz, and whether VHF bands apply. A value outside the switch falls back to the
// IC-7300 row.
constexpr RadioModelInfo radio_model_info(RadioModel model) {
    switch (model) {
    case RadioModel::Ic7300:
        return {"Icom IC-7300", "IC-7300", 0x94, 115200, 74'800'000, false};
    case RadioModel::Ic705:
        return {"Icom IC-705", "IC-705", 0xA4, 115200, 1'300'000'000, true};
    case RadioModel::Ic9700:
        return {"Icom IC-9700", "IC-9700", 0xA2, 115200, 1'300'000'000, true};
    case RadioModel::Ic7100:
        return {"Icom IC-7100", "IC-7100", 0x88, 19200, 1'300'000'000, true};
    case RadioModel::Ic7610:
        return {"Icom IC-7610", "IC-7610", 0x98, 115200, 74'800'000, false};
    }
    return {"Icom IC-7300", "IC-7300", 0x94, 115200, 74'800'000, false};
}

// The comparison is exact and case-sensitive: "IC-705" matches, while "ic-705" or an unknown text
// gives nullopt.
constexpr std::optional<RadioModel> radio_model_from_settings_text(std::string_view text) {
    for (RadioModel m : all_radio_models) {
        if (radio_model_info(m).settings_text == text) {
            return m;
        }
    }
    return std::nullopt;
}

} // namespace talvane
