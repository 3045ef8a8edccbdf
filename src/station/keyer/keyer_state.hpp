// The call launcher's data: twenty call memories, the beacon loop's phase and the chosen
// output sound card.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_devices.hpp"
#include "platform/audio_playback.hpp"
#include "platform/clock.hpp"

namespace talvane {

inline constexpr const char* kAutomaticSoundCard = "Sélection automatique";
inline constexpr std::size_t kKeyerSlotCount = 20;

struct KeyerSlot {
    std::string label;
    std::string mp3path;
    float duration = 5.0f;  // seconds of transmission
    float interval = 10.0f; // seconds of listening
    bool datamode = true;

    friend bool operator==(const KeyerSlot&, const KeyerSlot&) = default;
};

// The phase lengths the beacon loop runs, in seconds: the editor's ranges.
inline constexpr float kShortestPhaseSeconds = 1.0f;
inline constexpr float kLongestTransmitSeconds = 60.0f;
inline constexpr float kLongestListenSeconds = 120.0f;

// A slot's transmit duration and listening interval as the loop takes them, whatever was
// stored, imported or measured: held to 1..60 s and 1..120 s, a NaN counting as 1 s. A zero or
// negative length would key and unkey the radio every frame.
float transmit_seconds(const KeyerSlot& slot);
float listen_seconds(const KeyerSlot& slot);

enum class BeaconPhase : std::uint8_t { Starting = 0, Transmitting = 1, Listening = 2 };

struct KeyerState {
    BeaconPhase phase = BeaconPhase::Starting;
    Instant phase_started{};
    Duration phase_length{};
    std::unique_ptr<AudioOutput> audio_output; // while a call plays; dropping it stops it
    std::array<KeyerSlot, kKeyerSlotCount> slots;
    std::string audio_status = "Recherche...";
    std::string keyer_chosen_device = kAutomaticSoundCard;
    std::optional<std::string> error_text;
    std::size_t selected_slot = 0;
    bool window_open = false;
    bool running = false;
};

// Twenty slots labelled "Slot Mémoire #1" .. "#20", then the routing status line.
KeyerState new_keyer_state(const AudioDevices& devices);

void refresh_audio_status(KeyerState& keyer, const AudioDevices& devices);

// The first device whose lower-cased name holds "codec", "icom" or "7300".
std::optional<AudioOutputDevice> auto_pick_sound_card(const AudioDevices& devices);

// The device a label names: the automatic choice, or "N. name" by enumeration number.
std::optional<AudioOutputDevice> find_sound_card(const std::string& label,
                                                 const AudioDevices& devices);

// "Sélection automatique" followed by one "N. name" label per nameable device.
std::vector<std::string> list_sound_card_labels(const AudioDevices& devices);

} // namespace talvane
