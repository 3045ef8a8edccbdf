// The window host's keyboard focus: asked for, given by a click without a window manager, and
// handed to the main window when the focused one hides.
#include <string>

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "window_host_fixture.hpp" // last: it brings in Xlib's macros

namespace talvane::gui::host_test {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowHostTest, FocusGoesToTheMainWindowWhenAsked) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    run_frame(*host, {&a});
    bool focused = false;
    const Clock::time_point start = Clock::now();
    // Another client of the same X server may take the focus meanwhile: ask again.
    while (!focused && ms_since(start) < 3000) {
        host->focus_main();
        host->focus_viewport("a");
        UiContextHandle ui = host->ui_context();
        ui->request_repaint_after(20ms);
        host->wait_for_frame();
        run_frame(*host, {&a});
        focused = host->main_frame().focused;
    }
    EXPECT_TRUE(focused);
    EXPECT_FALSE(a.last.focused);
}

TEST_F(WindowHostTest, AClickGivesTheWindowTheKeyboardWithoutAWindowManager) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Display* x = fake_input_display();
    if (x == nullptr) {
        return;
    }
    constexpr int kLeft = 1350, kTop = 100;
    Floating config = make_window("config", {kLeft, kTop}, {250, 200});
    Floating clock = make_window("clock", {1650, 100}, {250, 200});
    std::string port;
    config.body = [&](ViewportFrame&) {
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##port", &port);
    };
    settle(*host, {&config, &clock});
    const auto frames = [&](const std::function<bool()>& done) {
        return frames_until(*host, {&config, &clock}, {}, done);
    };
    ASSERT_TRUE(keyboard_to(*host, {&config, &clock}, clock));

    XTestFakeMotionEvent(x, -1, kLeft + 40, kTop + 16, CurrentTime); // on the field
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return config.last.focused && config.last.any_item_active; }))
        << "the clicked window has not the keyboard";
    EXPECT_FALSE(clock.last.focused);
    const KeyCode a = XKeysymToKeycode(x, XStringToKeysym("a"));
    XTestFakeKeyEvent(x, a, True, CurrentTime);
    XTestFakeKeyEvent(x, a, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return port == "a"; })) << "typed text went elsewhere";
}

TEST_F(WindowHostTest, WhenTheFocusedWindowHidesTheMainWindowTakesTheKeyboard) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Display* x = fake_input_display();
    if (x == nullptr) {
        return;
    }
    Floating keyer = make_window("keyer", {1350, 100}, {300, 200});
    run_frame(*host, {&keyer});
    SDL_Window* window = SDL_GetWindowFromID(native_window_id(*host, "keyer"));
    ASSERT_NE(window, nullptr);
    // Without a window manager the shown window has the keyboard; the test makes sure of it.
    EXPECT_TRUE(frames_until(*host, {&keyer}, {}, [&] {
        if (!keyer.last.focused) {
            SDL_SetWindowInputFocus(window);
        }
        return keyer.last.focused;
    }));

    // The window closes (it is not shown any more): Space must still reach a window.
    EXPECT_TRUE(frames_until(*host, {}, {}, [&] { return host->main_frame().focused; }))
        << "no window has the keyboard";
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym("space")), True, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XStringToKeysym("space")), False, CurrentTime);
    XFlush(x);
    bool space = false;
    EXPECT_TRUE(frames_until(*host, {}, {}, [&] {
        for (const KeyEvent& k : host->main_frame().keys) {
            space |= k.scancode == SDL_SCANCODE_SPACE && k.pressed;
        }
        return space;
    }));
}

} // namespace
} // namespace talvane::gui::host_test
