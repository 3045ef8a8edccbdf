/*
 * Plays decoded calls through SDL and decodes MP3 files with mpg123. open_stream opens one output
 * device with a fixed 48 kHz stereo float spec and wraps it, together with its AudioSession, in an
 * SdlStream. create_player hands out SdlPlayers that share that device id and the obtained spec.
 * append converts a whole DecodedSound of 16-bit samples to the device format in one pass, scales
 * it by the volume and queues it. decode_mp3 reads a whole AudioFile into memory as interleaved
 * 16-bit samples.
 */
#include "platform/audio_playback.hpp"

#include <SDL.h>
#include <mpg123.h>
#include <string>
#include <unistd.h>

#include "platform/text_file.hpp"

namespace talvane {

namespace {

// The format every stream is opened in; SDL converts it to what the card really takes.
constexpr int kStreamRate = 48000;
constexpr int kStreamChannels = 2;
constexpr SDL_AudioFormat kStreamFormat = AUDIO_F32SYS;
constexpr Uint16 kStreamBufferFrames = 1024;

class SdlPlayer final : public AudioPlayer {
public:
    // The player only borrows the device id and never closes it; the owning SdlStream closes it.
    SdlPlayer(SDL_AudioDeviceID device, const SDL_AudioSpec& spec) : device_(device), spec_(spec) {}

    void set_volume(float volume) override { volume_ = volume; }

    void append(const DecodedSound& sound) override {
        // Invalid or empty sounds are dropped silently; the channel limit matches the Uint8 that
        // SDL's converter takes.
        if (sound.samples.empty() || sound.rate <= 0 || sound.channels <= 0 ||
            sound.channels > SDL_MAX_UINT8) {
            return;
        }
        SDL_AudioStream* convert =
            SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(sound.channels), sound.rate,
                               spec_.format, spec_.channels, spec_.freq);
        if (!convert) {
            return;
        }
        // Counts bytes, two per sample: one second of 44.1 kHz stereo is 88200 samples, or 176400
        // bytes.
        const int in_bytes = static_cast<int>(sound.samples.size() * sizeof(std::int16_t));
        // Flushing releases the converter's held-back tail, so Available then counts every output
        // byte.
        if (SDL_AudioStreamPut(convert, sound.samples.data(), in_bytes) == 0 &&
            SDL_AudioStreamFlush(convert) == 0) {
            // Sized in floats because open_stream allows no format changes, so spec_.format stays
            // 32-bit float.
            std::vector<float> out(static_cast<std::size_t>(SDL_AudioStreamAvailable(convert)) /
                                   sizeof(float));
            const int got = SDL_AudioStreamGet(convert, out.data(),
                                               static_cast<int>(out.size() * sizeof(float)));
            if (got > 0) {
                out.resize(static_cast<std::size_t>(got) / sizeof(float));
                // The volume is multiplied in without clamping, so a volume above 1 can push
                // samples past full scale.
                if (volume_ != 1.0f) {
                    for (float& s : out) {
                        s *= volume_;
                    }
                }
                // SDL_QueueAudio queues behind any audio still waiting; unpausing starts a device
                // that was opened paused, and is harmless after that.
                SDL_QueueAudio(device_, out.data(), static_cast<Uint32>(got));
                SDL_PauseAudioDevice(device_, 0);
            }
        }
        // Reached on every path after the converter was created, success or failure.
        SDL_FreeAudioStream(convert);
    }

private:
    SDL_AudioDeviceID device_;
    SDL_AudioSpec spec_;
    float volume_ = 1.0f;
};

class SdlStream final : public AudioStream {
public:
    SdlStream(std::unique_ptr<AudioSession> session, SDL_AudioDeviceID device,
              const SDL_AudioSpec& spec)
        : session_(std::move(session)), device_(device), spec_(spec) {}
    // Joins SDL's audio thread; the session, and with it the driver, ends after.
    ~SdlStream() override { SDL_CloseAudioDevice(device_); }
    SdlStream(const SdlStream&) = delete;
    SdlStream& operator=(const SdlStream&) = delete;

    std::unique_ptr<AudioPlayer> create_player() override {
        return std::make_unique<SdlPlayer>(device_, spec_);
    }

private:
    std::unique_ptr<AudioSession> session_;
    SDL_AudioDeviceID device_;
    SDL_AudioSpec spec_;
};

using DecoderHandle = std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)>;

// mpg123 answers "done" without an error code when it finds no frame at all.
std::string decoder_error(mpg123_handle* handle, int code) {
    // MPG123_ERR has its detail on the handle; other codes have a fixed text of their own.
    if (code == MPG123_ERR) {
        return mpg123_strerror(handle);
    }
    if (code == MPG123_DONE || code == MPG123_NEED_MORE) {
        return "aucune trame MPEG audio dans le fichier";
    }
    return mpg123_plain_strerror(code);
}

} // namespace

// Splits off whole seconds so the fraction keeps its precision as float: 2.5 s gives 2 + 500000000
// / 1e9 = 2.5.
float duration_seconds(Duration d) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(d - whole);
    return static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f;
}

// Closes the descriptor it holds before taking the other's; the guard stops a self-move from
// closing its own descriptor.
AudioFile& AudioFile::operator=(AudioFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

AudioFile::~AudioFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The caller now owns the descriptor; -1 keeps the destructor from closing it.
int AudioFile::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Result<AudioFile> open_audio_file(const std::string& path) {
    // A pipe named as a call would block the window that plays it.
    Result<int> fd = open_regular_file(path);
    if (!fd) {
        return make_error(fd.error());
    }
    return AudioFile(fd.value());
}

Result<DecodedSound> decode_mp3(AudioFile file) {
    // Required before mpg123 1.27, harmless after; a static makes it once and thread-safe.
    static const int initialised = mpg123_init();
    if (initialised != MPG123_OK) {
        return make_error(mpg123_plain_strerror(initialised));
    }
    int code = MPG123_OK;
    // The deleter frees the handle on every early return below.
    DecoderHandle decoder(mpg123_new(nullptr, &code), &mpg123_delete);
    if (!decoder) {
        return make_error(mpg123_plain_strerror(code));
    }
    mpg123_handle* h = decoder.get();
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Any rate and channel count, always as signed 16-bit samples.
    mpg123_format_none(h);
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    // Registers every rate the library supports, so no file is refused over its rate.
    mpg123_rates(&rates, &rate_count);
    for (std::size_t i = 0; i < rate_count; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    // The decoder reads the descriptor, but `file` keeps ownership and closes it when decode_mp3
    // returns.
    if (mpg123_open_fd(h, file.fd()) != MPG123_OK) {
        return make_error(mpg123_strerror(h));
    }

    DecodedSound sound;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Reads until the first frame; failing here means no frame was found.
    code = mpg123_getformat(h, &rate, &channels, &encoding);
    if (code != MPG123_OK) {
        return make_error(decoder_error(h, code));
    }
    sound.rate = static_cast<int>(rate);
    sound.channels = channels;

    // 32768 samples, 64 KiB per read.
    std::vector<std::int16_t> buffer(32 * 1024);
    while (true) {
        std::size_t done = 0;
        code = mpg123_read(h, reinterpret_cast<unsigned char*>(buffer.data()),
                           buffer.size() * sizeof(std::int16_t), &done);
        // Appended before the code is checked, so the last partial read before DONE or an error is
        // kept.
        sound.samples.insert(sound.samples.end(), buffer.begin(),
                             buffer.begin() +
                                 static_cast<std::ptrdiff_t>(done / sizeof(std::int16_t)));
        if (code == MPG123_OK) {
            continue;
        }
        // A later change of rate or channels would play garbled: keep what came before it,
        // as for a damaged end of file.
        if (code != MPG123_DONE && sound.samples.empty()) {
            // An error only counts when nothing was decoded before it.
            return make_error(decoder_error(h, code));
        }
        break;
    }
    if (sound.samples.empty()) {
        return make_error(decoder_error(h, MPG123_DONE));
    }
    // After a full decode the decoder knows the exact length (gapless trimming included).
    if (const off_t length = mpg123_length(h); length >= 0) {
        // mpg123_length counts samples per channel: 441000 at 44100 Hz gives 10 s.
        sound.total_duration = std::chrono::duration_cast<Duration>(
            std::chrono::nanoseconds(static_cast<std::int64_t>(length) * 1'000'000'000 / rate));
    }
    return sound;
}

Result<std::unique_ptr<AudioStream>>
SdlAudioPlayback::open_stream(const std::optional<AudioOutputDevice>& device) const {
    // Handed to the stream, so SDL's audio stays up exactly as long as the device is open.
    auto session = std::make_unique<AudioSession>();
    if (!session->ok()) {
        return make_error(SDL_GetError());
    }
    SDL_AudioSpec wanted{};
    wanted.freq = kStreamRate;
    wanted.format = kStreamFormat;
    wanted.channels = kStreamChannels;
    wanted.samples = kStreamBufferFrames;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to the card's own format behind the stream.
    const auto open = [&](const char* name) {
        return SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    };
    SDL_AudioDeviceID id = 0;
    // A named device is opened only when it is not the default and has a name; any other case
    // takes the default path.
    if (device && !device->is_default && device->name) {
        id = open(device->name->c_str());
    } else {
        id = open(nullptr);
        // A default that does not open: the first card that does, as the status line says.
        const std::string error = SDL_GetError();
        // Stops at the first device that opens.
        for (int i = 0, count = SDL_GetNumAudioDevices(0); id == 0 && i < count; ++i) {
            if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
                const std::string copy = name;
                id = open(copy.c_str());
            }
        }
        if (id == 0) {
            SDL_SetError("%s", error.c_str());
        }
    }
    if (id == 0) {
        return make_error(SDL_GetError());
    }
    return std::unique_ptr<AudioStream>(
        std::make_unique<SdlStream>(std::move(session), id, obtained));
}

const AudioPlayback& sdl_audio_playback() {
    // Built on the first call and shared by every caller; it holds no state.
    static const SdlAudioPlayback playback;
    return playback;
}

} // namespace talvane
