// The supported transceivers: one row per model with everything the link, the tuning, the
// scope and the windows need to know of it. A new model is a new enumerator and its row.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "comm/civ_model.hpp"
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
    // The bytes the link writes differently to this model: its USB level menu items (none
    // where no public reference gives the item for certain).
    CivModelCommands commands;
};

// The USB level items. RX is the USB audio (AF) output level, TX the USB MOD level, each the
// menu item of command 1A 05 in the radio's own numbering, as read in Hamlib's per-radio
// tables (RIG_LEVEL_USB_AF) and wfview's rig files ("USB Mod Level"):
// - IC-7300: 00 60 and 00 65;
// - IC-705: 01 10 (Hamlib rigs/icom/ic7300.c, ic705_extcmds) and 01 16 (wfview
//   rigs/IC-705.rig);
// - IC-9700: 01 06 (Hamlib rigs/icom/ic7300.c, ic9700_extcmds) and 01 13 (wfview
//   rigs/IC-9700.rig);
// - IC-7100: no USB AF item in either (the level is set on the radio) and 00 89 (wfview
//   rigs/IC-7100.rig);
// - IC-7610: 00 82 (Hamlib rigs/icom/ic7610.c, ic7610_extcmds) and 00 89 (wfview
//   rigs/IC-7610.rig).
inline constexpr CivModelCommands kIc705Commands{MenuItem{0x01, 0x10}, MenuItem{0x01, 0x16}};
inline constexpr CivModelCommands kIc9700Commands{MenuItem{0x01, 0x06}, MenuItem{0x01, 0x13}};
inline constexpr CivModelCommands kIc7100Commands{std::nullopt, MenuItem{0x00, 0x89}};
inline constexpr CivModelCommands kIc7610Commands{MenuItem{0x00, 0x82}, MenuItem{0x00, 0x89}};

// In the order of the model chooser.
inline constexpr auto kRadioModels = std::to_array<RadioModelInfo>({
    {RadioModel::Ic7300, "Icom IC-7300", "IC-7300", 0x94, 115200, 74'800'000, false, 475, 160.0f,
     kDefaultModelCommands},
    {RadioModel::Ic705, "Icom IC-705", "IC-705", 0xA4, 115200, 1'300'000'000, true, 475, 160.0f,
     kIc705Commands},
    {RadioModel::Ic9700, "Icom IC-9700", "IC-9700", 0xA2, 115200, 1'300'000'000, true, 475, 160.0f,
     kIc9700Commands},
    {RadioModel::Ic7100, "Icom IC-7100", "IC-7100", 0x88, 19200, 1'300'000'000, true, 475, 160.0f,
     kIc7100Commands},
    {RadioModel::Ic7610, "Icom IC-7610", "IC-7610", 0x98, 115200, 74'800'000, false, 689, 160.0f,
     kIc7610Commands},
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
static_assert(radio_model_info(kDefaultRadioModel).commands == kDefaultModelCommands);

} // namespace talvane
