/*
 * Holds the call launcher's phase-length limits, its sound-card labels and its routing status
 * line. transmit_seconds and listen_seconds both pass through held_within. A card is named by a
 * "N. name" label, which list_sound_card_labels builds and find_sound_card matches back by listing
 * the outputs again and rebuilding each label. A stored label therefore finds its device only
 * while that device keeps the same number and name. refresh_audio_status describes the chosen
 * card, or else the system default output.
 */
#include "station/keyer/keyer_state.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <string_view>

namespace talvane {

namespace {

// Only the ASCII letters A to Z are lowered; every other byte, including those of accented UTF-8
// letters, is kept, so the words below match only in ASCII.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

// Any substring counts, so a name such as "USB Audio CODEC" is picked because its lowered form
// holds "codec".
bool looks_like_radio_codec(std::string_view name) {
    const std::string lower = lower_ascii(name);
    for (std::string_view word : {"codec", "icom", "7300"}) {
        if (lower.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Device numbers count from 1 in enumeration order, also over devices without a name.
std::string device_label(std::size_t number, const std::string& name) {
    return fmt::format("{}. {}", number, name);
}

// A NaN fails the >= test, so it takes the shortest length. For example, 0.5 gives 1.0, and 90
// with a longest of 60 gives 60.
float held_within(float seconds, float longest) {
    if (!(seconds >= kShortestPhaseSeconds)) { // NaN too
        return kShortestPhaseSeconds;
    }
    return std::min(seconds, longest);
}

} // namespace

float transmit_seconds(const KeyerSlot& slot) {
    return held_within(slot.duration, kLongestTransmitSeconds);
}

float listen_seconds(const KeyerSlot& slot) {
    return held_within(slot.interval, kLongestListenSeconds);
}

KeyerState new_keyer_state(const AudioDevices& devices) {
    KeyerState keyer;
    // Labels are numbered from 1 by index, so slot 0 shows "#1".
    for (std::size_t i = 0; i < kKeyerSlotCount; ++i) {
        keyer.slots[i].label = fmt::format("Slot Mémoire #{}", i + 1);
    }
    refresh_audio_status(keyer, devices);
    return keyer;
}

// The chosen card is described first, whether picked automatically or named by a manual label. If
// it cannot be found or has no name, the system default output is shown instead, so the line can
// name a card other than the one that was chosen.
void refresh_audio_status(KeyerState& keyer, const AudioDevices& devices) {
    if (keyer.keyer_chosen_device == kAutomaticSoundCard) {
        if (auto device = auto_pick_sound_card(devices); device && device->name) {
            keyer.audio_status = fmt::format("Auto (Icom) : {}", *device->name);
            return;
        }
    } else if (auto device = find_sound_card(keyer.keyer_chosen_device, devices);
               device && device->name) {
        keyer.audio_status = fmt::format("Manuel : {}", *device->name);
        return;
    }
    if (auto device = devices.default_output(); device && device->name) {
        keyer.audio_status = fmt::format("Système (Défaut) : {}", *device->name);
    } else {
        keyer.audio_status = "Aucune carte son détectée !";
    }
}

std::optional<AudioOutputDevice> auto_pick_sound_card(const AudioDevices& devices) {
    auto listed = devices.list_outputs();
    if (!listed) {
        return std::nullopt;
    }
    for (const AudioOutputDevice& device : listed.value()) {
        if (device.name && looks_like_radio_codec(*device.name)) {
            return device;
        }
    }
    return std::nullopt;
}

// Numbers count every listed device, named or not, so an unnamed first device still makes the
// first named one "2. name". If the device list changes order, an old label may match nothing.
std::optional<AudioOutputDevice> find_sound_card(const std::string& label,
                                                 const AudioDevices& devices) {
    if (label == kAutomaticSoundCard) {
        return auto_pick_sound_card(devices);
    }
    auto listed = devices.list_outputs();
    if (!listed) {
        return std::nullopt;
    }
    const auto& all = listed.value();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name && device_label(i + 1, *all[i].name) == label) {
            return all[i];
        }
    }
    return std::nullopt;
}

std::vector<std::string> list_sound_card_labels(const AudioDevices& devices) {
    // The automatic choice is always first, even when listing the outputs fails.
    std::vector<std::string> labels{kAutomaticSoundCard};
    auto listed = devices.list_outputs();
    if (!listed) {
        return labels;
    }
    const auto& all = listed.value();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].name) {
            labels.push_back(device_label(i + 1, *all[i].name));
        }
    }
    return labels;
}

} // namespace talvane
