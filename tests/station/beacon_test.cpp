// The beacon loop, stepped frame by frame on the manual clock. Commands go to the test's
// receiver; sound goes through SDL's hardware-free drivers ("disk" writes what it plays).
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <limits>
#include <thread>

#include "fixtures/mp3_fixture.hpp"
#include "station/app_fixture.hpp"
#include "station/keyer/beacon.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::AppFixture;
using test::PrintTo;
using test::TestLink;

// Commands are compared by their descriptions, which failures print readably.
using Commands = std::vector<std::string>;
// The expected strings come from describe itself, so the tests compare against whatever text
// describe gives for each command rather than a hand-written form.
const std::string kPttOn = describe(CatCommand::set_ptt(true));
const std::string kPttOff = describe(CatCommand::set_ptt(false));
const std::string kDataOn = describe(CatCommand::set_data_mode(true));
const std::string kDataOff = describe(CatCommand::set_data_mode(false));

// Keeps the drained order, so a test can check that PTT off comes before data mode off.
Commands described(const std::vector<CatCommand>& commands) {
    Commands out;
    for (const CatCommand& c : commands) {
        out.push_back(describe(c));
    }
    return out;
}

// A started loop on slot 0, connected but not synchronised: the loop needs only `connected`.
struct Beacon {
    // This body runs after f, app and link are built. The driver is still chosen before any step,
    // and the loop can open a stream at a step.
    explicit Beacon(const char* driver = "dummy") {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ::setenv("SDL_AUDIODRIVER", driver, 1);
    }
    // Drops the loop's audio output before shutting SDL's audio, so the stream closes while the
    // subsystem it plays on still runs.
    ~Beacon() {
        app.keyer.audio_output.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Declaration order matters: app is built from f's services, and link attaches to app, so f
    // must come first and link last.
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, false);

    // A reference to the selected slot: assigning through it sets what the loop keys from.
    KeyerSlot& slot() { return app.keyer.slots[app.keyer.selected_slot]; }
    // Only sets the flags; nothing is sent until step runs the loop.
    void start() {
        app.keyer.running = true;
        app.keyer.phase = BeaconPhase::Starting;
    }
    // Drains the receiver after the frame, so the next call returns only commands sent since.
    Commands step() {
        step_beacon(app, *f.ui);
        return sent();
    }
    Commands sent() { return described(link.drain()); }
    // Advancing the clock then stepping tests phase ends exactly: in a 5 s phase, after(5s - 1ms)
    // stays in it and a further after(1ms) ends it.
    Commands after(Duration d) {
        f.clock.advance(d);
        return step();
    }
    BeaconPhase phase() const { return app.keyer.phase; }
};

// --- timing and commands --------------------------------------------------------------------

struct SilentCase {
    const char* name;
    const char* path; // no recording: empty or blank
    bool datamode;
};
class BeaconSilent : public ::testing::TestWithParam<SilentCase> {};

TEST_P(BeaconSilent, KeysForTheDurationAndListensForTheIntervalOverAndOver) {
    const SilentCase& c = GetParam();
    Beacon b;
    // The 5.0 and 10.0 become the 5 s transmit and 10 s listening phases checked below.
    b.slot() = KeyerSlot{"CQ", c.path, 5.0f, 10.0f, c.datamode};
    // With data mode, the loop turns data mode on before PTT at each key-down; without it, it
    // sends PTT alone.
    const Commands key_down = c.datamode ? Commands{kDataOn, kPttOn} : Commands{kPttOn};
    b.start();

    // Two rounds show the loop repeats: the second key-down comes from after(1ms) following the
    // after(10s - 1ms) that ended round one.
    for (int round = 0; round < 2; ++round) {
        // The first transmission starts at the first step, the next one when listening ends.
        EXPECT_EQ(round == 0 ? b.step() : b.after(1ms), key_down) << round;
        EXPECT_EQ(b.phase(), BeaconPhase::Transmitting);
        EXPECT_TRUE(b.app.transmit.transmitting);
        EXPECT_EQ(b.app.tuning.is_data_mode, c.datamode);
        // The loop stamps its own PTT changes in last_user_change; the late-report test below
        // relies on that stamp.
        EXPECT_EQ(b.app.link.last_user_change, b.app.now());
        EXPECT_EQ(b.app.keyer.phase_started, b.app.now());
        EXPECT_EQ(b.app.keyer.phase_length, 5s);
        EXPECT_EQ(b.app.keyer.audio_output, nullptr) << "a silent transmit phase";

        EXPECT_EQ(b.after(5s - 1ms), Commands{}) << "still transmitting";
        EXPECT_EQ(b.phase(), BeaconPhase::Transmitting);
        // Only PTT drops when transmitting ends; data mode stays on through listening.
        EXPECT_EQ(b.after(1ms), Commands{kPttOff}) << "the data mode stays on";
        EXPECT_EQ(b.phase(), BeaconPhase::Listening);
        EXPECT_FALSE(b.app.transmit.transmitting);
        EXPECT_EQ(b.app.tuning.is_data_mode, c.datamode);
        EXPECT_EQ(b.app.link.last_user_change, b.app.now());
        EXPECT_EQ(b.app.keyer.phase_length, 10s);

        EXPECT_EQ(b.after(10s - 1ms), Commands{}) << "still listening";
        EXPECT_EQ(b.phase(), BeaconPhase::Listening);
    }
    EXPECT_TRUE(b.app.keyer.running);
    EXPECT_FALSE(b.app.keyer.error_text.has_value());
    std::lock_guard lock(b.f.ui->mutex);
    // Each round takes four steps (key-down, 5s - 1ms, 1ms, 10s - 1ms), so two rounds make 8, each
    // asking for a repaint 50 ms later.
    EXPECT_EQ(b.f.ui->delayed.size(), 8u) << "one repaint request per step";
    for (auto d : b.f.ui->delayed) {
        EXPECT_EQ(d, 50ms);
    }
}

// A path holding only white space counts as no recording, like an empty one.
INSTANTIATE_TEST_SUITE_P(Cases, BeaconSilent,
                         ::testing::Values(SilentCase{"DataMode", "", true},
                                           SilentCase{"Voice", "", false},
                                           SilentCase{"BlankPath", " \t ", true}),
                         test::ByLabel());

// Without start, a step sends nothing, stays in Starting and asks for no repaint.
TEST(BeaconStep, DoesNothingWhileStopped) {
    Beacon b;
    EXPECT_EQ(b.step(), Commands{});
    EXPECT_EQ(b.phase(), BeaconPhase::Starting);
    EXPECT_TRUE(b.f.ui->delayed.empty());
}

struct StopCase {
    const char* name;
    Duration run_for; // from the start: inside the transmit phase or the listening phase
    bool datamode;
};
class BeaconStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(BeaconStop, SendsPttOffThenDataModeOffAndResets) {
    const StopCase& c = GetParam();
    Beacon b;
    // A 20 s recording outlasts both stop points, so sound is still playing when a transmit-phase
    // case stops.
    ASSERT_TRUE(test::make_tone_mp3("tone.mp3", 20.0));
    b.slot() = KeyerSlot{"CQ", "tone.mp3", 5.0f, 10.0f, c.datamode};
    b.start();
    b.step();
    b.after(c.run_for);
    (void)b.sent();
    // The extra second moves the clock past the last phase change, so last_user_change equals now
    // only if stop_beacon stamped it.
    b.f.clock.advance(1s);

    stop_beacon(b.app);
    // Stopping sends both commands in this order even when data mode was never on, or PTT was
    // already off while listening.
    EXPECT_EQ(b.sent(), (Commands{kPttOff, kDataOff})) << "also without data mode";
    EXPECT_FALSE(b.app.keyer.running);
    // Back to Starting, so a later start begins with a transmission.
    EXPECT_EQ(b.phase(), BeaconPhase::Starting);
    EXPECT_EQ(b.app.keyer.audio_output, nullptr) << "the sound stops at once";
    EXPECT_FALSE(b.app.transmit.transmitting);
    EXPECT_FALSE(b.app.tuning.is_data_mode);
    EXPECT_EQ(b.app.link.last_user_change, b.app.now());
}

INSTANTIATE_TEST_SUITE_P(Cases, BeaconStop,
                         ::testing::Values(StopCase{"Transmitting", 2s, true},
                                           StopCase{"TransmittingVoice", 2s, false},
                                           StopCase{"Listening", 7s, true}),
                         test::ByLabel());

struct TakeOverCase {
    const char* name;
    Duration run_for; // into the loop before the user acts
    bool user_ptt;    // what the user makes of push-to-talk
};
class BeaconTakeOver : public ::testing::TestWithParam<TakeOverCase> {};

TEST_P(BeaconTakeOver, PushToTalkAgainstThePhaseStopsTheLoopAtTheNextStep) {
    const TakeOverCase& c = GetParam();
    Beacon b;
    b.start();
    b.step();
    b.after(c.run_for);
    (void)b.sent();
    // The user's PTT state is set against the phase the loop is in: released while it keys,
    // pressed while it listens.
    b.app.transmit.transmitting = c.user_ptt;
    // The next frame notices the mismatch, sends PTT off then data mode off, and stops;
    // transmitting ends false even when the user had pressed.
    EXPECT_EQ(b.after(16ms), (Commands{kPttOff, kDataOff}));
    EXPECT_FALSE(b.app.keyer.running);
    EXPECT_FALSE(b.app.transmit.transmitting);
}

INSTANTIATE_TEST_SUITE_P(Cases, BeaconTakeOver,
                         ::testing::Values(TakeOverCase{"ReleasedWhileTransmitting", 1s, false},
                                           TakeOverCase{"PressedWhileListening", 6s, true}),
                         test::ByLabel());

TEST(BeaconTakeOver, ALatePttReportWithin500msIsDroppedALaterOneStopsTheLoop) {
    Beacon b;
    // Without synced the PTT report would not be applied at all, and the guard would go untested.
    b.app.link.synced = true; // radio reports arrive only on a live link
    b.start();
    b.step();
    (void)b.sent();
    const auto report_ptt_off = [&] {
        b.link.events.send(CatEvent::with_flag(CatEvent::Kind::Ptt, false));
        apply_cat_events(b.app, *b.f.ui);
    };
    // 400 ms after the loop keyed is within 500 ms of last_user_change, so the radio's PTT-off
    // report is dropped.
    b.f.clock.advance(400ms);
    report_ptt_off();
    EXPECT_TRUE(b.app.transmit.transmitting) << "dropped by the local-edit guard";
    EXPECT_EQ(b.step(), Commands{});
    EXPECT_TRUE(b.app.keyer.running);

    // Now 600 ms after keying, past the 500 ms window: the report is applied, the loop sees PTT
    // off during its transmit phase, and stops.
    b.f.clock.advance(200ms);
    report_ptt_off();
    EXPECT_EQ(b.step(), (Commands{kPttOff, kDataOff}));
    EXPECT_FALSE(b.app.keyer.running);
}

// A connection that ends while the loop runs: the loop ends with it, in either phase, and the
// next session finds it stopped.
enum class LinkEnd { Disconnect, LinkLost };
struct LinkEndCase {
    const char* name;
    Duration run_for; // into the loop: transmitting (5 s) or listening (10 s after it)
    LinkEnd end;
};
class BeaconLinkEnd : public ::testing::TestWithParam<LinkEndCase> {};

TEST_P(BeaconLinkEnd, StopsTheLoopSaysSoAndLeavesTheRestartToTheUser) {
    const LinkEndCase& c = GetParam();
    Beacon b;
    b.slot() = KeyerSlot{"CQ", "", 5.0f, 10.0f, false};
    b.start();
    b.step();
    b.after(c.run_for);
    (void)b.sent();
    const std::string lost = "Liaison série perdue : Input/output error";
    if (c.end == LinkEnd::Disconnect) {
        disconnect(b.app);
    } else {
        b.link.events.send(CatEvent::link_lost(lost));
        apply_cat_events(b.app, *b.f.ui);
    }
    // Both endings send PTT off, data mode off, then quit to the link, in that order.
    EXPECT_EQ(b.sent(), (Commands{kPttOff, kDataOff, describe(CatCommand::quit())}));
    EXPECT_FALSE(b.app.keyer.running);
    EXPECT_FALSE(b.app.transmit.transmitting);
    EXPECT_EQ(b.app.keyer.error_text, kBeaconStoppedText);
    // With a lost link, the status line keeps the link's own text while error_text still carries
    // the beacon notice.
    EXPECT_EQ(b.app.status_text, c.end == LinkEnd::Disconnect ? kBeaconStoppedText : lost)
        << "a lost link's own text comes first in the status line";

    // The next session: nothing is keyed until the user starts the loop again.
    b.link = TestLink::attach(b.app, false);
    EXPECT_EQ(b.after(20s), Commands{});
    EXPECT_FALSE(b.app.keyer.running);
    b.start();
    // Only PTT here, since this slot has data mode off.
    EXPECT_EQ(b.step(), Commands{kPttOn});
    EXPECT_FALSE(b.app.keyer.error_text.has_value()) << "the notice goes with the new run";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeaconLinkEnd,
    ::testing::Values(LinkEndCase{"DisconnectWhileTransmitting", 2s, LinkEnd::Disconnect},
                      LinkEndCase{"DisconnectWhileListening", 7s, LinkEnd::Disconnect},
                      LinkEndCase{"LinkLostWhileTransmitting", 2s, LinkEnd::LinkLost},
                      LinkEndCase{"LinkLostWhileListening", 7s, LinkEnd::LinkLost}),
    test::ByLabel());

// With connected false the phases still advance and the transmitting flag follows them, but no
// command reaches the channel, the stop's included.
TEST(BeaconOffline, RunsItsPhasesAndSendsNothing) {
    Beacon b;
    b.app.link.connected = false;
    b.start();
    EXPECT_EQ(b.step(), Commands{});
    EXPECT_EQ(b.phase(), BeaconPhase::Transmitting);
    EXPECT_TRUE(b.app.transmit.transmitting);
    EXPECT_EQ(b.after(5s), Commands{});
    EXPECT_EQ(b.phase(), BeaconPhase::Listening);
    EXPECT_EQ(b.after(10s), Commands{});
    EXPECT_EQ(b.phase(), BeaconPhase::Transmitting);
    stop_beacon(b.app);
    EXPECT_EQ(b.sent(), Commands{});
    EXPECT_FALSE(b.app.keyer.running);
}

// --- audio errors ---------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::vector<std::optional<std::string>> cards; // the system's output devices
    const char* path;
    std::string first_error; // shown by the first transmission: whole, or up to the decoder's text
    bool repeat_clears;      // the repeat opens its stream and so clears the old text
};
class BeaconAudioError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BeaconAudioError, OnlyTheFirstTransmissionReportsAndTheLoopGoesOn) {
    const ErrorCase& c = GetParam();
    Beacon b; // dummy driver: its only card is the default output
    // This works after build because the app's services hold a pointer to f.audio, so the app sees
    // the new device list.
    b.f.audio = FixedAudioDevices(c.cards, std::string("Speakers (Realtek)"));
    test::write_file("junk.mp3", "pas du son");
    b.slot() = KeyerSlot{"CQ", c.path, 5.0f, 10.0f, true};
    b.start();

    // An audio failure does not stop keying: the transmission goes ahead in silence.
    EXPECT_EQ(b.step(), (Commands{kDataOn, kPttOn})) << "keyed all the same";
    ASSERT_TRUE(b.app.keyer.error_text.has_value());
    const std::string& shown = *b.app.keyer.error_text;
    // An expected text ending in ": " fixes only the prefix; the decoder's own message must follow
    // it.
    if (c.first_error.ends_with(": ")) {
        EXPECT_TRUE(shown.starts_with(c.first_error)) << shown;
        EXPECT_GT(shown.size(), c.first_error.size()) << "with the decoder's text";
    } else {
        EXPECT_EQ(shown, c.first_error);
    }
    EXPECT_EQ(b.app.keyer.audio_output, nullptr);

    b.after(5s);
    // A text planted before the repeat shows whether the second transmission touches error_text:
    // one that opens its stream clears it, one that fails again leaves it alone.
    b.app.keyer.error_text = "ancienne erreur";
    EXPECT_EQ(b.after(10s), (Commands{kDataOn, kPttOn}));
    EXPECT_EQ(b.phase(), BeaconPhase::Transmitting);
    EXPECT_EQ(b.app.keyer.error_text.has_value(), !c.repeat_clears);
    if (!c.repeat_clears) {
        EXPECT_EQ(*b.app.keyer.error_text, "ancienne erreur") << "nothing new is reported";
    }
    EXPECT_TRUE(b.app.keyer.running);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BeaconAudioError,
    ::testing::Values(
        ErrorCase{"MissingFile",
                  {"Speakers (Realtek)"},
                  "samples\\absent.mp3",
                  fmt::format("Fichier audio introuvable : {}", std::strerror(ENOENT)),
                  true},
        ErrorCase{"NotAnMp3", {"Speakers (Realtek)"}, "junk.mp3", "Erreur décodage MP3 : ", true},
        // The codec is picked automatically but SDL's dummy driver has no card of that name.
        ErrorCase{"CardWillNotOpen",
                  {"Speakers (Realtek)", "USB Audio CODEC"},
                  "junk.mp3",
                  "Initialisation de la carte son échouée : No such device",
                  false}),
    test::ByLabel());

// --- phase lengths and stored paths ---------------------------------------------------------

TEST(BeaconPhaseLength, WholeNanosecondsAndNothingNegative) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // phase_length_of maps NaN and negative seconds to zero, and infinity or values too large for
    // Duration to Duration::max().
    const std::pair<float, Duration> cases[] = {
        {5.0f, 5s},
        {60.0f, 60s},
        {1.5f, 1500ms},
        {0.1f, 100'000'001ns}, // the float nearest 0.1
                               // is a little above it
        {0.0f, 0ns},
        {-3.0f, 0ns},
        {nan, 0ns},
        {inf, Duration::max()},
        {1e30f, Duration::max()},
    };
    for (const auto& [seconds, length] : cases) {
        EXPECT_EQ(phase_length_of(seconds), length) << seconds;
    }
}

// Whatever a slot holds (stored, imported, measured), the loop keys for 1 to 60 s and listens
// for 1 to 120 s: a zero or negative length would switch the transmitter every frame.
struct BoundsCase {
    const char* name;
    float duration;
    float interval;
    double mp3_seconds; // above 0: the slot plays a recording this long, its measured length
    Duration transmit;  // the phases the loop runs
    Duration listen;
};
class BeaconBounds : public ::testing::TestWithParam<BoundsCase> {};

// Lengths below 1 s become 1 s, and lengths above 60 s of keying or 120 s of listening are held
// there. The 75 s recording's measured duration is held to 60 s, while its 10 s interval passes
// unchanged.
TEST_P(BeaconBounds, TheLoopHoldsTheLengthsItTakesWithinTheEditorsRanges) {
    const BoundsCase& c = GetParam();
    Beacon b;
    b.slot().duration = c.duration;
    b.slot().interval = c.interval;
    // Only the recording case measures a length; the others keep the raw duration and interval set
    // above.
    if (c.mp3_seconds > 0) {
        ASSERT_TRUE(test::make_tone_mp3("long.mp3", c.mp3_seconds));
        auto file = open_audio_file("long.mp3");
        ASSERT_TRUE(file.ok());
        auto sound = decode_mp3(std::move(file).value());
        ASSERT_TRUE(sound.ok() && sound.value().total_duration);
        // As "Calculer" stores it: not held to the slider's range.
        b.slot().duration = duration_seconds(*sound.value().total_duration);
        ASSERT_NEAR(b.slot().duration, c.mp3_seconds, 0.01);
        b.slot().mp3path = "long.mp3";
    }
    b.start();
    EXPECT_EQ(b.step(), (Commands{kDataOn, kPttOn}));
    EXPECT_EQ(b.app.keyer.phase_length, c.transmit);
    // Checked 1 ms before and at the phase end, so an off-by-one in either bound shows.
    EXPECT_EQ(b.after(c.transmit - 1ms), Commands{}) << "still transmitting";
    EXPECT_EQ(b.after(1ms), Commands{kPttOff});
    EXPECT_EQ(b.phase(), BeaconPhase::Listening);
    EXPECT_EQ(b.app.keyer.phase_length, c.listen);
    EXPECT_EQ(b.after(c.listen - 1ms), Commands{}) << "still listening";
    EXPECT_EQ(b.after(1ms), (Commands{kDataOn, kPttOn}));
    EXPECT_EQ(b.app.keyer.phase_length, c.transmit);
}

// Defined at namespace scope so the BoundsCase values below can use it.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, BeaconBounds,
    ::testing::Values(BoundsCase{"Negative", -3.0f, -3.0f, 0, 1s, 1s},
                      BoundsCase{"Zero", 0.0f, 0.0f, 0, 1s, 1s},
                      BoundsCase{"NotANumber", kNaN, kNaN, 0, 1s, 1s},
                      BoundsCase{"HalfASecond", 0.5f, 0.5f, 0, 1s, 1s},
                      BoundsCase{"WithinTheRanges", 1.5f, 119.5f, 0, 1500ms, 119500ms},
                      BoundsCase{"AboveTheRanges", 61.0f, 121.0f, 0, 60s, 120s},
                      BoundsCase{"MeasuredFromA75sRecording", 5.0f, 10.0f, 75.0, 60s, 10s}),
    test::ByLabel());

TEST(BeaconPaths, BackslashesBecomeSlashesWhenTheFileIsOpened) {
    const std::pair<const char*, const char*> cases[] = {
        {"samples\\cq.mp3", "samples/cq.mp3"},
        {"a\\b\\c.mp3", "a/b/c.mp3"},
        {"/home/op/cq.mp3", "/home/op/cq.mp3"},
        {"", ""},
    };
    for (const auto& [stored, opened] : cases) {
        // mp3_file_path turns each backslash into a slash and leaves the rest, an empty path
        // included, unchanged.
        EXPECT_EQ(mp3_file_path(stored), opened);
    }
}

// --- real playback --------------------------------------------------------------------------

float peak_of_file(const fs::path& path) {
    // Before the disk driver has created the file, the peak is zero rather than an error.
    if (!fs::exists(path)) {
        return 0.0f;
    }
    const std::string bytes = test::read_file(path);
    float peak = 0.0f;
    // Reads whole floats only, so a partly written last sample is skipped.
    for (std::size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
        float s = 0.0f;
        std::memcpy(&s, bytes.data() + i, sizeof s);
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

TEST(BeaconPlayback, TheRecordingPlaysOnTheCardAndStopsWithThePhase) {
    Beacon b("disk");
    const fs::path card = b.f.dir.path() / "card.raw";
    ::setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
    fs::create_directory("samples");
    ASSERT_TRUE(test::make_tone_mp3("samples/cq.mp3", 20.0));
    // With a 1 s transmit phase, the 20 s recording is cut off long before it ends.
    b.slot() = KeyerSlot{"CQ", "samples\\cq.mp3", 1.0f, 2.0f, true}; // as an upload stores it
    b.start();
    b.step();
    // On failure the message shows the loop's error text, if any.
    ASSERT_NE(b.app.keyer.audio_output, nullptr) << b.app.keyer.error_text.value_or("");
    EXPECT_FALSE(b.app.keyer.error_text.has_value());

    // The disk driver writes at the card's pace, in real time.
    const float tone_peak = float(test::kToneAmplitude) / 32768.0f;
    bool heard = false;
    // Up to 200 polls 10 ms apart, about 2 s of real time for the driver to write.
    for (int i = 0; i < 200 && !heard; ++i) {
        std::this_thread::sleep_for(10ms);
        heard = peak_of_file(card) > tone_peak * 0.5f;
    }
    EXPECT_TRUE(heard) << "the tone reached the card";

    // One second more ends the 1 s transmit phase, and the loop drops its audio output.
    b.after(1s); // end of the transmit phase: the 20 s recording is cut off
    EXPECT_EQ(b.phase(), BeaconPhase::Listening);
    EXPECT_EQ(b.app.keyer.audio_output, nullptr);
    // A file size unchanged over 100 ms shows the driver has stopped writing.
    const auto size = fs::file_size(card);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(fs::file_size(card), size) << "the stream is closed";
}

} // namespace
} // namespace talvane
