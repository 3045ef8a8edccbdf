// MP3 decoding with libmpg123 and playback on SDL's hardware-free drivers: "dummy" plays
// nowhere, "disk" writes what the card would play into a file, so the test can hear it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "fixtures/mp3_fixture.hpp"
#include "platform/audio_playback.hpp"
#include "support/param_name.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::make_tone_mp3;
using test::PrintTo;
using test::TempWorkDir;
using test::write_file;

Result<DecodedSound> decode_path(const std::string& path) {
    auto file = open_audio_file(path);
    if (!file) {
        return make_error("open: " + file.error());
    }
    return decode_mp3(std::move(file).value());
}

// --- decoding -------------------------------------------------------------------------------

class DecodeTone : public ::testing::TestWithParam<double> {};

TEST_P(DecodeTone, GivesTheWholeToneAndItsLength) {
    TempWorkDir dir;
    const double seconds = GetParam();
    ASSERT_TRUE(make_tone_mp3("tone.mp3", seconds));
    const auto sound = decode_path("tone.mp3");
    ASSERT_TRUE(sound.ok()) << sound.error();
    const DecodedSound& s = sound.value();
    EXPECT_EQ(s.rate, test::kToneRate);
    EXPECT_EQ(s.channels, 1);
    ASSERT_TRUE(s.total_duration.has_value());
    EXPECT_NEAR(duration_seconds(*s.total_duration), seconds, 0.002);
    EXPECT_NEAR(static_cast<double>(s.samples.size()) / s.rate, seconds, 0.002);
    // The tone itself, not silence: its peaks come back close to the encoded amplitude.
    const auto peak =
        std::abs(*std::max_element(s.samples.begin(), s.samples.end(),
                                   [](auto a, auto b) { return std::abs(a) < std::abs(b); }));
    EXPECT_NEAR(peak, test::kToneAmplitude, test::kToneAmplitude * 0.1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, DecodeTone, ::testing::Values(0.5, 3.0, 75.0),
                         test::NameBy([](double s) { return fmt::format("{}s", s); }));

struct BadFile {
    const char* name;
    const char* content;    // nullptr: no file at all; "<dir>": a folder; "<fifo>": a named pipe
    std::string open_error; // empty when the file opens and decoding fails
};

class DecodeBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(DecodeBadFile, FailsWithATextAtTheRightStep) {
    TempWorkDir dir;
    const BadFile& c = GetParam();
    if (c.content && std::string(c.content) == "<dir>") {
        fs::create_directory("bad.mp3");
    } else if (c.content && std::string(c.content) == "<fifo>") {
        ASSERT_EQ(::mkfifo("bad.mp3", 0666), 0);
    } else if (c.content) {
        write_file("bad.mp3", c.content);
    }
    auto file = open_audio_file("bad.mp3");
    ASSERT_EQ(file.ok(), c.open_error.empty());
    if (!file) {
        EXPECT_EQ(file.error(), c.open_error);
        return;
    }
    const auto sound = decode_mp3(std::move(file).value());
    ASSERT_FALSE(sound.ok());
    EXPECT_FALSE(sound.error().empty());
}

// A folder or a pipe is refused when it is opened: a pipe would block the window that plays it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeBadFile,
    ::testing::Values(BadFile{"Missing", nullptr, std::strerror(ENOENT)}, BadFile{"Empty", "", ""},
                      BadFile{"Text", "ceci n'est pas un MP3\n", ""},
                      BadFile{"Folder", "<dir>", std::strerror(EISDIR)},
                      BadFile{"Fifo", "<fifo>", "ce n'est pas un fichier ordinaire"}),
    test::ByLabel());

TEST(DurationSeconds, IsWholeSecondsPlusNanoseconds) {
    const std::pair<Duration, float> cases[] = {
        {std::chrono::seconds(5), 5.0f},
        {std::chrono::milliseconds(1500), 1.5f},
        {std::chrono::seconds(75) + std::chrono::milliseconds(125), 75.125f},
        {Duration::zero(), 0.0f},
    };
    for (const auto& [d, seconds] : cases) {
        EXPECT_FLOAT_EQ(duration_seconds(d), seconds);
    }
}

// --- streams --------------------------------------------------------------------------------

// Each case picks its driver before SDL's audio starts and leaves it stopped.
class SdlPlayback : public ::testing::Test {
protected:
    void use_driver(const char* name) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    TempWorkDir dir;
    const AudioPlayback& playback = sdl_audio_playback();
};

struct StreamCase {
    const char* name;
    const char* driver;
    std::optional<std::string> device; // none: the default output
    std::optional<std::string> error;  // SDL's text when it must fail
};

class SdlStreamOpen : public SdlPlayback, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(SdlStreamOpen, OpensOrCarriesSdlsText) {
    const StreamCase& c = GetParam();
    use_driver(c.driver);
    std::optional<AudioOutputDevice> device;
    if (c.device) {
        device = AudioOutputDevice{0, c.device, false};
    }
    auto stream = playback.open_stream(device);
    ASSERT_EQ(stream.ok(), !c.error.has_value()) << (stream.ok() ? "" : stream.error());
    if (c.error) {
        EXPECT_NE(stream.error().find(*c.error), std::string::npos) << stream.error();
    } else {
        // The driver runs while the stream is open, and only then.
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        stream.value().reset();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdlStreamOpen,
    ::testing::Values(StreamCase{"DummyDefault", "dummy", std::nullopt, std::nullopt},
                      // The dummy driver has only its default output: a named card is missing.
                      StreamCase{"DummyNamed", "dummy", "USB Audio CODEC", "No such device"},
                      StreamCase{"NoDriver", "no-such-driver", std::nullopt, "no-such-driver"}),
    test::ByLabel());

// What the disk driver wrote, as the stream's 32-bit float samples.
std::vector<float> written_samples(const fs::path& path) {
    const std::string bytes = test::read_file(path);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

float peak_of(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

// Waits (in real time: the disk driver writes at the card's pace) until `path` holds a
// sample louder than `level`.
bool heard(const fs::path& path, float level) {
    for (int i = 0; i < 200; ++i) {
        if (fs::exists(path) && peak_of(written_samples(path)) > level) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class SdlDiskPlayback : public SdlPlayback, public ::testing::WithParamInterface<float> {};

TEST_P(SdlDiskPlayback, PlaysAtTheVolumeAndStopsWhenDropped) {
    const float volume = GetParam();
    use_driver("disk");
    const fs::path out = dir.path() / "card.raw";
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ASSERT_TRUE(make_tone_mp3("tone.mp3", 3.0));
    auto sound = decode_path("tone.mp3");
    ASSERT_TRUE(sound.ok()) << sound.error();

    auto stream = playback.open_stream(std::nullopt);
    ASSERT_TRUE(stream.ok()) << stream.error();
    auto player = stream.value()->create_player();
    player->set_volume(volume);
    player->append(sound.value());
    const float expected_peak = volume * test::kToneAmplitude / 32768.0f;
    ASSERT_TRUE(heard(out, expected_peak * 0.5f)) << "the tone reached the card";
    EXPECT_LT(peak_of(written_samples(out)), expected_peak * 1.2f) << "at the player's volume";

    player.reset();
    stream.value().reset(); // the device closes; nothing more is written
    const auto size = fs::file_size(out);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fs::file_size(out), size);
    EXPECT_LT(size, 48000u * 2 * sizeof(float) * 3) << "cut before the 3 s tone ended";
}

INSTANTIATE_TEST_SUITE_P(Volumes, SdlDiskPlayback, ::testing::Values(1.0f, 0.5f),
                         test::NameBy([](float v) { return fmt::format("at_{}", v); }));

TEST_F(SdlPlayback, ANamedCardGetsTheSound) {
    // The disk driver takes a card's name as the file it writes: the name reaches SDL.
    use_driver("disk");
    ASSERT_TRUE(make_tone_mp3("tone.mp3", 1.0));
    auto sound = decode_path("tone.mp3");
    ASSERT_TRUE(sound.ok()) << sound.error();
    auto stream = playback.open_stream(AudioOutputDevice{3, "USB Audio CODEC", false});
    ASSERT_TRUE(stream.ok()) << stream.error();
    auto player = stream.value()->create_player();
    player->append(sound.value());
    EXPECT_TRUE(heard(dir.path() / "USB Audio CODEC", 0.1f));
}

} // namespace
} // namespace talvane
