/*
 * Drives the top connection bar through an ImGui test harness and checks what it draws and what
 * its buttons change. BarFixture builds a scene as wide as the main window and draws
 * draw_top_panel in each frame. It clicks a run of text at the centre of its drawn rectangle.
 * TestLink::attach puts the app in a connected state, synced or not, and drain returns the
 * commands the bar sent over that link. Layout tests read the drawn text runs with their colours
 * and rectangles, hover tests go through set_tip_placement and take_hover_tip, and click tests
 * read back app state, standard error and saved settings.
 */
#include <set>

#include <gtest/gtest.h>

#include "database/settings.hpp"
#include "gui/imgui_harness.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/window_scene.hpp"
#include "gui/windows/connection_bar.hpp"
#include "gui/windows/hover_tip.hpp"
#include "gui/windows/theme.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;
using test::TestLink;

// Scene that renders only the top panel of the station app that StationWindowScene holds.
struct BarFixture : StationWindowScene {
    // The harness's window keeps ImGui's 8-point padding, which the main window has not: 8
    // points more make the bar the program's 900 points wide.
    BarFixture() : StationWindowScene(ImVec2(908, 45)) {}

    // Draws one frame so the runs match the current state, then clicks the run that first_run
    // finds for s while drawing the next frame. The ASSERT only returns from this helper, so a
    // caller goes on after a missing run, but the test is already marked failed.
    void click_text(std::string_view s) {
        frame();
        auto t = first_run(s);
        ASSERT_TRUE(t.has_value()) << s;
        h.click(t->rect.center(), draw());
    }

protected:
    // Called for each frame the scene draws, with the app state and the fixture's ui.
    void content() override { draw_top_panel(app, fx.ui); }
};

// With a usual port name the status line reads whole in every link state, and so does the
// state text before it offline and while the radio is off; online the two do not fit in the
// 900-point bar, and the state text gives way, shown whole on hover.
TEST(ConnectionBar, ShowsTheThreeLinkStatesWithTheirButtons) {
    // One link state: connected and synced choose what TestLink::attach sets up, colour is the
    // colour of the state text, and buttons lists the labels from the right edge leftward.
    struct Case {
        bool connected, synced;
        const char* state;
        const char* shown; // the state text as the bar shows it: whole, or its start when cut
        ImU32 colour;
        std::vector<const char*> buttons;
    };
    // Only the synced online case has shown different from state, so it is the only one to take
    // the hover branch below.
    const Case cases[] = {
        {false,
         false,
         "OFFLINE (Prêt sur /dev/ttyUSB0)",
         "OFFLINE (Prêt sur /dev/ttyUSB0)",
         palette::kLabelGrey.u32(),
         {"Connecter le Transceiver", "Recentrer 🚨", "Allumer"}},
        {true,
         false,
         "ONLINE (/dev/ttyUSB0 Connecté - Poste OFF)",
         "ONLINE (/dev/ttyUSB0 Connecté - Poste OFF)",
         IM_COL32(255, 145, 0, 255),
         {"Déconnecter", "Recentrer 🚨", "Allumer"}},
        {true,
         true,
         "ONLINE (Icom IC-7300 : /dev/ttyUSB0 @ 115200 bauds)",
         "ONLINE (Icom IC-7300 : /dev/ttyUSB0",
         palette::kLiveGreen.u32(),
         {"Déconnecter", "Recentrer 🚨", "Éteindre"}},
    };
    // Each case gets a fresh fixture and link, so no state carries over between cases; offline,
    // the link stays default-constructed.
    for (const Case& c : cases) {
        BarFixture b;
        TestLink link;
        if (c.connected) {
            link = TestLink::attach(b.app, c.synced);
        }
        b.h.frame(b.draw());
        std::optional<DrawnText> state;
        // The match needs both the colour and the start of the text, and the last run that matches
        // is kept.
        for (const DrawnText& t : b.h.texts()) {
            if (t.color == c.colour && t.text.starts_with(c.shown)) {
                state = t;
            }
        }
        ASSERT_TRUE(state.has_value()) << c.state;
        // Comparing through string_view compares contents, not pointers; the two differ only where
        // the bar must shorten the text.
        if (std::string_view(c.shown) != c.state) {
            EXPECT_TRUE(state->text.ends_with("…")) << state->text;
            set_tip_placement(TipPlacement{ImVec2(0, 0), 45.0f, true});
            // With the tip placement set, the pointer moves to the centre of the cut text, and two
            // frames are drawn before the tip is taken.
            b.h.mouse_move(state->rect.center());
            b.h.frames(2, b.draw());
            const std::optional<HoverTip> tip = take_hover_tip();
            ASSERT_TRUE(tip.has_value()) << c.state;
            EXPECT_EQ(tip->text, c.state);
        } else {
            EXPECT_EQ(state->text, c.state);
        }
        // The status line must appear whole, in hint grey, and start right of where the state text
        // ends.
        const auto status = b.first_run("Prêt (memories.db actif)");
        ASSERT_TRUE(status.has_value()) << "the status line is cut: " << c.state;
        EXPECT_EQ(status->color, palette::kHintGrey.u32());
        EXPECT_GT(status->rect.min.x, state->rect.max.x);
        // The buttons stand in this order from the right edge, all right of the status line.
        float previous_right = 901;
        // previous_right starts at 901, just past the 900-point bar, so the first button only has
        // to end inside it; each later label must end left of where the one before it starts.
        for (const char* label : c.buttons) {
            auto button = b.first_run(label);
            ASSERT_TRUE(button.has_value()) << label;
            EXPECT_LT(button->rect.max.x, previous_right) << label;
            EXPECT_GT(button->rect.min.x, status->rect.max.x) << label;
            previous_right = button->rect.min.x;
        }
        // The version label must be drawn in every link state.
        EXPECT_TRUE(b.first_run("v16.0.1").has_value());
    }
}

// Linux's stable device names are long; the bar must still offer every button.
constexpr const char* kLongPort =
    "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_IC-7300_02012345-"
    "if00-port0";

// Parameter of the long-port suite; name is the case's label, and buttons lists the labels in the
// same order the short-port and long-port places are compared.
struct LongPortCase {
    const char* name;
    bool connected, synced;
    const char* state_prefix; // what the cut state text begins with
    std::vector<const char*> buttons;
};

class ConnectionBarLongPort : public ::testing::TestWithParam<LongPortCase> {};

// Where each button's label stands, for a port name.
std::vector<Rect> button_places(const LongPortCase& c, const std::string& port, BarFixture& b) {
    // Sets the port, draws one frame and records each button's rectangle in c.buttons order. A
    // missing label is reported with EXPECT and leaves an empty Rect, so both vectors still line
    // up index by index.
    b.app.connection.port_name = port;
    b.h.frame(b.draw());
    std::vector<Rect> places;
    for (const char* label : c.buttons) {
        auto button = b.first_run(label);
        EXPECT_TRUE(button.has_value()) << label;
        places.push_back(button ? button->rect : Rect{});
    }
    return places;
}

// Draws one link state with a short port and then a long one, with a status text set, and checks
// that the buttons stay put and the texts give way to them.
TEST_P(ConnectionBarLongPort, ButtonsKeepTheirPlaceAndTheTextsAreCutBeforeThem) {
    const LongPortCase& c = GetParam();
    BarFixture b;
    TestLink link;
    if (c.connected) {
        link = TestLink::attach(b.app, c.synced);
    }
    // This status must stay whole even with the long port; it is found below by its start and its
    // warning-orange colour.
    b.app.status_text = "Liaison série perdue";
    // Both calls use the same fixture and link, so the port name is the only thing that differs
    // between the two sets of places.
    const std::vector<Rect> short_places = button_places(c, "/dev/ttyUSB0", b);
    const std::vector<Rect> places = button_places(c, kLongPort, b);
    ASSERT_EQ(places.size(), short_places.size());
    // leftmost starts at the bar width and ends at the left edge of the leftmost button, the limit
    // the status line must end before.
    float leftmost = 900;
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_GE(places[i].min.x, 0.0f) << c.buttons[i];
        // Each button must end at least 8 points inside the 900-point bar, at 892 or less, and
        // start at exactly the x it had with the short port.
        EXPECT_LE(places[i].max.x, 900.0f - 8) << c.buttons[i];
        EXPECT_FLOAT_EQ(places[i].min.x, short_places[i].min.x) << c.buttons[i];
        leftmost = std::min(leftmost, places[i].min.x);
    }

    // The state is cut before the buttons, and the status line is still there between them.
    std::optional<DrawnText> state, status;
    // The last run starting with the prefix becomes the state, and the last warning-orange run
    // starting with Liaison becomes the status.
    for (const DrawnText& t : b.h.texts()) {
        if (t.text.starts_with(c.state_prefix)) {
            state = t;
        }
        if (t.text.starts_with("Liaison") && t.color == palette::kWarningOrange.u32()) {
            status = t;
        }
    }
    ASSERT_TRUE(state.has_value());
    // Being shorter in bytes than the full link_state_text shows that the drawn state was cut.
    EXPECT_LT(state->text.size(), link_state_text(b.app).size());
    ASSERT_TRUE(status.has_value()) << "the status line is hidden";
    EXPECT_EQ(status->text, "Liaison série perdue") << "the long port name gives way first";
    EXPECT_GT(status->rect.min.x, state->rect.max.x);
    EXPECT_LT(status->rect.max.x, leftmost);

    // The whole state text is asked for on hover, to be shown in a window of its own under
    // the bar (the bar is too low to hold it); nothing is drawn over the bar itself.
    std::multiset<std::string> before;
    // Every drawn string, duplicates kept by the multiset, is recorded for comparison after the
    // hover.
    for (const DrawnText& t : b.h.texts()) {
        before.insert(t.text);
    }
    // The main window's placement, as the frame update gives it: its frame ends at 45.
    set_tip_placement(TipPlacement{ImVec2(0, 0), 45.0f, true});
    (void)take_hover_tip();
    // With the pointer not yet over the state text, one frame must yield no tip.
    b.h.frames(1, b.draw());
    EXPECT_FALSE(take_hover_tip().has_value()) << "nothing hovered yet";
    b.h.mouse_move(state->rect.center());
    b.h.frames(2, b.draw());
    std::multiset<std::string> after;
    for (const DrawnText& t : b.h.texts()) {
        after.insert(t.text);
    }
    // Hovering must not add or remove any drawn string; the tip is handed out only through
    // take_hover_tip.
    EXPECT_EQ(after, before);
    const std::optional<HoverTip> tip = take_hover_tip();
    ASSERT_TRUE(tip.has_value());
    // The tip carries the full state text passed through imgui_text, a pointer within one point of
    // the hovered centre, and the 45 that was set as the frame's bottom.
    EXPECT_EQ(tip->text, imgui_text(link_state_text(b.app)));
    EXPECT_NEAR(tip->pointer.x, state->rect.center().x, 1.0f);
    EXPECT_EQ(tip->under, 45.0f) << "under the bar's frame";
    // Moving the pointer outside the window and drawing two frames must clear the tip.
    b.h.mouse_move(ImVec2(-100, -100));
    b.h.frames(2, b.draw());
    EXPECT_FALSE(take_hover_tip().has_value()) << "the pointer has left";
}

// Instantiates the suite for the offline, waiting-for-radio and online states, each labelled
// through test::ByLabel.
INSTANTIATE_TEST_SUITE_P(
    LinkStates, ConnectionBarLongPort,
    ::testing::Values(LongPortCase{"Offline",
                                   false,
                                   false,
                                   "OFFLINE (Prêt sur /dev/serial",
                                   {"Connecter le Transceiver", "Recentrer 🚨", "Allumer"}},
                      LongPortCase{"WaitingForRadio",
                                   true,
                                   false,
                                   "ONLINE (/dev/serial",
                                   {"Déconnecter", "Recentrer 🚨", "Allumer"}},
                      LongPortCase{"Online",
                                   true,
                                   true,
                                   "ONLINE (Icom IC-7300 : /dev/serial",
                                   {"Déconnecter", "Recentrer 🚨", "Éteindre"}}),
    test::ByLabel());

// No device exists at the long path, so the exact open error on standard error shows that the
// click reached the connect button.
TEST(ConnectionBar, ConnectIsReachableWithALongPortName) {
    BarFixture b;
    b.app.connection.port_name = kLongPort;
    ::testing::internal::CaptureStderr();
    b.click_text("Connecter le Transceiver");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Erreur : Erreur d'ouverture: No such file or directory\n");
}

// The first click on the menu button turns show_menu_window on and the second turns it off.
TEST(ConnectionBar, MenuButtonTogglesTheMenuWindow) {
    BarFixture b;
    b.click_text("📂 Menu Principal");
    EXPECT_TRUE(b.app.windows.show_menu_window);
    b.click_text("📂 Menu Principal");
    EXPECT_FALSE(b.app.windows.show_menu_window);
}

// Connecting to a missing path fails: the message goes to standard error with a newline, the same
// text without it becomes status_text, the link stays down, and the next frame draws it in warning
// orange.
TEST(ConnectionBar, AFailedConnectionIsShownInTheStatusLineAndOnStandardError) {
    BarFixture b;
    b.app.connection.port_name = "/nonexistent/ttyUSB7";
    ::testing::internal::CaptureStderr();
    b.click_text("Connecter le Transceiver");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string expected = "Erreur : Erreur d'ouverture: No such file or directory";
    EXPECT_EQ(err, expected + "\n");
    EXPECT_EQ(b.app.status_text, expected);
    EXPECT_FALSE(b.app.link.connected);
    b.h.frame(b.draw());
    bool shown = false;
    for (const DrawnText& t : b.h.texts()) {
        // rfind from position 0 matches only at the start, so this is a prefix test; shown stays
        // true once any run matches.
        shown |= t.text.rfind("Erreur :", 0) == 0 && t.color == palette::kWarningOrange.u32();
    }
    EXPECT_TRUE(shown);
}

// Allumer while offline tries to connect; that attempt fails here, yet reconnect_retries must
// still be set to 2.
TEST(ConnectionBar, PowerOnOfflineArmsTheRetriesEvenWhenTheConnectionFails) {
    BarFixture b;
    b.app.connection.port_name = "/nonexistent/ttyUSB7";
    ::testing::internal::CaptureStderr();
    b.click_text("Allumer");
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(b.app.link.reconnect_retries, 2u);
    EXPECT_FALSE(b.app.link.connected);
}

// Uses two fresh fixtures: on an unsynced link Allumer arms two retries and sends only
// set_power(true); on a synced link Éteindre sends set_power(false) then quit and leaves the link
// disconnected.
TEST(ConnectionBar, PowerOnArmsTheRetriesAndPowerOffSendsOffThenQuits) {
    {
        BarFixture b;
        TestLink link = TestLink::attach(b.app, false);
        b.click_text("Allumer");
        EXPECT_EQ(b.app.link.reconnect_retries, 2u);
        EXPECT_EQ(link.drain(), std::vector{CatCommand::set_power(true)});
    }
    {
        BarFixture b;
        TestLink link = TestLink::attach(b.app, true);
        b.click_text("Éteindre");
        EXPECT_FALSE(b.app.link.connected);
        EXPECT_EQ(link.drain(), (std::vector{CatCommand::set_power(false), CatCommand::quit()}));
    }
}

TEST(ConnectionBar, RecentrerRestoresTheLayoutShowsTheWindowsAndSaves) {
    BarFixture b;
    // The memory manager is moved off its default geometry and every applied flag is set, so the
    // reset shows up in both.
    b.app.windows.geometry_of(WindowKind::MemoryManager) = {900, 700, 5, 5};
    b.app.windows.geometry_applied.fill(true);
    b.app.windows.show_mid_window = false;
    b.app.windows.show_wiki_window = true;
    b.click_text("Recentrer 🚨");
    // Recentrer restores the default geometry, shows the main windows, leaves the wiki window as
    // it was and gains hidden, clears every applied flag and saves settings.
    EXPECT_EQ(b.app.windows.geometry, default_window_geometry());
    EXPECT_TRUE(b.app.windows.show_mem_window && b.app.windows.show_mid_window &&
                b.app.keyer.window_open && b.app.scope.scope_show_window &&
                b.app.windows.show_menu_window && b.app.windows.show_clock_window);
    EXPECT_TRUE(b.app.windows.show_wiki_window); // kept
    EXPECT_FALSE(b.app.windows.show_gains_window);
    for (bool applied : b.app.windows.geometry_applied) {
        EXPECT_FALSE(applied);
    }
    // The saved settings hold the memory window's default width of 650 and show_clock_window as 1,
    // and show_mem_window is not among the stored keys.
    const SettingsMap saved = load_settings();
    EXPECT_EQ(saved.at("mem_window_width"), "650");
    EXPECT_EQ(saved.at("show_clock_window"), "1");
    EXPECT_EQ(saved.count("show_mem_window"), 0u); // not a stored key
}

} // namespace
} // namespace talvane::gui
