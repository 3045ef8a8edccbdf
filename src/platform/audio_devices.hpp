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

// SDL2's audio output devices (the audio subsystem is initialised on first use).
class SdlAudioDevices final : public AudioDevices {
public:
    Result<std::vector<AudioOutputDevice>> list_outputs() const override;
    std::optional<AudioOutputDevice> default_output() const override;
};

} // namespace talvane
