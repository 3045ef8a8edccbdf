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

AudioSession::AudioSession() : ok_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}

AudioSession::~AudioSession() {
    if (ok_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

namespace {

// Whether SDL can open that output (by name; null for the default), closing it at once.
bool can_open(const char* name) {
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(name, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (id == 0) {
        return false;
    }
    SDL_CloseAudioDevice(id);
    return true;
}

// With a session running.
std::vector<AudioOutputDevice> listed_outputs(int count) {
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

} // namespace

Result<std::vector<AudioOutputDevice>> SdlAudioDevices::list_outputs() const {
    const AudioSession session;
    if (!session.ok()) {
        return make_error(SDL_GetError());
    }
    const int count = SDL_GetNumAudioDevices(0);
    if (count < 0) {
        return make_error(SDL_GetError());
    }
    return listed_outputs(count);
}

std::optional<AudioOutputDevice> SdlAudioDevices::default_output() const {
    const AudioSession session;
    if (!session.ok()) {
        return std::nullopt;
    }
    AudioOutputDevice device;
    device.is_default = true;
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name) {
        device.name = name;
        SDL_free(name);
        return device;
    }
    SDL_free(name);
    // Several drivers cannot say which device the default is; it is there when it opens. A
    // driver that lists no output at all has none to open (and ALSA would say so at length).
    const int count = SDL_GetNumAudioDevices(0);
    if (count <= 0) {
        return std::nullopt;
    }
    if (can_open(nullptr)) {
        if (const char* driver = SDL_GetCurrentAudioDriver()) {
            device.name = driver;
        }
        return device;
    }
    for (const AudioOutputDevice& listed : listed_outputs(count)) {
        if (listed.name && can_open(listed.name->c_str())) {
            return listed;
        }
    }
    return std::nullopt;
}

void SdlAudioDevices::keep_open(bool open) const {
    if (!open) {
        held_.reset();
    } else if (!held_) {
        held_.emplace();
    }
}

} // namespace talvane
