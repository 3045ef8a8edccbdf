#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comm/cat_poll.hpp"
#include "station/radio_model.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;

// The polls of an IC-7300 as the bytes between FE FE 94 E0 and FD.
std::string body(const Bytes& frame) {
    EXPECT_GE(frame.size(), 6u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{0xFE, 0xFE, 0x94, 0xE0}));
    EXPECT_EQ(frame.back(), 0xFD);
    return fmt::format("{:02X}", fmt::join(frame.begin() + 4, frame.end() - 1, " "));
}

const std::vector<std::string> kRotation = {
    "03",          "04",    "07",    "0F",    "14 01", "14 02", "14 03", "14 0A",
    "14 0B",       "14 0E", "14 15", "16 02", "11",    "16 12", "1C 01", "1A 05 00 60",
    "1A 05 00 65", "16 22", "16 40", "14 12", "14 06", "27 15",
};

struct Sent {
    Duration at;
    std::string body;
};

// Runs passes every `step` from `from` to `to` (relative to the schedule's start).
std::vector<Sent> run(PollSchedule& s, Instant start, Duration from, Duration to, Duration step,
                      bool transmitting) {
    std::vector<Sent> sent;
    std::vector<const Bytes*> due;
    for (Duration t = from; t < to; t += step) {
        due.clear();
        s.take_due(start + t, transmitting, false, due);
        for (const Bytes* f : due) {
            sent.push_back({t, body(*f)});
        }
    }
    return sent;
}

std::vector<Sent> only(const std::vector<Sent>& all, auto keep) {
    std::vector<Sent> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                 [&](const Sent& s) { return keep(s.body); });
    return out;
}

bool is_rx_meter(const std::string& b) {
    return b == "15 01" || b == "15 02";
}
bool is_tx_meter(const std::string& b) {
    return b.starts_with("15 1");
}
bool is_ptt(const std::string& b) {
    return b == "1C 00";
}

TEST(PollSchedule, ReceptionPollsMetersPttAndTheRotationOnTheirTimers) {
    const Instant start{};
    PollSchedule s(0x94, start);
    // 15 ms passes, as the link runs without traffic.
    const auto sent = run(s, start, 0ms, 3500ms, 15ms, false);

    const auto meters = only(sent, is_rx_meter);
    ASSERT_GT(meters.size(), 10u);
    EXPECT_EQ(meters[0].at, 45ms); // first pass at or after 40 ms
    for (std::size_t i = 0; i < meters.size(); ++i) {
        EXPECT_EQ(meters[i].body, i % 2 == 0 ? "15 01" : "15 02") << i;
        if (i > 0) {
            EXPECT_EQ(meters[i].at - meters[i - 1].at, 45ms);
        }
    }
    const auto ptt = only(sent, is_ptt);
    ASSERT_GT(ptt.size(), 10u);
    for (std::size_t i = 1; i < ptt.size(); ++i) {
        EXPECT_EQ(ptt[i].at - ptt[i - 1].at, 90ms);
    }
    const auto rotation =
        only(sent, [](const std::string& b) { return !is_rx_meter(b) && !is_ptt(b); });
    ASSERT_EQ(rotation.size(), 23u); // 3.5 s at one step per 150 ms
    for (std::size_t i = 0; i < rotation.size(); ++i) {
        EXPECT_EQ(rotation[i].body, kRotation[i % 22]) << i;
        EXPECT_EQ(rotation[i].at, 150ms * (i + 1));
    }
}

TEST(PollSchedule, NothingIsDueBeforeItsPeriodAndOrderWithinAPassIsFixed) {
    const Instant start{};
    PollSchedule s(0x94, start);
    std::vector<const Bytes*> due;
    s.take_due(start + 39ms, false, false, due);
    EXPECT_TRUE(due.empty());
    // One late pass: all three timers are due together, in table order, and are then reset.
    s.take_due(start + 150ms, false, false, due);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(body(*due[0]), "15 01");
    EXPECT_EQ(body(*due[1]), "1C 00");
    EXPECT_EQ(body(*due[2]), "03");
    due.clear();
    s.take_due(start + 189ms, false, false, due);
    EXPECT_TRUE(due.empty());
}

TEST(PollSchedule, TheRotationWaitsWhileCommandsWaitAndResumesAtItsStep) {
    const Instant start{};
    PollSchedule s(0x94, start);
    std::vector<const Bytes*> due;
    s.take_due(start + 150ms, false, false, due);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(body(*due[2]), "03");
    // Commands still waiting: meters and push-to-talk go on, the rotation holds its step.
    due.clear();
    s.take_due(start + 300ms, false, true, due);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(body(*due[0]), "15 02");
    EXPECT_EQ(body(*due[1]), "1C 00");
    due.clear();
    s.take_due(start + 450ms, false, false, due);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(body(*due[2]), "04");
}

// Passes of 80 ms (a stream of commands): a step every 150 ms on average all the same.
TEST(PollSchedule, TheRotationKeepsItsPaceThroughLongPasses) {
    const Instant start{};
    PollSchedule s(0x94, start);
    std::vector<const Bytes*> due;
    std::size_t steps = 0;
    for (auto t = 80ms; t <= 9920ms; t += 80ms) {
        due.clear();
        s.take_due(start + t, false, false, due);
        steps += static_cast<std::size_t>(std::count_if(due.begin(), due.end(), [](const Bytes* p) {
            return !body(*p).starts_with("15 ") && body(*p) != "1C 00";
        }));
    }
    // 9.9 s of rotation is 66 steps; one step every other pass would be 62.
    EXPECT_GE(steps, 65u);
}

// No menu item known, no poll: the IC-7100's rotation has no USB audio step.
TEST(PollSchedule, TheRotationAsksForTheModelsOwnUsbItems) {
    const auto usb_steps = [](const CivModelCommands& commands) {
        PollSchedule s(0x94, Instant{}, commands);
        std::vector<std::string> out;
        for (const Bytes& poll : s.rotation()) {
            if (body(poll).starts_with("1A 05")) {
                out.push_back(body(poll));
            }
        }
        return out;
    };
    EXPECT_EQ(usb_steps(kDefaultModelCommands),
              (std::vector<std::string>{"1A 05 00 60", "1A 05 00 65"}));
    EXPECT_EQ(usb_steps(radio_model_info(RadioModel::Ic705).commands),
              (std::vector<std::string>{"1A 05 01 10", "1A 05 01 16"}));
    EXPECT_EQ(usb_steps(radio_model_info(RadioModel::Ic7100).commands),
              (std::vector<std::string>{"1A 05 00 89"}));
    EXPECT_EQ(PollSchedule(0x88, Instant{}, radio_model_info(RadioModel::Ic7100).commands)
                  .rotation()
                  .size(),
              kRotationSteps - 1);
}

TEST(PollSchedule, TransmitPollsOnlyItsMetersAndPttAndKeepsEveryCounterInPlace) {
    const Instant start{};
    PollSchedule s(0x94, start);
    auto rx1 = run(s, start, 0ms, 480ms, 15ms, false);
    auto tx1 = run(s, start, 480ms, 780ms, 15ms, true);
    auto rx2 = run(s, start, 780ms, 1200ms, 15ms, false);
    auto tx2 = run(s, start, 1200ms, 1500ms, 15ms, true);

    for (const auto& tx : {tx1, tx2}) {
        for (const Sent& p : tx) {
            EXPECT_TRUE(is_tx_meter(p.body) || is_ptt(p.body)) << p.body;
        }
    }
    // The transmit meters cycle 11, 12, 13, 14 across both transmissions.
    std::vector<Sent> tx_all = tx1;
    tx_all.insert(tx_all.end(), tx2.begin(), tx2.end());
    const auto tx_meters = only(tx_all, is_tx_meter);
    ASSERT_GT(tx_meters.size(), 8u);
    for (std::size_t i = 0; i < tx_meters.size(); ++i) {
        EXPECT_EQ(tx_meters[i].body, fmt::format("15 {}", 11 + i % 4)) << i;
    }
    // The reception meters alternate across the transmission between them.
    std::vector<Sent> rx_all = rx1;
    rx_all.insert(rx_all.end(), rx2.begin(), rx2.end());
    const auto rx_meters = only(rx_all, is_rx_meter);
    for (std::size_t i = 0; i < rx_meters.size(); ++i) {
        EXPECT_EQ(rx_meters[i].body, i % 2 == 0 ? "15 01" : "15 02") << i;
    }
    // The rotation goes on where it stopped, at once when reception resumes.
    const auto rot1 = only(rx1, [](auto& b) { return !is_rx_meter(b) && !is_ptt(b); });
    const auto rot2 = only(rx2, [](auto& b) { return !is_rx_meter(b) && !is_ptt(b); });
    ASSERT_EQ(rot1.size(), 3u);
    ASSERT_FALSE(rot2.empty());
    EXPECT_EQ(rot2[0].body, kRotation[3]);
    EXPECT_EQ(rot2[0].at, 780ms);
}

} // namespace
} // namespace talvane
