// The real program under a private Xvfb loses its X display while a bridge client has keyed
// the fake radio: Xlib ends the process from its error handlers, and the radio must hear the
// push-to-talk release before the program's port closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <memory>

#include "comm/link_harness.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "gui/x11_session.hpp"
#include "support/http_server.hpp"
#include "support/null_modem.hpp"
#include "support/param_name.hpp"
#include "support/temp_dir.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::PrintTo;

const char* kMainTitle = "Talvane --Morvel-- - V16.0.1";

enum class Loss {
    ServerGone,          // a dropped remote session, a crashed X server
    ClientKilled,        // xkill on the main window
    MainWindowDestroyed, // BadWindow at the program's next request
};
struct LossCase {
    const char* name;
    Loss loss;
};
class DisplayLoss : public ::testing::TestWithParam<LossCase> {};

// The push-to-talk sets the program wrote, in order.
std::vector<std::string> keying(const test::FakeRadio& radio) {
    std::vector<std::string> out;
    for (const test::ReceivedFrame& f : test::from_program(radio.frames())) {
        const std::string b = test::body(f.bytes);
        if (b == "1C 00 01" || b == "1C 00 00") {
            out.push_back(b);
        }
    }
    return out;
}

TEST_P(DisplayLoss, TheProgramEndsWithTheRadioReleased) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display";
    }
    const LossCase& c = GetParam();
    test::PrivateDisplay display;
    ASSERT_GT(display.server_pid(), 0) << "the loss needs an X server of the test's own";
    auto x = std::make_unique<test::X11Session>();
    ASSERT_TRUE(x->ok());
    test::TempWorkDir dir;
    test::FakeRadio radio;
    test::NullModem cable;
    (void)init_db();
    const std::string no_server = "http://127.0.0.1:" + std::to_string(test::closed_local_port());
    ASSERT_TRUE(upsert_settings({{"update_server_url", no_server},
                                 {"port_name", radio.slave_path()},
                                 {"proxy_port_name", cable.path_a()}})
                    .ok());

    test::ChildProcess program(TALVANE_BINARY, {}, dir.path().string());
    const auto main = x->wait_for_window(program.pid(), kMainTitle, 20s);
    ASSERT_TRUE(main.has_value()) << program.standard_error();
    std::this_thread::sleep_for(300ms);
    x->click(900 - 8 - 40, 8 + 11); // " Connecter le Transceiver "
    const std::uint8_t rr = radio.address();
    // The full push ends with the push-to-talk state: the link is synchronised.
    ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(rr, 0xE0, {0x1C, 0x00, 0x00}), 10s))
        << program.standard_error();

    test::BridgeClient client(cable.path_b());
    ASSERT_EQ(client.ask(test::civ_frame(rr, 0xE0, {0x1C, 0x00, 0x01}), 2s),
              test::civ_frame(0xE0, rr, {0xFB}));
    // Keyed: the link polls the transmit meters.
    ASSERT_TRUE(radio.wait_for_frame(test::civ_frame(rr, 0xE0, {0x15, 0x11}), 3s));

    switch (c.loss) {
    case Loss::ServerGone:
        x.reset(); // the test's own connection would die with the server too
        ::kill(display.server_pid(), SIGKILL);
        break;
    case Loss::ClientKilled:
        x->kill_client(*main);
        break;
    case Loss::MainWindowDestroyed:
        x->destroy_window(*main);
        break;
    }
    const auto status = program.wait(15s);
    ASSERT_TRUE(status.has_value()) << "the program outlived its display";
    EXPECT_NE(*status, 0) << "Xlib ends it with a failure";

    const std::vector<std::string> k = keying(radio);
    ASSERT_NE(std::find(k.begin(), k.end(), "1C 00 01"), k.end());
    EXPECT_EQ(k.back(), "1C 00 00") << fmt::format("{}", fmt::join(k, ", ")) << "\n"
                                    << program.standard_error();
    EXPECT_FALSE(radio.state().ptt);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayLoss,
                         ::testing::Values(LossCase{"ServerGone", Loss::ServerGone},
                                           LossCase{"ClientKilled", Loss::ClientKilled},
                                           LossCase{"MainWindowDestroyed",
                                                    Loss::MainWindowDestroyed}),
                         test::ByLabel());

} // namespace
} // namespace talvane
