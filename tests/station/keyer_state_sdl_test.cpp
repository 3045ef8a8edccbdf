// The SDL implementation of the sound-card list, on SDL's driver without hardware.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>

#include "station/keyer/keyer_state.hpp"

namespace talvane {
namespace {

// Each case chooses its driver before SDL's audio starts and leaves it stopped.
class SdlAudio : public ::testing::Test {
protected:
    void use_driver(const char* name) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ::setenv("SDL_AUDIODRIVER", name, 1);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

TEST_F(SdlAudio, DummyDriverListsItsDeviceAndTheStatusFollowsTheRules) {
    use_driver("dummy");
    const SdlAudioDevices sdl;
    const auto listed = sdl.list_outputs();
    ASSERT_TRUE(listed.ok()) << listed.error();
    // The driver ran for the listing only (its threads stop with it).
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    std::vector<std::optional<std::string>> names;
    for (std::size_t i = 0; i < listed.value().size(); ++i) {
        EXPECT_EQ(listed.value()[i].index, i);
        EXPECT_FALSE(listed.value()[i].is_default);
        names.push_back(listed.value()[i].name);
    }
    const auto fallback = sdl.default_output();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_TRUE(fallback->is_default);
    // The dummy driver cannot name its default output, which plays all the same: it is
    // named after the driver rather than reported missing.
    EXPECT_EQ(fallback->name, "dummy");
    EXPECT_EQ(new_keyer_state(sdl).audio_status, "Système (Défaut) : dummy");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    // Listing again (the window does so every frame) gives the same answer.
    const auto again = sdl.list_outputs();
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), listed.value());

    // Whatever the driver reports, the keyer reads it exactly as it reads a fixed list.
    const FixedAudioDevices same(names, fallback->name);
    EXPECT_EQ(list_sound_card_labels(sdl), list_sound_card_labels(same));
    EXPECT_EQ(new_keyer_state(sdl).audio_status, new_keyer_state(same).audio_status);
    for (const std::string& label : list_sound_card_labels(same)) {
        KeyerState keyer = new_keyer_state(sdl);
        keyer.keyer_chosen_device = label;
        refresh_audio_status(keyer, sdl);
        KeyerState expected = new_keyer_state(same);
        expected.keyer_chosen_device = label;
        refresh_audio_status(expected, same);
        EXPECT_EQ(keyer.audio_status, expected.audio_status) << label;
    }
}

// The call launcher lists the cards every frame it is shown: the driver then stays up.
TEST_F(SdlAudio, KeptOpenTheDriverRunsUntilLetGo) {
    use_driver("dummy");
    const SdlAudioDevices sdl;
    sdl.keep_open(true);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(list_sound_card_labels(sdl).front(), kAutomaticSoundCard);
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    sdl.keep_open(true); // held once, however often asked
    sdl.keep_open(false);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlAudio, AudioThatCannotStartIsAnEnumerationErrorAndNoCard) {
    use_driver("no-such-driver");
    const SdlAudioDevices sdl;
    const auto listed = sdl.list_outputs();
    ASSERT_FALSE(listed.ok());
    EXPECT_FALSE(listed.error().empty());
    EXPECT_FALSE(sdl.default_output().has_value());
    EXPECT_EQ(list_sound_card_labels(sdl), std::vector<std::string>{kAutomaticSoundCard});
    EXPECT_EQ(new_keyer_state(sdl).audio_status, "Aucune carte son détectée !");
}

} // namespace
} // namespace talvane
