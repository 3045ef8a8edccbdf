// Input for the window host's tests, pushed on SDL's queue as the X11 driver would queue it:
// each event names the SDL window it is addressed to (0: none).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace talvane::gui::test_input {

// ASSERT_EQ in a void helper: a failed push records a fatal failure and returns from push only,
// leaving the caller's test running.
inline void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

inline void push_motion(Uint32 window, int x, int y) {
    // Zero-initialised, so fields not set here, such as relative motion and button state, read as
    // 0.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

inline void push_button(Uint32 window, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    // Always the left button, as a single click.
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

inline void push_wheel(Uint32 window, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.y = y;
    // Both the whole-step and the precise field carry y, so readers of either see the same amount.
    e.wheel.preciseY = static_cast<float>(y);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

inline void push_key(Uint32 window, SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    // The key code follows from the scancode through SDL's current keyboard layout.
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    push(e);
}

inline void push_text(Uint32 window, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    // Copies at most the buffer's size and always terminates, so longer text is cut.
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    push(e);
}

inline void push_window_event(Uint32 window, Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    push(e);
}

} // namespace talvane::gui::test_input
