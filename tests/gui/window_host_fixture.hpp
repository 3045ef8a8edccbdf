// The native window host under a real X server (Xvfb in CI), shared by its tests: a private
// display per test, whole frames over floating windows, and waits that end on short deadlines.
// Input is pushed as SDL events addressed to one window, as the X11 driver would queue them,
// so nothing depends on a window manager or on the real pointer.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/platform/window_host.hpp"
#include "gui/platform/window_host_readout.hpp"
#include "gui/x11_session.hpp"

// Last: Xlib defines macros (Status, None, True) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace talvane::gui::host_test {

using Clock = std::chrono::steady_clock;

// The test's own connection to the X server; `xtest` tells whether it can fake input there.
struct XConnection {
    XConnection() : display(XOpenDisplay(nullptr)) {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        xtest = display != nullptr &&
                XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
    }
    ~XConnection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* display;
    bool xtest = false;
};

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the test's private display by one of that many bits per pixel.
    void use_display_depth(int depth);
    // Replaces it by one of two screens, $DISPLAY naming the second.
    void use_second_screen();

    // The test's own connection to the X server for faking a user's pointer and keyboard.
    // Null when it cannot: the test has then been skipped (no XTEST) or failed (no
    // connection), and returns.
    Display* fake_input_display();

private:
    std::unique_ptr<test::PrivateDisplay> display_;
    std::unique_ptr<XConnection> fake_input_; // closed before the display goes
};

// Should the private server not start, tests of other areas drive the real program on the
// shared one with a real pointer and keyboard over the program's default window places
// (x < 1300): windows of these tests stay to the right and at the bottom, out of their way.
inline const ImVec2 kMainAside{1000, 1020};

std::unique_ptr<WindowHost> open_host(const std::string& title = "Talvane essai",
                                      ImVec2 position = kMainAside);

struct Floating {
    ViewportRequest request;
    std::function<void(ViewportFrame&)> body; // drawn inside the window's full panel
    ViewportFrame last;                       // copy of the frame as the body saw it
    int frames = 0;
};

Floating make_window(std::string id, ImVec2 position, ImVec2 size);

// One whole frame: begin, the main window's body, the given floating windows, end. Geometry
// is asked only in a window's first frame, as the window shell does.
void run_frame(WindowHost& host, std::initializer_list<Floating*> windows,
               const std::function<void()>& main_body = {});

// Pixels clearly brighter than the dark panel (about 15 of 255): text ink.
int bright_pixels(const RgbaImage& image, int x0, int y0, int x1, int y1, int threshold = 160);

double ms_since(Clock::time_point start);

// Frames until nothing is owed any more, so that the next wait really sleeps: each wait here
// ends at the latest on a 1 ms deadline.
void settle(WindowHost& host, std::initializer_list<Floating*> windows,
            const std::function<void()>& main_body = {});

// Frames, each ending at the latest on a short deadline, until `done` holds or time is up.
bool frames_until(WindowHost& host, std::initializer_list<Floating*> windows,
                  const std::function<void()>& main_body, const std::function<bool()>& done);

// Puts the keyboard on a shown window, as the last one shown has it without a window manager.
bool keyboard_to(WindowHost& host, std::initializer_list<Floating*> windows, Floating& target);

} // namespace talvane::gui::host_test
