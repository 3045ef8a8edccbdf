// The station's frame under a real window host on a private X server, its link on the fake
// radio: what the user does with the keyboard and the pointer across the floating windows, and
// what reaches the radio. Key and pointer events are pushed as SDL events naming the window SDL
// would name; focus moves are real X focus changes.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "comm/cat_link.hpp"
#include "gui/platform/window_host.hpp"
#include "gui/platform/window_host_readout.hpp"
#include "gui/sdl_event_push.hpp"
#include "gui/view/hover_tip_window.hpp"
#include "gui/view/station_frame.hpp"
#include "gui/x11_session.hpp"
#include "station/app_fixture.hpp"
#include "station/window_registry.hpp"
#include "support/fake_radio.hpp"
#include "support/param_name.hpp"

// Last: Xlib defines macros (Status, None, True) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace talvane::gui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace test_input;

// Another program's window on the same X server, which can take the keyboard focus.
struct OtherProgram {
    OtherProgram() : x(XOpenDisplay(nullptr)) {
        if (x == nullptr) {
            return;
        }
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 1600, 900, 200, 100, 0, 0, 0);
        XMapWindow(x, window);
        XSync(x, False);
    }
    ~OtherProgram() {
        if (x != nullptr) {
            XDestroyWindow(x, window);
            XCloseDisplay(x);
        }
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void move_pointer(int at_x, int at_y) {
        XTestFakeMotionEvent(x, -1, at_x, at_y, CurrentTime);
        XSync(x, False);
    }
    void take_focus() {
        XSetInputFocus(x, window, RevertToNone, CurrentTime);
        XSync(x, False);
    }
    // The user's own keyboard and pointer, through the X server.
    void space(bool down) {
        XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_space), down ? True : False, CurrentTime);
        XSync(x, False);
    }
    void click(int at_x, int at_y) {
        move_pointer(at_x, at_y);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XSync(x, False);
    }

    Display* x;
    Window window = 0;
};

// The program: the app, its real link on the fake radio, its windows on a private display.
class Station {
public:
    Station() {
        radio.set_wake_delay(200ms);
        app.emplace(fixture.build({{"port_name", radio.slave_path()}}));
        app->windows.show_vfo_window = true;
        app->windows.show_mid_window = true;
        auto made = WindowHost::create({"Talvane essai", {0, 0}, {900, 45}});
        if (!made) {
            ADD_FAILURE() << made.error();
            return;
        }
        host = std::move(made).value();
    }
    ~Station() {
        if (app) {
            disconnect(*app);
        }
        (void)wait_for_cat_links_to_end(3s);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    void frame() {
        host->ui_context()->request_repaint_after(5ms);
        host->wait_for_frame();
        host->begin_frame();
        update_frame(*app, *host);
        host->end_frame();
    }
    // Frames until `done`, for at most `timeout`; `before` runs ahead of each frame.
    bool frames_until(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                      const std::function<void()>& before = {}) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            if (before) {
                before();
            }
            frame();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    // Frames for a while, answering whether `hold` held after each of them.
    bool holds_for(const std::function<bool()>& hold, std::chrono::milliseconds duration) {
        const auto deadline = Clock::now() + duration;
        while (Clock::now() < deadline) {
            frame();
            if (!hold()) {
                return false;
            }
        }
        return true;
    }

    Uint32 window_id(const std::string& viewport) const {
        return native_window_id(*host, viewport);
    }
    bool give_focus(const std::string& viewport) {
        SDL_Window* window = SDL_GetWindowFromID(window_id(viewport));
        return window != nullptr && frames_until([&] { return focused(viewport); }, 3s,
                                                 [&] {
                                                     if (!focused(viewport)) {
                                                         SDL_SetWindowInputFocus(window);
                                                     }
                                                 });
    }
    bool focused(const std::string& viewport) const {
        const ViewportFrame* frame = viewport_frame(*host, viewport);
        return frame != nullptr && frame->focused;
    }
    bool connect_and_synchronise() {
        if (!connect(*app, host->ui_context()).ok()) {
            return false;
        }
        return frames_until([&] { return app->link.synced; }, 8s);
    }
    bool radio_keyed() const { return radio.state().ptt; }

    test::FakeRadio radio;
    test::AppFixture fixture;
    std::optional<StationApp> app;
    std::unique_ptr<WindowHost> host;
};

// --- the Space bar across the windows -------------------------------------------------------

enum class Ending {
    ReleaseInMid,        // Space let go after the focus moved to the reception window
    ReleaseOfNoWindow,   // let go with no window named (SDL had no keyboard focus)
    FocusToOtherProgram, // the focus leaves all our windows, the key still down
    FocusToMid,          // the focus moves to another of our windows, the key still down
    ClickInMidThenLetGo, // a click in the reception window while the key is held, then let go
    AwayForAMomentThenReleaseInMid, // no window of ours has the keyboard for a frame
};

struct SpaceCase {
    const char* name;
    std::optional<WindowKind> pressed_in; // none: the main window
    bool tx_lock;
    Ending ending;
    bool keyed_after;
    // Space goes down and up on the X server's keyboard, not as SDL events of one window.
    bool real_keyboard = false;
};

class SpaceAcrossWindows : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(SpaceAcrossWindows, AHeldSpaceEndsWhereverItIsLetGoOrWhenTheFocusLeavesUs) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display (DISPLAY unset)";
    }
    const SpaceCase& c = GetParam();
    test::PrivateDisplay own_display;
    Station s;
    ASSERT_NE(s.host, nullptr);
    s.app->transmit.tx_lock = c.tx_lock;
    s.frame();
    ASSERT_TRUE(s.connect_and_synchronise());
    const std::string pressed_viewport = c.pressed_in ? viewport_id(*c.pressed_in) : "";
    ASSERT_TRUE(s.give_focus(pressed_viewport));
    const Uint32 pressed_in = s.window_id(pressed_viewport);
    if (c.pressed_in) {
        push_motion(pressed_in, 200, 300); // over the VFO body
    }
    OtherProgram other;
    ASSERT_NE(other.x, nullptr);
    if (c.real_keyboard) {
        other.space(true);
    } else {
        push_key(pressed_in, SDL_SCANCODE_SPACE, true);
    }
    ASSERT_TRUE(s.frames_until([&] { return s.radio_keyed(); }, 3s)) << "Space keys the radio";

    switch (c.ending) {
    case Ending::ReleaseInMid:
        ASSERT_TRUE(s.give_focus(viewport_id(WindowKind::Reception)));
        push_key(s.window_id(viewport_id(WindowKind::Reception)), SDL_SCANCODE_SPACE, false);
        break;
    case Ending::ReleaseOfNoWindow:
        push_key(0, SDL_SCANCODE_SPACE, false);
        break;
    case Ending::FocusToOtherProgram:
        other.take_focus();
        ASSERT_TRUE(s.frames_until([&] { return !s.host->all_windows_frame().keyboard_focus; }, 3s))
            << "the focus has left our windows";
        break;
    case Ending::FocusToMid:
        ASSERT_TRUE(s.give_focus(viewport_id(WindowKind::Reception)));
        break;
    case Ending::ClickInMidThenLetGo: {
        const ViewportFrame* mid = viewport_frame(*s.host, viewport_id(WindowKind::Reception));
        ASSERT_TRUE(mid != nullptr && mid->outer_position);
        // On the window's margin, where no widget is.
        other.click(static_cast<int>(mid->outer_position->x) + 4,
                    static_cast<int>(mid->outer_position->y) + 4);
        EXPECT_TRUE(
            s.frames_until([&] { return s.focused(viewport_id(WindowKind::Reception)); }, 3s))
            << "the click gave the reception window the keyboard";
        EXPECT_TRUE(s.holds_for([&] { return s.radio_keyed(); }, 500ms))
            << "the click ended the transmission while Space was held";
        other.space(false);
        break;
    }
    case Ending::AwayForAMomentThenReleaseInMid:
        other.take_focus();
        s.frame();
        ASSERT_TRUE(s.give_focus(viewport_id(WindowKind::Reception)));
        EXPECT_TRUE(s.holds_for([&] { return s.radio_keyed(); }, 500ms))
            << "a moment without the keyboard ended the transmission";
        push_key(s.window_id(viewport_id(WindowKind::Reception)), SDL_SCANCODE_SPACE, false);
        break;
    }
    if (c.keyed_after) {
        EXPECT_TRUE(s.holds_for([&] { return s.radio_keyed(); }, 500ms));
        EXPECT_TRUE(s.app->transmit.transmitting);
    } else {
        EXPECT_TRUE(s.frames_until([&] { return !s.radio_keyed(); }, 3s)) << "still keyed";
        EXPECT_FALSE(s.app->transmit.transmitting);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceAcrossWindows,
    ::testing::Values(
        SpaceCase{"PressedInMainReleasedInMid", std::nullopt, false, Ending::ReleaseInMid, false},
        SpaceCase{"PressedInVfoReleasedInMid", WindowKind::Vfo, false, Ending::ReleaseInMid, false},
        SpaceCase{"PressedInMainReleasedOfNoWindow", std::nullopt, false, Ending::ReleaseOfNoWindow,
                  false},
        SpaceCase{"PressedInMainFocusToAnotherProgram", std::nullopt, false,
                  Ending::FocusToOtherProgram, false},
        SpaceCase{"PressedInVfoFocusToAnotherProgram", WindowKind::Vfo, false,
                  Ending::FocusToOtherProgram, false},
        SpaceCase{"HeldWhileTheFocusMovesToMid", std::nullopt, false, Ending::FocusToMid, true},
        SpaceCase{"HeldThroughAClickInMidEndsWhenLetGo", std::nullopt, false,
                  Ending::ClickInMidThenLetGo, false, true},
        SpaceCase{"HeldInVfoThroughAClickInMidEndsWhenLetGo", WindowKind::Vfo, false,
                  Ending::ClickInMidThenLetGo, false, true},
        SpaceCase{"TheKeyboardAwayForAMomentKeepsIt", std::nullopt, false,
                  Ending::AwayForAMomentThenReleaseInMid, false},
        SpaceCase{"HeldOnTheKeyboardFocusToAnotherProgram", std::nullopt, false,
                  Ending::FocusToOtherProgram, false, true},
        SpaceCase{"TxLockLatchSurvivesTheFocusLeaving", std::nullopt, true,
                  Ending::FocusToOtherProgram, true}),
    test::ByLabel());

// --- the bar's tooltip ----------------------------------------------------------------------

// A long port name, cut in the bar, shows whole on hover in a window of its own under the
// one-row main window; the keyboard stays with the main window, and the tooltip goes with the
// pointer.
TEST(BarTooltip, ALongPortNameShowsWholeUnderTheBarWithoutTakingTheKeyboard) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display (DISPLAY unset)";
    }
    test::PrivateDisplay own_display;
    Station s;
    ASSERT_NE(s.host, nullptr);
    s.app->connection.port_name =
        "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_"
        "IC-7300_03001234-if00-port0-et-encore-un-long-morceau-de-nom";
    ASSERT_TRUE(s.give_focus(""));
    OtherProgram pointer;
    ASSERT_NE(pointer.x, nullptr);
    pointer.move_pointer(260, 20); // on the cut state text
    const auto shown = [&] { return is_visible(*s.host, kHoverTipViewport); };
    ASSERT_TRUE(s.frames_until(shown, 3s)) << "no tooltip window";
    s.frame();
    const ViewportFrame* tip = viewport_frame(*s.host, kHoverTipViewport);
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->outer_position && tip->inner_size);
    EXPECT_GE(tip->outer_position->y, 45.0f) << "under the bar, not inside it";
    // Wider than the main window, where it used to be wrapped and cut, and on one line.
    EXPECT_GT(tip->inner_size->x, 900.0f);
    EXPECT_LT(tip->inner_size->y, 45.0f);
    EXPECT_LE(tip->outer_position->x + tip->inner_size->x, 1920.0f);
    EXPECT_TRUE(s.holds_for([&] { return s.focused(""); }, 300ms))
        << "the tooltip took the keyboard";

    pointer.move_pointer(1500, 1000); // away from every window
    EXPECT_TRUE(s.frames_until([&] { return !shown(); }, 3s)) << "the tooltip stays";
}

} // namespace
} // namespace talvane::gui
