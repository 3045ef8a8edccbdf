// The system's audio output devices, as the call launcher chooses among them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace talvane {

struct AudioOutputDevice {
    std::size_t index = 0;           // position in the enumeration, from 0
    std::optional<std::string> name; // none when the name cannot be read
    bool is_default = false;         // the system's default output (no enumeration index)

    friend bool operator==(const AudioOutputDevice&, const AudioOutputDevice&) = default;
};

class AudioDevices {
public:
    virtual ~AudioDevices() = default;
    // Output devices in a stable enumeration order, or an error text.
    virtual Result<std::vector<AudioOutputDevice>> list_outputs() const = 0;
    // The system's default output device, when there is one.
    virtual std::optional<AudioOutputDevice> default_output() const = 0;
    // A hint that the devices will be asked for again soon (every frame), so whatever the
    // system needs for an answer may stay ready; false lets it go.
    virtual void keep_open(bool /*open*/) const {}
};

// A fixed list, for tests and for machines without audio.
class FixedAudioDevices final : public AudioDevices {
public:
    FixedAudioDevices() = default;
    FixedAudioDevices(std::vector<std::optional<std::string>> names,
                      std::optional<std::string> default_name, bool fail = false);
    Result<std::vector<AudioOutputDevice>> list_outputs() const override;
    std::optional<AudioOutputDevice> default_output() const override;

private:
    std::vector<std::optional<std::string>> names_;
    std::optional<std::string> default_name_;
    bool fail_ = false;
};

// SDL's audio subsystem, running for as long as a session lives (SDL counts the sessions):
// its driver, and with it the ALSA driver's hot-plug thread, runs only while the program lists
// the cards or plays a call.
class AudioSession {
public:
    AudioSession();
    ~AudioSession();
    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // False when the audio driver cannot start; SDL_GetError() then says why.
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// SDL2's audio output devices. Each call starts the audio subsystem for itself and stops it
// again, unless keep_open() holds it (the call launcher lists the cards every frame it is
// shown).
class SdlAudioDevices final : public AudioDevices {
public:
    Result<std::vector<AudioOutputDevice>> list_outputs() const override;
    // The system's default output when it can be opened: named as SDL names it, or after the
    // audio driver when SDL cannot say which device it is. When the default cannot be
    // opened, the first listed device that can; none when no output device opens at all.
    std::optional<AudioOutputDevice> default_output() const override;

    // While true, the subsystem stays up between calls.
    void keep_open(bool open) const override;

private:
    mutable std::optional<AudioSession> held_;
};

} // namespace talvane
