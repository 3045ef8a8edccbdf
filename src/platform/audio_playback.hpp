// Playing a recorded call: an output stream on one sound card, a player with a volume on it,
// and MP3 files decoded whole into memory (a call lasts seconds, so there is no streaming).
//
// The steps are separate so that a caller can tell its failures apart, in this order:
//
//     auto stream = playback.open_stream(device);   // SDL's text when the card cannot open
//     auto player = stream.value()->create_player();
//     auto file = open_audio_file(path);              // the system's text (errno)
//     auto sound = decode_mp3(std::move(file.value()));  // the decoder's text
//     player->append(sound.value());                 // plays at once, on SDL's own thread
//
// Dropping the player and then the stream stops the sound and closes the device.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_devices.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"

namespace talvane {

// A whole decoded recording: interleaved signed 16-bit samples at the file's own rate.
struct DecodedSound {
    std::vector<std::int16_t> samples;
    int rate = 0;
    int channels = 0;
    // The length the decoder reports for the whole file, when it knows it.
    std::optional<Duration> total_duration;
};

// The total duration as float seconds: whole seconds plus the nanoseconds over 1e9.
float duration_seconds(Duration d);

// A file opened for reading and not yet decoded; owns its descriptor.
class AudioFile {
public:
    AudioFile() = default;
    explicit AudioFile(int fd) : fd_(fd) {}
    AudioFile(AudioFile&& other) noexcept : fd_(other.release()) {}
    AudioFile& operator=(AudioFile&& other) noexcept;
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    ~AudioFile();

    int fd() const { return fd_; }
    int release();

private:
    int fd_ = -1;
};

// Opens a regular file for reading; an error carries the system's text or the refusal of
// anything else (a pipe, a device).
Result<AudioFile> open_audio_file(const std::string& path);

// Decodes the whole file as MP3 (any MPEG audio layer); an error carries the decoder's text.
// A file in which the decoder finds no audio frame at all is an error.
Result<DecodedSound> decode_mp3(AudioFile file);

// What plays on a stream: appended sounds play one after the other, scaled by the volume.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    virtual void set_volume(float volume) = 0;
    // Queues the sound behind whatever is still playing and starts playback at once.
    virtual void append(const DecodedSound& sound) = 0;
};

// An open output stream on one device. Its players must be dropped before it.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual std::unique_ptr<AudioPlayer> create_player() = 0;
};

// The sound output of a call while it plays: the stream and its player. Dropping it stops
// the sound at once and closes the stream.
struct AudioOutput {
    AudioOutput(std::unique_ptr<AudioStream> s, std::unique_ptr<AudioPlayer> p)
        : stream(std::move(s)), player(std::move(p)) {}
    ~AudioOutput() { player.reset(); } // the player goes before the stream it plays on

    std::unique_ptr<AudioStream> stream;
    std::unique_ptr<AudioPlayer> player;
};

// The system's sound output, as the call launcher needs it.
class AudioPlayback {
public:
    virtual ~AudioPlayback() = default;
    // A stream on `device` (by its name), or on the system's default output when `device` is
    // none or is the default. An error carries the audio library's text.
    virtual Result<std::unique_ptr<AudioStream>>
    open_stream(const std::optional<AudioOutputDevice>& device) const = 0;
};

// SDL2's audio output (the audio subsystem runs while a stream is open). Streams play 48 kHz
// stereo float; decoded sounds are converted to that when appended. Without a device, or with
// the default one, a stream opens on the system's default output or, when that does not
// open, on the first card that does.
class SdlAudioPlayback final : public AudioPlayback {
public:
    Result<std::unique_ptr<AudioStream>>
    open_stream(const std::optional<AudioOutputDevice>& device) const override;
};

// The process's SDL playback, for AppServices.
const AudioPlayback& sdl_audio_playback();

} // namespace talvane
