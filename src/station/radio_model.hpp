// The supported transceivers: one row per model with everything the link, the tuning, the
// scope and the windows need to know of it. A new model is a new enumerator and its row.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "comm/civ_types.hpp"

namespace talvane {

enum class RadioModel : std::uint8_t { Ic7300 = 0, Ic705 = 1, Ic9700 = 2, Ic7100 = 3, Ic7610 = 4 };

struct RadioModelInfo {
    RadioModel model;
    std::string_view display_text;  // "Icom IC-7300"
    std::string_view settings_text; // "IC-7300"
    std::uint8_t civ_address;
    std::uint32_t default_baud_rate;
    // Tuned from kLowestFrequencyHz, the program's floor for every model, up to this.
    std::uint64_t highest_frequency;
    bool has_vhf_bands;
    std::uint64_t sweep_points;   // points in one scope sweep
    float scope_level_full_scale; // the scope level that reaches the top of the plot
};

// In the order of the model chooser.
inline constexpr auto kRadioModels = std::to_array<RadioModelInfo>({
    {RadioModel::Ic7300, "Icom IC-7300", "IC-7300", 0x94, 115200, 74'800'000, false, 475, 160.0f},
    {RadioModel::Ic705, "Icom IC-705", "IC-705", 0xA4, 115200, 1'300'000'000, true, 475, 160.0f},
    {RadioModel::Ic9700, "Icom IC-9700", "IC-9700", 0xA2, 115200, 1'300'000'000, true, 475, 160.0f},
    {RadioModel::Ic7100, "Icom IC-7100", "IC-7100", 0x88, 19200, 1'300'000'000, true, 475, 160.0f},
    {RadioModel::Ic7610, "Icom IC-7610", "IC-7610", 0x98, 115200, 74'800'000, false, 689, 160.0f},
});

// Row i is the model valued i.
static_assert([] {
    for (std::size_t i = 0; i < kRadioModels.size(); ++i) {
        if (static_cast<std::size_t>(kRadioModels[i].model) != i) {
            return false;
        }
    }
    return true;
}());

// What a missing or unreadable setting selects.
inline constexpr RadioModel kDefaultRadioModel = RadioModel::Ic7300;

constexpr std::array<RadioModel, kRadioModels.size()> radio_models_in_order() {
    std::array<RadioModel, kRadioModels.size()> models{};
    for (std::size_t i = 0; i < kRadioModels.size(); ++i) {
        models[i] = kRadioModels[i].model;
    }
    return models;
}
inline constexpr std::array<RadioModel, kRadioModels.size()> all_radio_models =
    radio_models_in_order();

// A value no enumerator names (a damaged byte) reads as the default model.
constexpr const RadioModelInfo& radio_model_info(RadioModel model) {
    const auto index = static_cast<std::size_t>(model);
    return index < kRadioModels.size() ? kRadioModels[index]
                                       : kRadioModels[static_cast<std::size_t>(kDefaultRadioModel)];
}

constexpr std::optional<RadioModel> radio_model_from_settings_text(std::string_view text) {
    for (const RadioModelInfo& row : kRadioModels) {
        if (row.settings_text == text) {
            return row.model;
        }
    }
    return std::nullopt;
}

// The longest sweep of any model: what a stored waterfall width may reach.
inline constexpr std::uint64_t kLongestSweepPoints =
    std::ranges::max(kRadioModels, {}, &RadioModelInfo::sweep_points).sweep_points;

// The scope draws and colours every model's levels on one scale; a model with another one
// would need the scope to follow the connected model.
inline constexpr float kScopeLevelFullScale = kRadioModels.front().scope_level_full_scale;
static_assert(std::ranges::all_of(kRadioModels, [](const RadioModelInfo& row) {
    return row.scope_level_full_scale == kScopeLevelFullScale;
}));

// A link or bridge set up without a model's figures talks to the default model.
static_assert(radio_model_info(kDefaultRadioModel).civ_address == kDefaultRadioAddress);
static_assert(radio_model_info(kDefaultRadioModel).highest_frequency == kDefaultTuningCeilingHz);

} // namespace talvane
