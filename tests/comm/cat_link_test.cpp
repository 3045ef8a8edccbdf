// The CAT link thread against the fake radio on a pseudo-terminal: what goes on the wire and
// when, what comes back as events, and how the link ends.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "link_harness.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::body;
using test::Bytes;
using test::FakeRadio;
using test::LinkUnderTest;
using test::ms_between;
using test::PrintTo;
using test::ReceivedFrame;
using K = CatEvent::Kind;

const std::vector<std::string> kRotation = {
    "03",          "04",    "07",    "0F",    "14 01", "14 02", "14 03", "14 0A",
    "14 0B",       "14 0E", "14 15", "16 02", "11",    "16 12", "1C 01", "1A 05 00 60",
    "1A 05 00 65", "16 22", "16 40", "14 12", "14 06", "27 15",
};

bool is_rx_meter(const std::string& b) {
    return b == "15 01" || b == "15 02";
}
bool is_tx_meter(const std::string& b) {
    return b == "15 11" || b == "15 12" || b == "15 13" || b == "15 14";
}
bool is_ptt_poll(const std::string& b) {
    return b == "1C 00";
}
bool is_rotation(const std::string& b) {
    return std::find(kRotation.begin(), kRotation.end(), b) != kRotation.end();
}

std::vector<ReceivedFrame> only(const std::vector<ReceivedFrame>& all,
                                bool (*keep)(const std::string&)) {
    std::vector<ReceivedFrame> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const ReceivedFrame& f) { return keep(body(f.bytes)); });
    return out;
}

// Checks the gaps between consecutive frames. The link keeps each period at write time; the
// fake may read a frame late under load, which shortens one gap and lengthens the next, so
// the median and the mean are checked rather than the shortest gap.
void expect_period(const std::vector<ReceivedFrame>& frames, double period_ms, double max_mean_ms,
                   const char* what) {
    ASSERT_GE(frames.size(), 8u) << what;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        gaps.push_back(ms_between(frames[i - 1].at, frames[i].at));
    }
    const double mean =
        std::accumulate(gaps.begin(), gaps.end(), 0.0) / static_cast<double>(gaps.size());
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double median = gaps[gaps.size() / 2];
    EXPECT_GE(median, period_ms - 5) << what;
    EXPECT_GE(mean, period_ms - 3) << what;
    EXPECT_LE(mean, max_mean_ms) << what;
}

std::size_t count_rotation(const std::vector<ReceivedFrame>& all) {
    return only(test::from_program(all), is_rotation).size();
}

TEST(EmitCatEvent, CopiesToTheGuiRepaintsIfTakenThenHandsTheEventToTheBridge) {
    struct Case {
        bool gui_alive, with_bridge, bridge_alive;
        int repaints;
    };
    const Case cases[] = {
        {true, false, false, 1}, {true, true, true, 1},
        {false, true, true, 0}, // the GUI gone: no repaint, the bridge still fed
        {true, true, false, 1}, // the bridge thread gone
        {false, true, false, 0},
    };
    for (const Case& c : cases) {
        auto [gui_tx, gui_rx] = make_channel<CatEvent>();
        auto [bridge_tx, bridge_rx] = make_channel<CatEvent>();
        if (!c.gui_alive) {
            auto dropped = std::move(gui_rx);
        }
        if (!c.bridge_alive) {
            auto dropped = std::move(bridge_rx);
        }
        test::RepaintCounter ui;
        const CatEvent line = CatEvent::scope_data({1, 2, 3});
        emit_cat_event(line, gui_tx, &ui, c.with_bridge ? &bridge_tx : nullptr);
        EXPECT_EQ(ui.repaints.load(), c.repaints);
        if (c.gui_alive) {
            EXPECT_EQ(gui_rx.try_recv(), line);
        }
        if (c.with_bridge && c.bridge_alive) {
            EXPECT_EQ(bridge_rx.try_recv(), line);
        }
    }
    // Without a UI context nothing is asked, and the GUI still gets its copy.
    auto [gui_tx, gui_rx] = make_channel<CatEvent>();
    emit_cat_event(CatEvent::meter_reading(2, 9), gui_tx, nullptr, nullptr);
    EXPECT_EQ(gui_rx.try_recv(), CatEvent::meter_reading(2, 9));
}

// A new sweep is shown at the display's pace; every other report waits for the slower one.
TEST(EmitCatEvent, OnlyAScopeLineAsksForAPromptRepaint) {
    const std::pair<CatEvent, int> cases[] = {
        {CatEvent::scope_data({1, 2, 3}), 1},
        {CatEvent::meter_reading(2, 9), 0},
        {CatEvent::frequency_report(14'074'000), 0},
        {CatEvent::link_lost("x"), 0},
    };
    for (const auto& [event, prompt] : cases) {
        auto [gui_tx, gui_rx] = make_channel<CatEvent>();
        test::RepaintCounter ui;
        emit_cat_event(event, gui_tx, &ui, nullptr);
        EXPECT_EQ(ui.repaints.load(), 1) << static_cast<int>(event.kind);
        EXPECT_EQ(ui.prompt.load(), prompt) << static_cast<int>(event.kind);
    }
}

TEST(CatLink, OpeningFailureAnswersTheErrorAndDropsTheChannelEnds) {
    LinkUnderTest link("/dev/talvane-no-such-port");
    ASSERT_FALSE(link.status.ok());
    EXPECT_EQ(link.status.error(), "Erreur d'ouverture: No such file or directory");
    EXPECT_TRUE(link.wait_ended(0ms + 10ms));
    EXPECT_FALSE(link.commands.send(CatCommand::set_ptt(true)));
}

TEST(CatLink, PollsOnTheReceptionScheduleOnTheWire) {
    FakeRadio radio;
    LinkUnderTest link(radio);
    ASSERT_TRUE(link.status.ok()) << link.status.error();
    // A full rotation and the first step of the next.
    ASSERT_TRUE(radio.wait_for([](auto& all) { return count_rotation(all) >= 23; }, 6s));
    const auto sent = test::from_program(radio.frames());

    // The first poll comes after the start pause and a whole meter period.
    ASSERT_FALSE(sent.empty());
    EXPECT_GE(ms_between(link.started, sent.front().at), 190);
    EXPECT_EQ(body(sent.front().bytes), "15 01");

    for (const ReceivedFrame& f : sent) {
        const std::string b = body(f.bytes);
        EXPECT_TRUE(is_rx_meter(b) || is_ptt_poll(b) || is_rotation(b)) << b;
    }
    const auto rotation = only(sent, is_rotation);
    for (std::size_t i = 0; i < rotation.size(); ++i) {
        EXPECT_EQ(body(rotation[i].bytes), kRotation[i % kRotation.size()]) << i;
    }
    expect_period(rotation, 150, 260, "rotation");
    const auto meters = only(sent, is_rx_meter);
    for (std::size_t i = 0; i < meters.size(); ++i) {
        EXPECT_EQ(body(meters[i].bytes), i % 2 == 0 ? "15 01" : "15 02") << i;
    }
    expect_period(meters, 40, 80, "meters");
    expect_period(only(sent, is_ptt_poll), 80, 140, "push-to-talk");
}

TEST(CatLink, PollsOnlyTransmitMetersAndPttWhileTransmitting) {
    FakeRadio radio;
    LinkUnderTest link(radio);
    ASSERT_TRUE(radio.wait_for([](auto& all) { return count_rotation(all) >= 4; }, 3s));
    ASSERT_TRUE(link.commands.send(CatCommand::set_ptt(true)));
    const Bytes key = test::civ_frame(0x94, 0xE0, {0x1C, 0x00, 0x01});
    ASSERT_TRUE(radio.wait_for_frame(key, 1s));
    // A transmission long enough for its polling periods to show.
    ASSERT_TRUE(radio.wait_for(
        [&](auto& all) {
            const auto sent = test::from_program(all);
            const auto keyed = std::find_if(sent.begin(), sent.end(),
                                            [&](const ReceivedFrame& f) { return f.bytes == key; });
            return keyed != sent.end() &&
                   std::count_if(keyed + 1, sent.end(), [](const ReceivedFrame& f) {
                       return is_ptt_poll(body(f.bytes));
                   }) >= 10;
        },
        5s));
    // The operator releases the key on the radio: its next push-to-talk reply says so.
    radio.update([](test::RadioState& s) { s.ptt = false; });
    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE(radio.wait_for(
        [&](auto& all) {
            return std::any_of(all.begin(), all.end(), [&](const ReceivedFrame& f) {
                return f.at > released && is_rotation(body(f.bytes));
            });
        },
        1s));
    // A push-to-talk poll and a reception meter after the release as well.
    ASSERT_TRUE(radio.wait_for(
        [&](auto& all) {
            const auto after_release = [&](bool (*kind)(const std::string&)) {
                return std::any_of(all.begin(), all.end(), [&](const ReceivedFrame& f) {
                    return f.at > released && kind(body(f.bytes));
                });
            };
            return after_release(is_ptt_poll) && after_release(is_rx_meter);
        },
        2s));

    const auto sent = test::from_program(radio.frames());
    const auto keyed = std::find_if(sent.begin(), sent.end(),
                                    [&](const ReceivedFrame& f) { return f.bytes == key; });
    ASSERT_NE(keyed, sent.end());
    const std::vector<ReceivedFrame> before(sent.begin(), keyed);
    // Transmitting until the push-to-talk poll answered "off": the first one after the
    // release, or the last one before it when the radio answered it after the release.
    auto answered_off = std::find_if(keyed + 1, sent.end(), [&](const ReceivedFrame& f) {
        return f.at > released && is_ptt_poll(body(f.bytes));
    });
    ASSERT_NE(answered_off, sent.end());
    auto last_before = std::find_if(
        std::make_reverse_iterator(answered_off), std::make_reverse_iterator(keyed + 1),
        [&](const ReceivedFrame& f) { return is_ptt_poll(body(f.bytes)); });
    if (last_before != std::make_reverse_iterator(keyed + 1)) {
        const auto candidate = std::prev(last_before.base());
        const bool reception_before_next =
            std::any_of(candidate + 1, answered_off, [&](const ReceivedFrame& f) {
                const std::string b = body(f.bytes);
                return !is_tx_meter(b) && !is_ptt_poll(b);
            });
        if (reception_before_next) {
            answered_off = candidate;
        }
    }
    const std::vector<ReceivedFrame> during(keyed + 1, answered_off + 1);
    const std::vector<ReceivedFrame> after(answered_off + 1, sent.end());

    for (const ReceivedFrame& f : during) {
        const std::string b = body(f.bytes);
        EXPECT_TRUE(is_tx_meter(b) || is_ptt_poll(b)) << b;
    }
    const auto tx_meters = only(during, is_tx_meter);
    ASSERT_GE(tx_meters.size(), 8u);
    for (std::size_t i = 0; i < tx_meters.size(); ++i) {
        EXPECT_EQ(body(tx_meters[i].bytes), fmt::format("15 {}", 11 + i % 4)) << i;
    }
    expect_period(tx_meters, 40, 80, "transmit meters");
    expect_period(only(during, is_ptt_poll), 80, 140, "push-to-talk");

    // Back on reception: the rotation goes on at once from where it stopped, and the
    // reception meters keep alternating across the transmission.
    const auto rot_before = only(before, is_rotation);
    const auto rot_after = only(after, is_rotation);
    ASSERT_FALSE(rot_before.empty());
    ASSERT_FALSE(rot_after.empty());
    const auto last = std::find(kRotation.begin(), kRotation.end(), body(rot_before.back().bytes));
    EXPECT_EQ(body(rot_after.front().bytes), kRotation[(last - kRotation.begin() + 1) % 22]);
    EXPECT_LT(ms_between(answered_off->at, rot_after.front().at), 140); // not a period later
    auto rx_meters = only(before, is_rx_meter);
    const auto rx_after = only(after, is_rx_meter);
    rx_meters.insert(rx_meters.end(), rx_after.begin(), rx_after.end());
    for (std::size_t i = 0; i < rx_meters.size(); ++i) {
        EXPECT_EQ(body(rx_meters[i].bytes), i % 2 == 0 ? "15 01" : "15 02") << i;
    }
}

TEST(CatLink, DecodesRepliesAndReportsIntoEventsWithOneRepaintEach) {
    FakeRadio radio(FakeRadio::Options{.address = 0x94, .frequency = 7'050'000});
    radio.update([](test::RadioState& s) {
        s.mode = Mode::Cw;
        s.filter = 2;
        s.split = true;
        s.levels[0x01] = 128;
        s.meters[0x02] = 120;
    });
    LinkUnderTest link(radio);
    EXPECT_TRUE(link.wait_event(CatEvent::meter_reading(0x02, 120), 2s));
    EXPECT_TRUE(link.wait_event(CatEvent::frequency_report(7'050'000), 2s));
    EXPECT_TRUE(link.wait_event(CatEvent::mode_report(2, Mode::Cw, false), 2s));
    EXPECT_TRUE(link.wait_event(CatEvent::with_flag(K::Split, true), 2s));
    EXPECT_TRUE(link.wait_event(CatEvent::with_value(K::AfGain, 128), 2s));

    // Another device on the bus and the link's own echo are not the radio.
    const std::uint8_t freq[] = {0x00, 0x00, 0x40, 0x07, 0x14, 0x00};
    radio.inject(test::civ_frame(0xE0, 0x98, freq));
    radio.inject(test::civ_frame(0x94, 0xE0, freq));
    // The radio's own broadcast when the operator turns the dial.
    radio.send_transceive_frequency(10'136'000);
    EXPECT_TRUE(link.wait_event(CatEvent::frequency_report(10'136'000), 1s));

    link.stop.set();
    ASSERT_TRUE(link.wait_ended(1s));
    EXPECT_EQ(
        std::count(link.seen.begin(), link.seen.end(), CatEvent::frequency_report(14'074'000)), 0);
    EXPECT_EQ(link.ui->repaints.load(), static_cast<int>(link.seen.size()));
    EXPECT_EQ(link.ui->delayed.load(), 0);
}

TEST(CatLink, AsksNoRepaintOnceTheGuiHasDroppedItsReceiver) {
    FakeRadio radio;
    LinkUnderTest link(radio);
    ASSERT_TRUE(link.wait_kind(K::Meter, 2s));
    { auto dropped = std::move(link.events); }
    const int before = link.ui->repaints.load();
    const std::size_t polled = radio.frames().size();
    // Still running and answered, and not one repaint asked meanwhile.
    EXPECT_TRUE(radio.wait_for([&](auto& all) { return all.size() > polled + 10; }, 5s));
    EXPECT_EQ(link.ui->repaints.load(), before);
}

TEST(CatLink, StreamsScopeLinesOnceTheScopeIsEnabled) {
    FakeRadio radio;
    radio.update([](test::RadioState& s) { s.scope_half_span = 100'000; });
    LinkUnderTest link(radio);
    ASSERT_TRUE(link.commands.send(CatCommand::set_scope_enabled(true)));
    ASSERT_TRUE(link.wait_event(CatEvent::scope_span(200'000), 2s));
    // Each line is one whole sweep of the radio, in the order sent.
    std::vector<CatEvent> lines;
    while (lines.size() < 10) {
        auto line = link.wait_kind(K::ScopeData, 1s);
        ASSERT_TRUE(line);
        lines.push_back(*line);
        link.seen.clear();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].line, test::make_sweep_points(std::uint32_t(i))) << i;
    }
    ASSERT_TRUE(link.commands.send(CatCommand::set_scope_enabled(false)));
    ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(0x94, 0xE0, {0x27, 0x11, 0x00}), 1s));
    std::this_thread::sleep_for(100ms);
    const std::uint64_t stopped_at = radio.sweeps_sent();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(radio.sweeps_sent(), stopped_at);
}

TEST(CatLink, SilentRadioIsLostAfterTheWatchdogOnce) {
    FakeRadio radio;
    radio.set_powered(false);
    radio.set_echo(true); // the link's own frames come back, as on a CI-V bus
    std::atomic<bool> chatting{true};
    // Another radio on the bus keeps talking to the controller.
    std::thread other([&] {
        while (chatting) {
            radio.inject(test::civ_frame(0xE0, 0x98, {0xFB}));
            std::this_thread::sleep_for(100ms);
        }
    });
    LinkUnderTest link(radio);
    const auto lost = link.wait_kind(K::LinkLost, 4s);
    const double after = link.seconds_since_start();
    chatting = false;
    other.join();
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->text, kWatchdogText);
    EXPECT_EQ(lost->text,
              "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)");
    EXPECT_GE(after, 2.65);
    EXPECT_LE(after, 3.5);
    EXPECT_TRUE(link.wait_ended(500ms));
    EXPECT_EQ(link.seen.size(), 1u);
}

TEST(CatLink, HangUpOfThePortEndsTheLinkWithItsText) {
    FakeRadio radio;
    LinkUnderTest link(radio);
    ASSERT_TRUE(link.wait_kind(K::Meter, 2s));
    radio.hang_up();
    const auto hung = std::chrono::steady_clock::now();
    const auto lost = link.wait_kind(K::LinkLost, 1s);
    ASSERT_TRUE(lost);
    EXPECT_LE(ms_between(hung, std::chrono::steady_clock::now()), 500);
    EXPECT_EQ(lost->text, fmt::format("Liaison série perdue : {}", std::strerror(EIO)));
    EXPECT_TRUE(link.wait_ended(500ms));
}

// Where the power-on burst starts in what the radio read, and when it arrived.
std::optional<test::SteadyInstant> burst_arrival(const FakeRadio& radio, std::uint8_t address) {
    Bytes stream;
    std::optional<test::SteadyInstant> first;
    for (const auto& chunk : radio.raw()) {
        if (!first) {
            first = chunk.at;
        }
        stream.insert(stream.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    Bytes burst(150, 0xFE);
    for (int b : {0xFE, 0xFE, int(address), 0xE0, 0x18, 0x01, 0xFD}) {
        burst.push_back(static_cast<std::uint8_t>(b));
    }
    // The burst is the first thing written.
    if (stream.size() < burst.size() || !std::equal(burst.begin(), burst.end(), stream.begin())) {
        return std::nullopt;
    }
    return first;
}

struct PowerOnCase {
    std::chrono::milliseconds wake_after;
    double polls_resume_ms; // after the burst arrived
};

std::string label_of(const PowerOnCase& c) {
    return fmt::format("wake_after_{}ms", c.wake_after.count());
}

class CatLinkPowerOn : public testing::TestWithParam<PowerOnCase> {};

// The burst wakes a sleeping radio; no poll goes out until it answers, or until 5 s after
// the command, and the watchdog does not fire meanwhile.
TEST_P(CatLinkPowerOn, BurstThenGraceUntilTheFirstAnswerOrFiveSeconds) {
    const PowerOnCase c = GetParam();
    FakeRadio radio;
    radio.set_powered(false);
    radio.set_wake_delay(c.wake_after);
    LinkUnderTest link(radio);
    ASSERT_TRUE(link.commands.send(CatCommand::set_power(true)));
    ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(0x94, 0xE0, {0x18, 0x01}), 1s));
    const auto burst = burst_arrival(radio, 0x94);
    ASSERT_TRUE(burst) << "not a burst of 150 FE and the power-on frame";
    EXPECT_GE(ms_between(link.started, *burst), 150 + 350);

    ASSERT_TRUE(radio.wait_for([](auto& all) { return test::from_program(all).size() >= 2; },
                               std::chrono::milliseconds(int(c.polls_resume_ms) + 1000)));
    const auto sent = test::from_program(radio.frames());
    EXPECT_NEAR(ms_between(*burst, sent[1].at), c.polls_resume_ms, 400) << body(sent[1].bytes);

    // The radio is awake and answering; the link runs on.
    const auto woke = *burst + c.wake_after;
    std::this_thread::sleep_until(woke + 300ms);
    EXPECT_TRUE(link.wait_event([&](const CatEvent& e) { return e.kind == K::Meter; }, 500ms));
    for (const CatEvent& e : link.seen) {
        EXPECT_NE(e.kind, K::LinkLost) << e.text;
    }
}

INSTANTIATE_TEST_SUITE_P(WakeTimes, CatLinkPowerOn,
                         testing::Values(PowerOnCase{1500ms, 1500}, // the answer ends the grace
                                         PowerOnCase{5500ms,
                                                     5000 - 350}), // the grace runs out first
                         test::ByLabel());

TEST(CatLink, PortErrorsAreIgnoredUntilTheGraceEnds) {
    FakeRadio radio;
    radio.set_powered(false);
    radio.set_wake_delay(std::nullopt);
    LinkUnderTest link(radio);
    ASSERT_TRUE(link.commands.send(CatCommand::set_power(true)));
    ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(0x94, 0xE0, {0x18, 0x01}), 1s));
    const auto burst = burst_arrival(radio, 0x94);
    ASSERT_TRUE(burst);
    std::this_thread::sleep_for(300ms);
    radio.hang_up();
    const auto lost = link.wait_kind(K::LinkLost, 6s);
    ASSERT_TRUE(lost);
    EXPECT_NEAR(ms_between(*burst, std::chrono::steady_clock::now()), 5000 - 350, 400);
    EXPECT_EQ(lost->text, fmt::format("Liaison série perdue : {}", std::strerror(EIO)));
}

// Disconnect while transmitting: push-to-talk off and Quit are queued, then the flag is set
// at once. The radio must be released before the link ends; nothing after Quit is written.
TEST(CatLink, StopFlagStillWritesTheCommandsQueuedBeforeIt) {
    FakeRadio radio;
    for (int round = 0; round < 3; ++round) {
        radio.clear_received();
        LinkUnderTest link(radio);
        ASSERT_TRUE(link.wait_kind(K::Meter, 2s));
        ASSERT_TRUE(link.commands.send(CatCommand::set_ptt(true)));
        ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(0x94, 0xE0, {0x1C, 0x00, 0x01}), 1s));
        ASSERT_TRUE(radio.state().ptt);
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * round));

        link.commands.send(CatCommand::set_ptt(false));
        link.commands.send(CatCommand::quit());
        link.commands.send(CatCommand::set_frequency(7'000'000));
        link.stop.set();
        ASSERT_TRUE(link.wait_ended(1s)) << round;
        EXPECT_TRUE(radio.wait_for_frame(test::civ_frame(0x94, 0xE0, {0x1C, 0x00, 0x00}), 200ms))
            << round;
        EXPECT_FALSE(radio.state().ptt) << round;
        EXPECT_EQ(radio.count(test::civ_frame(0x94, 0xE0, {0x05, 0x00, 0x00, 0x00, 0x07, 0x00})),
                  0u);
    }
}

TEST(CatLink, RunsWithoutABridgeWhenItsPortDoesNotOpen) {
    FakeRadio radio;
    LinkUnderTest link(radio, std::string("/dev/talvane-no-such-bridge"));
    ASSERT_TRUE(link.status.ok());
    EXPECT_TRUE(link.wait_event(CatEvent::frequency_report(14'074'000), 2s));
}

} // namespace
} // namespace talvane
