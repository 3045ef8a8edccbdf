/*
 * Drives the app's frame steps one at a time against an AppFixture with a hand-advanced clock and
 * a recording UI. It covers rate-limited frequency pushes, the intake of CAT events, automatic
 * reconnection, Space-bar push-to-talk and raising windows when the main window regains focus. It
 * also covers taking in a finished schedule download. TestLink::attach puts a channel pair into
 * app.link, its second argument giving whether the link starts synchronised. Tests send CatEvents
 * into it and drain the commands the app sent, in order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comm/cat_link.hpp"
#include "database/eibi_download.hpp"
#include "station/app_fixture.hpp"
#include "support/http_server.hpp"
#include "support/pty.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::TestLink;
using K = CatCommand::Kind;

TEST(FramePush, SendsAtMostEveryFiftyMillisecondsAndTheLastValueOnce) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    // Stamps the last send at the current time, so the first push falls inside the 50 ms interval.
    app.link.last_send_time = f.clock.now();

    set_frequency(app, 14'074'010);
    push_frequency(app, *f.ui); // 0 ms since the last send: held back
    EXPECT_TRUE(link.drain().empty());
    ASSERT_EQ(f.ui->delayed.size(), 1u);
    // The held-back push asks the UI for a delayed repaint 10 ms later, so the frame comes round
    // again to retry.
    EXPECT_EQ(f.ui->delayed[0], 10ms);

    f.clock.advance(49ms);
    // The value changes again while held, so only this newer frequency should reach the radio.
    set_frequency(app, 14'074'020);
    push_frequency(app, *f.ui);
    EXPECT_TRUE(link.drain().empty());

    f.clock.advance(1ms);
    push_frequency(app, *f.ui);
    // Fifty milliseconds after the last send, the latest value goes out once; 14'074'010 is never
    // sent.
    EXPECT_EQ(link.drain(), std::vector{CatCommand::set_frequency(14'074'020)});
    EXPECT_EQ(app.link.last_frequency_sent, 14'074'020u);

    f.clock.advance(100ms);
    push_frequency(app, *f.ui); // nothing changed since
    // The sent value equals the current one, so later pushes send nothing.
    EXPECT_TRUE(link.drain().empty());
}

TEST(FramePush, NothingIsPushedBeforeTheLinkIsSynchronised) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, false);
    f.clock.advance(1s);
    set_frequency(app, 7'000'000);
    push_frequency(app, *f.ui);
    // An unsynchronised link gets no push, however long since the last send.
    EXPECT_TRUE(link.drain().empty());
}

// The first event on an unsynchronised link marks it synchronised, clears the reconnect retries
// and pushes the whole stored state before applying that event. The stored VFO B frequency
// 14'200'000 is therefore sent, and only afterwards does the report's 14'250'000 land on VFO B,
// the active one.
TEST(EventIntake, FirstEventSynchronisesAndPushesTheWholeStateBeforeApplyingIt) {
    AppFixture f;
    StationApp app = f.build({{"frequency_a", "7050000"},
                              {"frequency_b", "14200000"},
                              {"mode_b", "CW"},
                              {"filter_b", "3"},
                              {"active_vfo", "1"},
                              {"af_gain", "77"},
                              {"scope_span", "100000"},
                              {"scope_enabled", "1"}});
    app.link.reconnect_retries = 2;
    TestLink link = TestLink::attach(app, false);
    f.clock.advance(1s);
    // A report that changes pushed state: applied first, the push would carry it instead.
    link.events.send(CatEvent::frequency_report(14'250'000));
    apply_cat_events(app, *f.ui);

    EXPECT_TRUE(app.link.synced);
    EXPECT_EQ(app.link.reconnect_retries, 0u);
    EXPECT_EQ(app.tuning.vfo_b.frequency, 14'250'000u);
    EXPECT_EQ(app.tuning.frequency, 14'250'000u);
    // Each VFO gets selected, then its frequency, its mode with filter, and data mode. The active
    // VFO is selected again, split is turned off, then the levels, switches and scope settings
    // follow, with push-to-talk off last. Stored af_gain 77 and scope span 100'000 appear; the
    // rest are defaults.
    const std::vector<CatCommand> expected = {
        CatCommand::select_vfo(0),
        CatCommand::set_frequency(7'050'000),
        CatCommand::set_mode(1, Mode::Usb),
        CatCommand::set_data_mode(false),
        CatCommand::select_vfo(1),
        CatCommand::set_frequency(14'200'000),
        CatCommand::set_mode(3, Mode::Cw),
        CatCommand::set_data_mode(false),
        CatCommand::select_vfo(1),
        CatCommand::set_split(false),
        CatCommand::with_value(K::SetAfGain, 77),
        CatCommand::with_value(K::SetRfGain, 255),
        CatCommand::with_value(K::SetSquelch, 0),
        CatCommand::with_value(K::SetMicGain, 128),
        CatCommand::with_value(K::SetRfPower, 255),
        CatCommand::with_value(K::SetCompLevel, 128),
        CatCommand::with_value(K::SetMonitorLevel, 128),
        CatCommand::with_value(K::SetPreamp, 0),
        CatCommand::with_flag(K::SetAttenuator, false),
        CatCommand::with_value(K::SetAgc, 2),
        CatCommand::with_flag(K::SetTuner, false),
        CatCommand::with_flag(K::SetNoiseBlanker, false),
        CatCommand::with_flag(K::SetNoiseReduction, false),
        CatCommand::with_value(K::SetNoiseBlankerLevel, 128),
        CatCommand::with_value(K::SetNoiseReductionLevel, 128),
        CatCommand::set_scope_enabled(true),
        CatCommand::set_scope_span(100'000),
        CatCommand::with_value(K::SetUsbRxLevel, 128),
        CatCommand::with_value(K::SetUsbTxLevel, 128),
        CatCommand::set_ptt(false),
    };
    EXPECT_EQ(link.drain(), expected);
    EXPECT_GE(f.ui->repaints.load(), 1);
}

// A lost-link text as the first event disconnects without synchronising: no state push is made and
// the text becomes the status.
TEST(EventIntake, ALinkTextFirstDoesNotSynchronise) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, false);
    link.events.send(CatEvent::link_lost("Liaison série perdue : Input/output error"));
    apply_cat_events(app, *f.ui);
    EXPECT_FALSE(app.link.synced);
    EXPECT_FALSE(app.link.connected);
    EXPECT_EQ(app.status_text, "Liaison série perdue : Input/output error");
    EXPECT_EQ(link.drain(), std::vector{CatCommand::quit()}); // no state push, only the Quit
}

// A frequency report arriving less than 500 ms after a local edit is dropped, while from 500 ms on
// it is applied. The meter reading and the scope line are taken at every delay.
TEST(EventIntake, TheLocalEditGuardHoldsBackReportsButNotMetersScopeOrLinkTexts) {
    struct Case {
        std::chrono::milliseconds after_edit;
        bool frequency_applied;
    };
    for (const Case c :
         {Case{300ms, false}, Case{499ms, false}, Case{500ms, true}, Case{600ms, true}}) {
        AppFixture f;
        StationApp app = f.build();
        TestLink link = TestLink::attach(app, true);
        set_frequency(app, 7'000'000); // stamps the local edit
        f.clock.advance(c.after_edit);
        link.events.send(CatEvent::frequency_report(14'100'000));
        link.events.send(CatEvent::meter_reading(0x11, 90));
        link.events.send(CatEvent::scope_data(std::vector<std::uint8_t>(475, 80)));
        apply_cat_events(app, *f.ui);
        EXPECT_EQ(app.tuning.frequency == 14'100'000, c.frequency_applied) << c.after_edit.count();
        EXPECT_EQ(app.meters.po, 90);
        EXPECT_EQ(app.scope.line_history.size(), 1u);
        if (c.frequency_applied) {
            EXPECT_EQ(app.tuning.vfo_a.frequency, 14'100'000u);
            // An applied report also sets the last frequency sent, so a later push finds nothing
            // changed.
            EXPECT_EQ(app.link.last_frequency_sent, 14'100'000u);
            EXPECT_EQ(app.tuning.frequency_text, "14.100000");
        }
    }
}

// The ActiveVfo event is applied first, so the frequency and mode reports that follow land on VFO
// B. The mode report's first value becomes the filter. VFO A keeps its own values.
TEST(EventIntake, ReportsFollowTheActiveVfo) {
    AppFixture f;
    StationApp app = f.build({{"frequency_a", "7000000"}, {"frequency_b", "21000000"}});
    TestLink link = TestLink::attach(app, true);
    f.clock.advance(1s);
    link.events.send(CatEvent::with_value(CatEvent::Kind::ActiveVfo, 1));
    link.events.send(CatEvent::frequency_report(21'100'000));
    link.events.send(CatEvent::mode_report(2, Mode::Lsb, true));
    apply_cat_events(app, *f.ui);
    EXPECT_EQ(app.tuning.active_vfo, 1);
    EXPECT_EQ(app.tuning.vfo_a.frequency, 7'000'000u);
    EXPECT_EQ(app.tuning.vfo_b.frequency, 21'100'000u);
    EXPECT_EQ(app.tuning.frequency, 21'100'000u);
    EXPECT_EQ(app.tuning.vfo_b.mode, Mode::Lsb);
    EXPECT_EQ(app.tuning.vfo_b.filter, 2);
    EXPECT_TRUE(app.tuning.vfo_b.is_data_mode);
    EXPECT_EQ(app.tuning.vfo_a.mode, Mode::Usb);
    EXPECT_TRUE(app.tuning.is_data_mode);
}

// Each level's report, stored key and command name the same value: a report of 201 is saved
// under its key and pushed back by its command, and no other level moves.
TEST(EventIntake, ALevelReportReachesItsKeyAndItsCommand) {
    using E = CatEvent::Kind;
    // A level's report kind, its stored key, and the command that pushes it.
    struct Case {
        E report;
        const char* key;
        K set;
    };
    const Case cases[] = {
        {E::AfGain, "af_gain", K::SetAfGain},
        {E::RfGain, "rf_gain", K::SetRfGain},
        {E::Squelch, "squelch", K::SetSquelch},
        {E::MicGain, "mic_gain", K::SetMicGain},
        {E::RfPower, "rf_power", K::SetRfPower},
        {E::CompLevel, "comp_level", K::SetCompLevel},
        {E::MonitorLevel, "monitor_level", K::SetMonitorLevel},
        {E::NoiseBlankerLevel, "noise_blanker_level", K::SetNoiseBlankerLevel},
        {E::NoiseReductionLevel, "noise_reduction_level", K::SetNoiseReductionLevel},
        {E::UsbRxLevel, "usb_rx_level", K::SetUsbRxLevel},
        {E::UsbTxLevel, "usb_tx_level", K::SetUsbTxLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AppFixture f;
        StationApp app = f.build();
        // Snapshot of every stored pair before the report, to show that only one key changes.
        const std::vector<SettingsPair> before = settings_pairs(app);
        TestLink link = TestLink::attach(app, true);
        f.clock.advance(1s);
        link.events.send(CatEvent::with_value(c.report, 201));
        apply_cat_events(app, *f.ui);

        const std::vector<SettingsPair> after = settings_pairs(app);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i) {
            // The matching key now reads "201" and every other key keeps its earlier value.
            EXPECT_EQ(after[i].value, after[i].key == c.key ? "201" : before[i].value)
                << after[i].key;
        }
        // A full push carries the new value under the level's own command.
        push_full_state(app);
        const std::vector<CatCommand> pushed = link.drain();
        EXPECT_NE(std::find(pushed.begin(), pushed.end(), CatCommand::with_value(c.set, 201)),
                  pushed.end());
    }
}

TEST(EventIntake, TwoLinkTextsInOneFrameShowTheSecondAndDisconnectOnce) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    link.events.send(CatEvent::link_lost("first"));
    link.events.send(CatEvent::link_lost("second"));
    apply_cat_events(app, *f.ui);
    EXPECT_EQ(app.status_text, "second");
    EXPECT_FALSE(app.link.connected);
    // The second text replaces the first in the status, but the link is torn down once, so only
    // one Quit goes out.
    EXPECT_EQ(link.drain(), std::vector{CatCommand::quit()}); // one disconnect, one Quit
}

TEST(Reconnection, RetriesReconnectTwiceThenShowTheText) {
    AppFixture f;
    f.ports = {};
    // A pseudo-terminal stands in for a radio that never answers; its slave end opens.
    int master = -1;
    std::string slave = test::open_silent_pty(master);
    StationApp app = f.build({{"port_name", slave}});
    // Two retries allow two automatic reconnections; the third loss is shown to the user.
    app.link.reconnect_retries = 2;
    ASSERT_TRUE(connect(app, f.ui).ok());

    for (int loss = 0; loss < 3; ++loss) {
        TestLink link = TestLink::attach(app, false); // the connection's event channel
        link.events.send(CatEvent::link_lost(kWatchdogText));
        apply_cat_events(app, *f.ui);
        if (loss < 2) {
            // While retries remain, a watchdog loss schedules a reconnection 1.5 s later and shows
            // that delay.
            EXPECT_EQ(app.status_text, "Réaffectation USB... Reconnexion dans 1.5s");
            ASSERT_TRUE(app.link.reconnect_deadline.has_value());
            // At 1499 ms the deadline has not come and nothing connects; one more millisecond
            // reaches it, connect succeeds and the deadline is cleared.
            f.clock.advance(1499ms);
            handle_reconnect_deadline(app, f.ui);
            EXPECT_FALSE(app.link.connected);
            f.clock.advance(1ms);
            handle_reconnect_deadline(app, f.ui);
            EXPECT_TRUE(app.link.connected) << "reconnection " << loss + 1;
            EXPECT_FALSE(app.link.reconnect_deadline.has_value());
        } else {
            // Retries are spent, so the watchdog text is shown as is and no reconnection is
            // scheduled.
            EXPECT_EQ(app.status_text, kWatchdogText);
            EXPECT_FALSE(app.link.reconnect_deadline.has_value());
            EXPECT_FALSE(app.link.connected);
        }
    }
    test::close_pty(master);
}

TEST(Reconnection, AFailedReconnectionShowsItsTextAndStopsRetrying) {
    AppFixture f;
    StationApp app = f.build({{"port_name", "/nonexistent/tty"}});
    app.link.reconnect_retries = 1;
    // A deadline already due, so handle_reconnect_deadline tries to connect at once.
    app.link.reconnect_deadline = f.clock.now();
    ::testing::internal::CaptureStderr();
    handle_reconnect_deadline(app, f.ui);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.status_text,
              "Échec reconnexion automatique : Erreur d'ouverture: No such file or directory");
    // The same text is also written to stderr, followed by a line feed.
    EXPECT_EQ(err, app.status_text + "\n");
    // A failed reconnection drops the remaining retries to zero, so no further attempt follows.
    EXPECT_EQ(app.link.reconnect_retries, 0u);
    EXPECT_FALSE(app.link.connected);
}

// A Space-bar case: latch setting, transmit state before, key events of one frame, state after,
// and push-to-talk values expected in order.
struct SpaceCase {
    const char* name;
    bool tx_lock;
    bool transmitting_before;
    std::vector<SpaceKey> events;
    bool transmitting_after;
    std::vector<bool> ptt_sent;
};

// In hold mode a press keys and a release unkeys; both in one frame send on then off, and a press
// while already transmitting sends nothing. In latch mode each press toggles and releases are
// ignored.
TEST(SpaceBar, HoldKeysWhilePressedAndLatchTogglesOnEachPress) {
    const SpaceCase cases[] = {
        {"hold: press keys", false, false, {{true}}, true, {true}},
        {"hold: release unkeys", false, true, {{false}}, false, {false}},
        {"hold: press and release in one frame",
         false,
         false,
         {{true}, {false}},
         false,
         {true, false}},
        {"hold: press while transmitting does nothing", false, true, {{true}}, true, {}},
        {"latch: press toggles on", true, false, {{true}}, true, {true}},
        {"latch: press toggles off", true, true, {{true}}, false, {false}},
        {"latch: release ignored", true, true, {{false}}, true, {}},
    };
    for (const SpaceCase& c : cases) {
        AppFixture f;
        StationApp app = f.build();
        TestLink link = TestLink::attach(app, true);
        app.transmit.tx_lock = c.tx_lock;
        app.transmit.transmitting = c.transmitting_before;
        // The last argument allows Space to key the radio in this frame.
        handle_space_ptt(app, *f.ui, c.events, true);
        EXPECT_EQ(app.transmit.transmitting, c.transmitting_after) << c.name;
        std::vector<CatCommand> expected;
        for (bool on : c.ptt_sent) {
            expected.push_back(CatCommand::set_ptt(on));
        }
        EXPECT_EQ(link.drain(), expected) << c.name;
    }
}

TEST(SpaceBar, NothingHappensWhenNotAllowed) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    // With Space not allowed, a press neither keys nor sends.
    handle_space_ptt(app, *f.ui, {{true}}, false);
    EXPECT_FALSE(app.transmit.transmitting);
    EXPECT_TRUE(link.drain().empty());
}

// Only a transmission that a held Space keyed ends when Space is let go elsewhere or the
// keyboard leaves the program; the TX button's and the latch's stay.
TEST(SpaceBar, AHeldSpaceEndsWhereverItIsLetGo) {
    struct Case {
        const char* name;
        bool tx_lock;
        bool keyed_by_space; // else by the TX button
        bool released_elsewhere;
        bool keyboard_in_our_windows;
        bool transmitting_after;
    };
    const Case cases[] = {
        {"held: released in another window", false, true, true, true, false},
        {"held: keyboard gone to another program", false, true, false, false, false},
        {"held: focus moved between our windows", false, true, false, true, true},
        {"TX button: Space let go elsewhere", false, false, true, true, true},
        {"TX button: keyboard gone", false, false, false, false, true},
        {"latch: keyboard gone", true, true, false, false, true},
    };
    for (const Case& c : cases) {
        AppFixture f;
        StationApp app = f.build();
        TestLink link = TestLink::attach(app, true);
        app.transmit.tx_lock = c.tx_lock;
        if (c.keyed_by_space) {
            // Keyed through handle_space_ptt, so the app records that Space started this
            // transmission.
            handle_space_ptt(app, *f.ui, {{true}}, true);
        } else {
            app.transmit.transmitting = true;
        }
        ASSERT_TRUE(app.transmit.transmitting) << c.name;
        (void)link.drain();
        // A Space-keyed transmission in hold mode ends when Space is let go in another window or
        // the keyboard leaves the program's windows. Focus moving between its own windows keeps
        // it.
        end_held_space_transmission(app, *f.ui, c.released_elsewhere, c.keyboard_in_our_windows);
        EXPECT_EQ(app.transmit.transmitting, c.transmitting_after) << c.name;
        EXPECT_EQ(link.drain(), c.transmitting_after ? std::vector<CatCommand>{}
                                                     : std::vector{CatCommand::set_ptt(false)})
            << c.name;
    }
}

TEST(RaiseOnFocus, OnlyTheReturnToTheMainWindowRaisesTheShownWindows) {
    AppFixture f;
    StationApp app = f.build();
    app.windows.show_clock_window = true;
    app.scope.scope_show_window = true;
    app.windows.focused_viewport = "vfo_window";
    // A focus change between floating windows raises nothing.
    EXPECT_TRUE(windows_to_raise(app).windows.empty());
    app.windows.focused_viewport = "mid_window"; // between two floating windows
    EXPECT_TRUE(windows_to_raise(app).windows.empty());
    app.windows.focused_viewport = std::string(kMainViewportId);
    // Moving focus back to the main viewport raises each shown window, in this order, and asks for
    // the main window to take focus.
    RaiseRequest raise = windows_to_raise(app);
    EXPECT_EQ(raise.windows, (std::vector{WindowKind::Vfo, WindowKind::Reception, WindowKind::Bands,
                                          WindowKind::Scope, WindowKind::Clock}));
    EXPECT_TRUE(raise.focus_main);
    // Raising happens on the change into the main viewport, so asking again while it keeps focus
    // gives nothing.
    EXPECT_TRUE(windows_to_raise(app).windows.empty()); // still the main window
    // With no focused viewport, nothing is raised and the previous viewport is cleared.
    app.windows.focused_viewport.reset();
    EXPECT_TRUE(windows_to_raise(app).windows.empty());
    EXPECT_FALSE(app.windows.previous_focused_viewport.has_value());
}

// --- the schedule download ---------------------------------------------------------------

// A finished download is taken in by the frame itself, with the bands window hidden: its
// status ends the download and the new schedule reaches the lists.
TEST(WorkerIntake, AFinishedDownloadIsAppliedWithTheBandsWindowHidden) {
    AppFixture f;
    StationApp app = f.build();
    app.windows.show_right_window = false;
    // Tuned to match the schedule's 14074 kHz row, so its station appears in the nearby list.
    app.tuning.frequency = 14'074'000;
    test::HttpServer server([](const std::string&) {
        return test::HttpResponse{200,
                                  "OK",
                                  {},
                                  "kHz;Time;Days;ITU;Station;Lng;Target\n"
                                  "14074;0000-2400;;;Nouvelle Station;F;Eu\n",
                                  {}};
    });
    // Points the download at the local test server through the stored server key.
    ASSERT_TRUE(upsert_settings({{kEibiServerKey, server.base_url()}}).ok());
    start_eibi_download(app, f.ui);
    ASSERT_TRUE(app.eibi.status_rx.has_value());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in real time, every 5 ms for up to 20 s, since the download runs on a worker;
    // status_rx is reset when the finished download is taken in.
    while (app.eibi.status_rx && std::chrono::steady_clock::now() < deadline) {
        take_worker_messages(app, *f.ui);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(app.eibi.status_rx.has_value()) << "the download was never taken in";
    EXPECT_EQ(app.eibi.status_text, "Succès ! 1 station enregistrée.");
    ASSERT_EQ(app.eibi.nearby.size(), 1u);
    EXPECT_EQ(app.eibi.nearby[0].station, "Nouvelle Station");
}

} // namespace
} // namespace talvane
