// The window host's input routing: pointer, wheel, keys and text reach the window they are
// addressed to, from pushed SDL events and from the X server's own pointer.
#include <vector>

#include <SDL.h>

#include "gui/sdl_event_push.hpp"
#include "support/param_name.hpp"

#include "window_host_fixture.hpp" // last: it brings in Xlib's macros

namespace talvane::gui::host_test {
namespace {

using namespace test_input;

// Two floating windows side by side; pushed events name only a's native window.
TEST_F(WindowHostTest, EventsGoOnlyToTheWindowTheyAreAddressedTo) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    Floating b = make_window("b", {1650, 100}, {250, 200});
    int clicks_a = 0, clicks_b = 0;
    bool b_saw_down = false;
    a.body = [&](ViewportFrame&) { clicks_a += ImGui::Button("Aller", ImVec2(100, 40)) ? 1 : 0; };
    b.body = [&](ViewportFrame&) {
        clicks_b += ImGui::Button("Aller", ImVec2(100, 40)) ? 1 : 0;
        b_saw_down = b_saw_down || ImGui::GetIO().MouseDown[0];
    };
    // Two frames first, so both native windows exist and each button has been laid out before any
    // input arrives.
    run_frame(*host, {&a, &b});
    run_frame(*host, {&a, &b});
    const Uint32 a_id = native_window_id(*host, "a");
    // Zero would mean no native window; different ids show the two windows are separate.
    ASSERT_NE(a_id, 0u);
    ASSERT_NE(a_id, native_window_id(*host, "b"));

    // Motion, press and release in one batch, all before the next frame.
    push_motion(a_id, 50, 30);
    push_button(a_id, true, 50, 30);
    push_button(a_id, false, 50, 30);
    // Four frames leave room for the press and the release to be applied in separate frames.
    for (int i = 0; i < 4; ++i) {
        run_frame(*host, {&a, &b});
    }
    EXPECT_EQ(clicks_a, 1);
    EXPECT_EQ(clicks_b, 0);
    // b never sees the button down, not even for a single frame.
    EXPECT_FALSE(b_saw_down);
    EXPECT_TRUE(a.last.hovered);
    EXPECT_FALSE(b.last.hovered);

    // A press outside the button's rectangle clicks nothing.
    push_motion(a_id, 200, 150);
    // (200, 150) is inside the 250 × 200 window but outside the 100 × 40 button.
    push_button(a_id, true, 200, 150);
    push_button(a_id, false, 200, 150);
    for (int i = 0; i < 4; ++i) {
        run_frame(*host, {&a, &b});
    }
    EXPECT_EQ(clicks_a, 1);

    // Leaving the window takes the pointer away from its context.
    float mouse_x = 0.0f;
    a.body = [&](ViewportFrame&) { mouse_x = ImGui::GetIO().MousePos.x; };
    push_window_event(a_id, SDL_WINDOWEVENT_LEAVE);
    run_frame(*host, {&a, &b});
    EXPECT_FALSE(a.last.hovered);
    // -FLT_MAX is ImGui's marker for a mouse position that is not available.
    EXPECT_EQ(mouse_x, -FLT_MAX);
}

TEST_F(WindowHostTest, PressAndReleaseInOneBatchIsOneClickSpreadOverTwoFrames) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    // A bare frame with no panel; the empty id then names the main window's native window.
    host->begin_frame();
    host->end_frame();
    const Uint32 main_id = native_window_id(*host, "");
    int clicks = 0;
    std::vector<bool> down;
    const auto body = [&] {
        clicks += ImGui::Button("Connexion", ImVec2(120, 25)) ? 1 : 0;
        down.push_back(ImGui::GetIO().MouseDown[0]);
    };
    run_frame(*host, {}, body);
    push_motion(main_id, 40, 15);
    push_button(main_id, true, 40, 15);
    push_button(main_id, false, 40, 15);
    // Cleared after the pushes, so it records only the frames that follow them.
    down.clear();
    for (int i = 0; i < 3; ++i) {
        run_frame(*host, {}, body);
    }
    EXPECT_EQ(clicks, 1);
    // The press is applied in the first frame and the release in the second, so the button reports
    // one click; the third frame shows the button still up.
    EXPECT_EQ(down, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(host->main_frame().hovered);
}

// The main window is on screen before its first frame: a click made at once waits for the
// frame that lays its widgets out, instead of landing where ImGui knows no window yet.
TEST_F(WindowHostTest, AClickOnTheMainWindowBeforeItsFirstFrameIsTaken) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    const Uint32 main_id = native_window_id(*host, "");
    push_motion(main_id, 40, 15);
    push_button(main_id, true, 40, 15);
    push_button(main_id, false, 40, 15);
    int clicks = 0;
    const auto body = [&] { clicks += ImGui::Button("Connexion", ImVec2(120, 25)) ? 1 : 0; };
    for (int i = 0; i < 4; ++i) {
        run_frame(*host, {}, body);
    }
    // The early click is counted exactly once across the four frames.
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowHostTest, WheelReachesTheFrameOfTheWindowUnderThePointer) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("scope", {1350, 100}, {250, 200});
    Floating b = make_window("vfo", {1650, 100}, {250, 200});
    float a_io_wheel = 0.0f, b_io_wheel = 0.0f;
    a.body = [&](ViewportFrame&) { a_io_wheel = ImGui::GetIO().MouseWheel; };
    b.body = [&](ViewportFrame&) { b_io_wheel = ImGui::GetIO().MouseWheel; };
    run_frame(*host, {&a, &b});
    const Uint32 a_id = native_window_id(*host, "scope");
    const Uint32 b_id = native_window_id(*host, "vfo");

    // The pointer is moved over scope first, so the wheel notch belongs to it.
    push_motion(a_id, 10, 10);
    push_wheel(a_id, 1);
    run_frame(*host, {&a, &b});
    EXPECT_EQ(a.last.wheel_y, 1.0f);
    EXPECT_TRUE(a.last.hovered);
    // The notch shows both in the host's frame and in that window's ImGui IO.
    EXPECT_EQ(a_io_wheel, 1.0f);
    EXPECT_EQ(b.last.wheel_y, 0.0f);
    EXPECT_FALSE(b.last.hovered);
    EXPECT_EQ(b_io_wheel, 0.0f);

    run_frame(*host, {&a, &b}); // movement is per frame
    EXPECT_EQ(a.last.wheel_y, 0.0f);
    EXPECT_EQ(a_io_wheel, 0.0f);

    push_motion(b_id, 20, 20);
    push_wheel(b_id, -1);
    // Two notches in one batch add up to -2 within a single frame.
    push_wheel(b_id, -1);
    run_frame(*host, {&a, &b});
    EXPECT_EQ(b.last.wheel_y, -2.0f);
    EXPECT_TRUE(b.last.hovered);
    EXPECT_FALSE(a.last.hovered);
    EXPECT_EQ(a.last.wheel_y, 0.0f);
}

TEST_F(WindowHostTest, KeysAndTextReachTheirWindowAndAQuickTapIsStillSeen) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("a", {1350, 100}, {250, 200});
    Floating b = make_window("b", {1650, 100}, {250, 200});
    bool a_pressed = false, a_down = false;
    std::vector<ImWchar> a_chars;
    a.body = [&](ViewportFrame&) {
        // With repeat off, only a new press counts.
        a_pressed = ImGui::IsKeyPressed(SDL_SCANCODE_LEFT, false);
        a_down = ImGui::IsKeyDown(SDL_SCANCODE_LEFT);
        const ImGuiIO& io = ImGui::GetIO();
        a_chars.assign(io.InputQueueCharacters.begin(), io.InputQueueCharacters.end());
    };
    bool b_pressed = false;
    b.body = [&](ViewportFrame&) { b_pressed = b_pressed || ImGui::IsKeyDown(SDL_SCANCODE_LEFT); };
    run_frame(*host, {&a, &b});
    const Uint32 a_id = native_window_id(*host, "a");

    push_key(a_id, SDL_SCANCODE_LEFT, true);
    push_key(a_id, SDL_SCANCODE_LEFT, false);
    push_text(a_id, "é");
    run_frame(*host, {&a, &b});
    // Both events reach the frame in order, press first, even though they came in one batch.
    ASSERT_EQ(a.last.keys.size(), 2u);
    EXPECT_EQ(a.last.keys[0].scancode, SDL_SCANCODE_LEFT);
    EXPECT_TRUE(a.last.keys[0].pressed);
    EXPECT_FALSE(a.last.keys[1].pressed);
    EXPECT_TRUE(a_pressed); // the release waits for the next frame
    // "é" arrives as the single character U+00E9.
    EXPECT_EQ(a_chars, (std::vector<ImWchar>{0xE9}));
    EXPECT_TRUE(b.last.keys.empty());

    // The next frame applies the release: the key is neither down nor newly pressed, and b never
    // saw it.
    run_frame(*host, {&a, &b});
    EXPECT_TRUE(a.last.keys.empty());
    EXPECT_FALSE(a_down);
    EXPECT_FALSE(a_pressed);
    EXPECT_FALSE(b_pressed);
}

TEST_F(WindowHostTest, AnActiveTextFieldIsReportedAsHoldingTheKeyboard) {
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    Floating a = make_window("mem", {1350, 100}, {250, 200});
    bool edit = false;
    char buffer[32] = "";
    bool live = false;
    a.body = [&](ViewportFrame&) {
        // Focus is requested on the field that follows, which becomes active a frame later.
        if (edit) {
            ImGui::SetKeyboardFocusHere();
        }
        ImGui::InputText("##nom", buffer, sizeof buffer);
        live = widget_holds_keyboard();
    };
    // Two frames without edit: the field exists but no item is active.
    run_frame(*host, {&a});
    run_frame(*host, {&a});
    ASSERT_NE(viewport_frame(*host, "mem"), nullptr);
    EXPECT_FALSE(viewport_frame(*host, "mem")->any_item_active);
    edit = true;
    // Two frames with edit on: one for the focus request, one in which the field is active.
    run_frame(*host, {&a});
    run_frame(*host, {&a});
    EXPECT_TRUE(viewport_frame(*host, "mem")->any_item_active);
    EXPECT_TRUE(live);
    // Text addressed to mem goes into its active field.
    push_text(native_window_id(*host, "mem"), "14.2");
    run_frame(*host, {&a});
    EXPECT_STREQ(buffer, "14.2");
    // The active field lives in the floating window, not in the main one.
    EXPECT_FALSE(host->main_frame().any_item_active);
}

TEST_F(WindowHostTest, RealPointerInputFromTheXServerReachesTheWindowUnderIt) {
    // With the main window at (0, 0), the X screen point (20, 15) falls inside it; the floating
    // window at (100, 100) takes the point (160, 125).
    auto host = open_host("Talvane essai", ImVec2(0, 0));
    ASSERT_NE(host, nullptr);
    // Null means the test has already been skipped or failed.
    Display* x = fake_input_display();
    if (x == nullptr) {
        return;
    }
    Floating vfo = make_window("vfo", {100, 100}, {460, 548});
    int clicks = 0;
    vfo.body = [&](ViewportFrame&) { clicks += ImGui::Button("Pas", ImVec2(120, 40)) ? 1 : 0; };
    int main_clicks = 0;
    const auto main_body = [&] { main_clicks += ImGui::Button("Connecter") ? 1 : 0; };
    const auto frames = [&](const std::function<bool()>& done) {
        return frames_until(*host, {&vfo}, main_body, done);
    };
    run_frame(*host, {&vfo}, main_body);
    run_frame(*host, {&vfo}, main_body);

    // A click in the main window, then the pointer moves over the floating window, clicks
    // and turns the wheel there: what a user does, as the X server reports it.
    XTestFakeMotionEvent(x, -1, 20, 15, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    // X events arrive asynchronously, so frames run until the click is seen or time runs out.
    EXPECT_TRUE(frames([&] { return main_clicks == 1; }));
    EXPECT_TRUE(host->main_frame().hovered);

    XTestFakeMotionEvent(x, -1, 100 + 60, 100 + 25, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
    EXPECT_TRUE(frames([&] { return clicks == 1; }));
    EXPECT_TRUE(vfo.last.hovered);
    EXPECT_FALSE(host->main_frame().hovered);

    // In X11, button 4 is the wheel moving one notch up.
    XTestFakeButtonEvent(x, 4, True, CurrentTime); // one notch up
    XTestFakeButtonEvent(x, 4, False, CurrentTime);
    XFlush(x);
    float wheel = 0.0f;
    // wheel_y holds only that frame's movement, so it is summed over frames until the notch
    // appears.
    EXPECT_TRUE(frames([&] {
        wheel += vfo.last.wheel_y;
        return wheel != 0.0f;
    }));
    EXPECT_EQ(wheel, 1.0f);
    EXPECT_TRUE(vfo.last.hovered);

    XTestFakeMotionEvent(x, -1, 1500, 900, CurrentTime); // over no window
    XFlush(x);
    EXPECT_TRUE(frames([&] { return !vfo.last.hovered; }));
    EXPECT_EQ(clicks, 1);
    // Exactly one click each: the moves alone never click.
    EXPECT_EQ(main_clicks, 1);
}

// How the end of a drag reaches the host.
enum class DragRelease {
    AddressedToAnotherWindow, // SDL names the window that holds the keyboard
    AddressedToNoWindow,      // the pointer left our windows before the release
    RealPointer,              // XTest, the keyboard on another of our windows
};

struct DragEndCase {
    const char* name;
    DragRelease release;
};

// The window host fixture, driven by one DragEndCase for each release path.
class DragEnd : public WindowHostTest, public ::testing::WithParamInterface<DragEndCase> {};

TEST_P(DragEnd, AButtonUpEndsTheDragWhicheverWindowSdlNames) {
    const DragEndCase& c = GetParam();
    auto host = open_host();
    ASSERT_NE(host, nullptr);
    // Only the real-pointer case needs the test's own X connection.
    Display* x = c.release == DragRelease::RealPointer ? fake_input_display() : nullptr;
    if (c.release == DragRelease::RealPointer && x == nullptr) {
        return;
    }
    constexpr int kLeft = 1350, kTop = 100;
    Floating gains = make_window("gains", {kLeft, kTop}, {250, 200});
    Floating clock = make_window("clock", {1650, 100}, {250, 200});
    int value = 0;
    bool held = false;
    gains.body = [&](ViewportFrame&) {
        ImGui::SetNextItemWidth(200);
        ImGui::SliderInt("##squelch", &value, 0, 200);
        held = ImGui::GetIO().MouseDown[0];
    };
    settle(*host, {&gains, &clock});
    const Uint32 gains_id = native_window_id(*host, "gains");
    const Uint32 clock_id = native_window_id(*host, "clock");
    const auto frames = [&](const std::function<bool()>& done) {
        return frames_until(*host, {&gains, &clock}, {}, done);
    };
    // The keyboard goes to clock, so in one case SDL names clock for the release while gains holds
    // the drag.
    ASSERT_TRUE(keyboard_to(*host, {&gains, &clock}, clock));

    constexpr int kY = 16; // the slider's row
    if (c.release == DragRelease::RealPointer) {
        XTestFakeMotionEvent(x, -1, kLeft + 20, kTop + kY, CurrentTime);
        XTestFakeButtonEvent(x, 1, True, CurrentTime);
        XFlush(x);
        ASSERT_TRUE(frames([&] { return held; }));
        XTestFakeMotionEvent(x, -1, kLeft + 120, kTop + kY, CurrentTime);
        XFlush(x);
        // The pointer moved from x = 20 to x = 120 on a 200-pixel slider over 0 to 200, so the
        // value should pass 80 if the drag follows it.
        ASSERT_TRUE(frames([&] { return value > 80; })) << "the drag follows the pointer";
        XTestFakeButtonEvent(x, 1, False, CurrentTime);
        XFlush(x);
    } else {
        push_motion(gains_id, 20, kY);
        push_button(gains_id, true, 20, kY);
        ASSERT_TRUE(frames([&] { return held; }));
        push_motion(gains_id, 120, kY);
        ASSERT_TRUE(frames([&] { return value > 80; })) << "the drag follows the pointer";
        // Either clock's id or 0, which names no window.
        const Uint32 named =
            c.release == DragRelease::AddressedToAnotherWindow ? clock_id : Uint32{0};
        // The release is at (10, 10) in the named window, not over the slider; gains' held flag
        // must still drop.
        push_button(named, false, 10, 10);
    }
    ASSERT_TRUE(frames([&] { return !held; })) << "the button is still down for the slider";
    // Kept to show that later moves without the button do not change the value.
    const int after_drag = value;

    // A later move over the slider, no button held, changes nothing.
    if (c.release == DragRelease::RealPointer) {
        XTestFakeMotionEvent(x, -1, kLeft + 190, kTop + kY, CurrentTime);
        XFlush(x);
        EXPECT_TRUE(frames([&] { return gains.last.hovered; }));
    } else {
        // Pushed moves reach gains directly, so no hover wait is needed here.
        push_motion(gains_id, 190, kY);
    }
    // Eight frames give any leftover drag the chance to move the value.
    settle(*host, {&gains, &clock});
    EXPECT_EQ(value, after_drag);
    EXPECT_FALSE(held);
}

// One instance for each DragRelease value.
INSTANTIATE_TEST_SUITE_P(Releases, DragEnd,
                         ::testing::Values(DragEndCase{"AddressedToAnotherWindow",
                                                       DragRelease::AddressedToAnotherWindow},
                                           DragEndCase{"AddressedToNoWindow",
                                                       DragRelease::AddressedToNoWindow},
                                           DragEndCase{"RealPointer", DragRelease::RealPointer}),
                         test::ByLabel());

} // namespace
} // namespace talvane::gui::host_test
