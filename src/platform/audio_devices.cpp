#include "platform/audio_devices.hpp"

#include <SDL.h>

namespace talvane {

FixedAudioDevices::FixedAudioDevices(std::vector<std::optional<std::string>> names,
                                     std::optional<std::string> default_name, bool fail)
    : names_(std::move(names)), default_name_(std::move(default_name)), fail_(fail) {}

Result<std::vector<AudioOutputDevice>> FixedAudioDevices::list_outputs() const {
    if (fail_) {
        return make_error("énumération des périphériques audio impossible");
    }
    std::vector<AudioOutputDevice> devices;
    devices.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        devices.push_back({i, names_[i], false});
    }
    return devices;
}

std::optional<AudioOutputDevice> FixedAudioDevices::default_output() const {
    if (!default_name_) {
        return std::nullopt;
    }
    return AudioOutputDevice{0, default_name_, true};
}

namespace {

// The GUI may already have started SDL; the audio part is brought up the first time it is needed.
bool audio_ready() {
    return SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

} // namespace

Result<std::vector<AudioOutputDevice>> SdlAudioDevices::list_outputs() const {
    if (!audio_ready()) {
        return make_error(SDL_GetError());
    }
    const int count = SDL_GetNumAudioDevices(0);
    if (count < 0) {
        return make_error(SDL_GetError());
    }
    std::vector<AudioOutputDevice> devices;
    devices.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        AudioOutputDevice device;
        device.index = static_cast<std::size_t>(i);
        // The name is only valid until the next enumeration: copy it now.
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
            device.name = name;
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

std::optional<AudioOutputDevice> SdlAudioDevices::default_output() const {
    if (!audio_ready()) {
        return std::nullopt;
    }
    // Opening no device by name plays on the system's default, so there always is one; several
    // drivers cannot say which device that is, and then it has no name.
    AudioOutputDevice device;
    device.is_default = true;
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
        device.name = name;
    }
    SDL_free(name);
    return device;
}

} // namespace talvane
