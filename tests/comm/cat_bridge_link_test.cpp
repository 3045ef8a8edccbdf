// The CAT bridge as another program sees it: a client on the far end of a virtual null-modem
// cable, the link connected to the fake radio.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unistd.h>

#include "comm/cat_bridge.hpp"
#include "comm/civ_frame.hpp"
#include "link_harness.hpp"
#include "platform/serial_port.hpp"
#include "support/null_modem.hpp"
#include "support/param_name.hpp"
#include "support/socat_cable.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::BridgeClient;
using test::Bytes;
using test::FakeRadio;
using test::LinkUnderTest;
using test::NullModem;
using test::on_path;
using test::PrintTo;
using K = CatEvent::Kind;

Bytes to_radio(std::initializer_list<std::uint8_t> body) {
    return test::civ_frame(0x94, 0xE0, body);
}
Bytes from_radio(std::initializer_list<std::uint8_t> body) {
    return test::civ_frame(0xE0, 0x94, body);
}

TEST(CatBridgeLink, ServesAClientFromTheRadiosReportsAndForwardsItsSets) {
    FakeRadio radio(FakeRadio::Options{.address = 0x94, .frequency = 10'136'000});
    radio.update([](test::RadioState& s) {
        s.mode = Mode::Lsb;
        s.filter = 2;
    });
    NullModem cable;
    LinkUnderTest link(radio, cable.path_a());
    ASSERT_TRUE(link.wait_event(CatEvent::mode_report(2, Mode::Lsb, false), 2s));
    BridgeClient client(cable.path_b());
    // The bridge's cache takes the radio's reports on its next pass.
    ASSERT_TRUE(
        client.ask_until(to_radio({0x03}), from_radio({0x03, 0x00, 0x60, 0x13, 0x10, 0x00})));
    ASSERT_TRUE(client.ask_until(to_radio({0x04}), from_radio({0x04, 0x00, 0x02})));

    EXPECT_EQ(client.ask(to_radio({0x03})), from_radio({0x03, 0x00, 0x60, 0x13, 0x10, 0x00}));
    EXPECT_EQ(client.ask(to_radio({0x04})), from_radio({0x04, 0x00, 0x02}));
    EXPECT_EQ(client.ask(to_radio({0x26, 0x00})), from_radio({0x26, 0x00, 0x00, 0x00, 0x02}));

    const Bytes tune = to_radio({0x05, 0x00, 0x00, 0x10, 0x07, 0x00});
    EXPECT_EQ(client.ask(tune), from_radio({0xFB}));
    EXPECT_TRUE(radio.wait_for_frame(tune, 500ms));
    EXPECT_EQ(client.ask(to_radio({0x1C, 0x00, 0x01})), from_radio({0xFB}));
    EXPECT_TRUE(radio.wait_for_frame(to_radio({0x1C, 0x00, 0x01}), 500ms));
    EXPECT_EQ(client.ask(to_radio({0x1C, 0x00, 0x00})), from_radio({0xFB}));
    EXPECT_TRUE(radio.wait_for_frame(to_radio({0x1C, 0x00, 0x00}), 500ms));
    EXPECT_EQ(client.ask(to_radio({0x06, 0x01, 0x01})), from_radio({0xFA}));

    // Only frames from a controller to the radio are answered.
    EXPECT_FALSE(client.ask(test::civ_frame(0x94, 0xE2, {0x03}), 100ms));
    EXPECT_FALSE(client.ask(test::civ_frame(0xE0, 0x94, {0x03}), 100ms));
    EXPECT_FALSE(client.ask(test::civ_frame(0x98, 0xE0, {0x03}), 100ms));
    EXPECT_EQ(radio.count(tune), 1u);
}

TEST(CatBridgeLink, OutlivesTheLinkUntilTheStopFlag) {
    FakeRadio radio(FakeRadio::Options{.address = 0x94, .frequency = 3'573'000});
    NullModem cable;
    LinkUnderTest link(radio, cable.path_a());
    ASSERT_TRUE(link.wait_event(CatEvent::frequency_report(3'573'000), 2s));
    BridgeClient client(cable.path_b());
    const Bytes report = from_radio({0x03, 0x00, 0x30, 0x57, 0x03, 0x00});
    ASSERT_TRUE(client.ask_until(to_radio({0x03}), report));
    radio.hang_up();
    ASSERT_TRUE(link.wait_kind(K::LinkLost, 1s));
    ASSERT_TRUE(link.wait_ended(500ms));

    // Still answering from its cache, and acknowledging what it can no longer forward.
    EXPECT_EQ(client.ask(to_radio({0x03})), report);
    EXPECT_EQ(client.ask(to_radio({0x1C, 0x00, 0x01})), from_radio({0xFB}));
    link.stop.set();
    EXPECT_TRUE(client.ask_until_unanswered(to_radio({0x03})));
}

TEST(CatBridgeLink, OpeningFailureNamesTheVirtualPort) {
    auto [command_tx, command_rx] = make_channel<CatCommand>();
    auto [event_tx, event_rx] = make_channel<CatEvent>();
    auto [gui_tx, gui_rx] = make_channel<CatEvent>();
    const Status status =
        start_cat_bridge("/dev/talvane-no-such-bridge", 115200, 0x94, 74'800'000, command_tx,
                         std::move(event_rx), std::move(gui_tx), nullptr, StopFlag());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(),
              "Erreur d'ouverture du port proxy virtuel: No such file or directory");
    EXPECT_FALSE(event_tx.send(CatEvent::frequency_report(7'000'000))); // receiver dropped
}

// The client keyed the radio and its port died: the bridge asks for the release and says it
// has ended.
TEST(CatBridgeLink, WhenItsPortFailsReleasesWhatItKeyedAndSaysSo) {
    // The fake radio's pty stands in for the client's end: it records the bridge's answers.
    FakeRadio peer;
    auto [command_tx, command_rx] = make_channel<CatCommand>();
    auto [event_tx, event_rx] = make_channel<CatEvent>();
    auto [gui_tx, gui_rx] = make_channel<CatEvent>();
    auto ui = std::make_shared<test::RepaintCounter>();
    ASSERT_TRUE(start_cat_bridge(peer.slave_path(), 115200, 0x94, 74'800'000, std::move(command_tx),
                                 std::move(event_rx), std::move(gui_tx), ui, StopFlag())
                    .ok());
    event_tx.send(CatEvent::frequency_report(7'074'000));
    // Asked again until the bridge has taken the report into its cache.
    const Bytes report = from_radio({0x03, 0x00, 0x40, 0x07, 0x07, 0x00});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool answered = false;
    do {
        peer.inject(to_radio({0x03}));
        answered = peer.wait_for_frame(report, 100ms);
    } while (!answered && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(answered);
    peer.inject(to_radio({0x1C, 0x00, 0x01}));
    ASSERT_TRUE(peer.wait_for_frame(from_radio({0xFB}), 500ms));
    EXPECT_EQ(command_rx.try_recv(), CatCommand::set_ptt(true));

    peer.hang_up();
    // The thread has ended once it has dropped both channel ends.
    const auto closing = std::chrono::steady_clock::now() + 5s;
    std::vector<CatCommand> sent;
    CatCommand c;
    for (RecvStatus r; (r = command_rx.try_recv(c)) != RecvStatus::Closed &&
                       std::chrono::steady_clock::now() < closing;) {
        if (r == RecvStatus::Value) {
            sent.push_back(c);
        } else {
            std::this_thread::sleep_for(2ms);
        }
    }
    EXPECT_EQ(command_rx.try_recv(c), RecvStatus::Closed);
    EXPECT_EQ(sent, std::vector<CatCommand>{CatCommand::set_ptt(false)});
    EXPECT_FALSE(event_tx.send(CatEvent::frequency_report(7'000'000)));
    EXPECT_EQ(gui_rx.try_recv(),
              CatEvent::bridge_ended(fmt::format("Pont CAT arrêté : {}", std::strerror(EIO))));
    EXPECT_EQ(ui->repaints.load(), 1);
}

// Runs a command line and answers everything it printed, both streams.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) {
            out.append(buf, n);
        }
        ::pclose(p);
    }
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct ClientModel {
    int hamlib_model;
    const char* name;
    std::uint8_t address;
    std::uint64_t ceiling;
};

class RigctlThroughTheBridge : public testing::TestWithParam<ClientModel> {};

TEST_P(RigctlThroughTheBridge, ReadsTunesKeysAndIsRefusedAModeChange) {
    const ClientModel m = GetParam();
    if (!on_path("rigctl")) {
        GTEST_SKIP() << "rigctl is not installed (Debian package libhamlib-utils)";
    }
    FakeRadio radio(FakeRadio::Options{.address = m.address, .frequency = 10'136'000});
    radio.update([](test::RadioState& s) {
        s.mode = Mode::Lsb;
        s.filter = 1;
    });
    NullModem cable;
    LinkUnderTest link(radio, cable.path_a(), m.ceiling);
    ASSERT_TRUE(link.wait_event(CatEvent::mode_report(1, Mode::Lsb, false), 2s));
    {
        // The bridge's cache has taken the radio's reports before rigctl asks.
        BridgeClient client(cable.path_b());
        ASSERT_TRUE(client.ask_until(
            test::civ_frame(m.address, 0xE0, {0x03}),
            test::civ_frame(0xE0, m.address, {0x03, 0x00, 0x60, 0x13, 0x10, 0x00})));
        ASSERT_TRUE(client.ask_until(test::civ_frame(m.address, 0xE0, {0x04}),
                                     test::civ_frame(0xE0, m.address, {0x04, 0x00, 0x01})));
    }

    // rigctl exits 0 even when a command fails: its output tells.
    const std::string out =
        run(fmt::format("timeout 30 rigctl -m {} -r {} -s 115200 f m F 7100000 T 1 t T 0 t M USB 0",
                        m.hamlib_model, cable.path_b()));
    const auto lines = lines_of(out);
    ASSERT_GE(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], "10136000") << out; // f: the radio's report, from the cache
    EXPECT_EQ(lines[1], "LSB") << out;      // m: mode, then the passband
    EXPECT_EQ(lines[3], "1") << out;        // t after T 1
    EXPECT_EQ(lines[4], "0") << out;        // t after T 0
    EXPECT_EQ(lines[5], "set_mode: error = ") << out;
    EXPECT_NE(out.find("Command rejected"), std::string::npos) << out;
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("error =") != std::string::npos; }),
        1)
        << out;

    // What reached the radio through the link: one tune, the key and its release, no mode.
    const std::uint8_t to = m.address;
    EXPECT_EQ(radio.count(test::civ_frame(to, 0xE0, {0x05, 0x00, 0x00, 0x10, 0x07, 0x00})), 1u);
    const auto sent = test::from_program(radio.frames());
    std::vector<std::string> keying;
    for (const auto& f : sent) {
        const std::string b = test::body(f.bytes);
        if (b == "1C 00 01" || b == "1C 00 00") {
            keying.push_back(b);
        }
        EXPECT_NE(b.substr(0, 2), "06") << b;
        EXPECT_NE(b.substr(0, 2), "26") << b;
    }
    // A key-up still waiting when its release came is merged into it.
    ASSERT_FALSE(keying.empty());
    EXPECT_EQ(keying.back(), "1C 00 00");
    EXPECT_LE(std::count(keying.begin(), keying.end(), "1C 00 01"), 1);
    const auto state = radio.state();
    EXPECT_EQ(state.frequency, 7'100'000u);
    EXPECT_EQ(state.mode, Mode::Lsb);
    EXPECT_FALSE(state.ptt);
}

INSTANTIATE_TEST_SUITE_P(Models, RigctlThroughTheBridge,
                         testing::Values(ClientModel{3073, "IC7300", 0x94, 74'800'000},
                                         ClientModel{3085, "IC705", 0xA4, 1'300'000'000},
                                         ClientModel{3081, "IC9700", 0xA2, 1'300'000'000},
                                         ClientModel{3078, "IC7610", 0x98, 74'800'000}),
                         test::ByLabel());

} // namespace
} // namespace talvane
