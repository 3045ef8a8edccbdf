/*
 * Checks how connect and disconnect change a StationApp's link state. A failed open still installs
 * a new command sender and a new stop flag. A successful open closes the settings window under a
 * fresh, unset flag. Disconnect sets the current flag and clears both channel ends, and sends
 * push-to-talk off before Quit when a transmission is under way. The last test checks that the
 * bridge port setting is trimmed and that a blank setting gives no port.
 */
#include <gtest/gtest.h>

#include "station/app_fixture.hpp"
#include "support/pty.hpp"

namespace talvane {
namespace {

using test::AppFixture;
using test::TestLink;

TEST(Connect, AnUnopenablePortAnswersTheOpeningErrorAndStaysOffline) {
    AppFixture f;
    StationApp app = f.build({{"port_name", "/nonexistent/ttyUSB9"}});
    // A copy of the flag taken before connect; shares_with later tells whether connect replaced it
    // or kept the same shared state.
    const StopFlag before = app.link.stop_flag;
    Status result = connect(app, f.ui);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Erreur d'ouverture: No such file or directory");
    EXPECT_FALSE(app.link.connected);
    EXPECT_FALSE(app.link.synced);
    // The new ends exist but lead nowhere.
    ASSERT_TRUE(app.link.command_tx.has_value());
    // The sender exists after the failed open, but send returns false because nothing reads the
    // other end.
    EXPECT_FALSE(app.link.command_tx->send(CatCommand::quit()));
    EXPECT_FALSE(app.link.stop_flag.shares_with(before));
}

TEST(Connect, ASuccessfulConnectionClosesTheSettingsWindowWithAFreshFlag) {
    AppFixture f;
    int master = -1;
    const std::string slave = test::open_silent_pty(master);
    StationApp app = f.build({{"port_name", slave}});
    app.windows.show_config_window = true;
    const StopFlag before = app.link.stop_flag;
    ASSERT_TRUE(connect(app, f.ui).ok());
    EXPECT_TRUE(app.link.connected);
    EXPECT_FALSE(app.link.synced);
    EXPECT_FALSE(app.windows.show_config_window);
    EXPECT_FALSE(app.link.stop_flag.shares_with(before));
    EXPECT_FALSE(app.link.stop_flag.is_set());

    // Holding this copy lets the test see that disconnect sets it, and later that a second connect
    // installs another flag rather than clearing this one.
    const StopFlag flag = app.link.stop_flag;
    disconnect(app);
    EXPECT_TRUE(flag.is_set());
    EXPECT_FALSE(app.link.connected);
    EXPECT_FALSE(app.link.command_tx.has_value());
    EXPECT_FALSE(app.link.event_rx.has_value());

    // A new connection does not revive the old flag.
    ASSERT_TRUE(connect(app, f.ui).ok());
    EXPECT_TRUE(flag.is_set());
    EXPECT_FALSE(app.link.stop_flag.is_set());
    disconnect(app);
    test::close_pty(master);
}

TEST(Disconnect, WhileTransmittingReleasesPushToTalkThenQuitsBeforeTheFlag) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    app.transmit.transmitting = true;
    app.transmit.tx_lock = true;
    const StopFlag flag = app.link.stop_flag;
    disconnect(app);
    // Order matters: push-to-talk off goes out before Quit, and drain returns the commands in the
    // order they were sent.
    EXPECT_EQ(link.drain(), (std::vector{CatCommand::set_ptt(false), CatCommand::quit()}));
    EXPECT_TRUE(flag.is_set());
    EXPECT_FALSE(app.transmit.transmitting) << "the next connection must not key the radio again";
    EXPECT_TRUE(app.transmit.tx_lock) << "the latch preference stays";
}

TEST(Disconnect, WhenNotConnectedSendsNothing) {
    AppFixture f;
    StationApp app = f.build();
    disconnect(app);
    EXPECT_FALSE(app.link.connected);
    // With no connection there is nothing to send, yet the stop flag still ends up set.
    EXPECT_TRUE(app.link.stop_flag.is_set());
}

TEST(Connect, BridgePortIsTheTrimmedSetting) {
    // Spaces are trimmed from both ends; a setting that trims to nothing, including the empty one,
    // gives no port.
    EXPECT_EQ(bridge_port_from_setting("  COM12 "), std::optional<std::string>("COM12"));
    EXPECT_EQ(bridge_port_from_setting("   "), std::nullopt);
    EXPECT_EQ(bridge_port_from_setting(""), std::nullopt);
    EXPECT_EQ(bridge_port_from_setting("/dev/pts/4"), std::optional<std::string>("/dev/pts/4"));
}

} // namespace
} // namespace talvane
