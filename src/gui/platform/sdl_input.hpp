// The window host's SDL input layer, in the place of ImGui's SDL backend: SDL's one event
// queue is shared out to the native windows by window id, each window queues what arrived
// for it, and its ImGui context gets that input when its frame starts. Also the pointer's
// shape and the clipboard.
//
// One transition per button and key reaches ImGui per frame, so that a press and its release
// in one batch of events still make a click (over two frames).
#pragma once

#include <array>
#include <cfloat>
#include <deque>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <imgui.h>

#include "gui/platform/window_host.hpp"

namespace talvane::gui {

inline constexpr int kMouseButtons = 5;

// The SDL window an event is addressed to; 0 for events of no window.
Uint32 event_window_id(const SDL_Event& e);

// What arrived for one native window and has not reached its ImGui context yet.
struct WindowInput {
    struct ButtonChange {
        bool down = false;
        ImVec2 position;
    };

    bool pointer_inside = false;
    bool pointer_known = false;
    ImVec2 pointer{-FLT_MAX, -FLT_MAX};
    std::array<std::deque<ButtonChange>, kMouseButtons> buttons;
    std::array<bool, kMouseButtons> buttons_down{};
    std::unordered_map<int, std::deque<bool>> keys;
    Uint16 modifiers = 0;
    float wheel_x = 0.0f;
    float wheel_y = 0.0f;
    std::string text;

    bool any_button_down() const;
    // Transitions that wait for a later frame.
    bool has_queued_input() const;

    void pointer_entered() { pointer_inside = true; }
    void pointer_left();
    // The pointer went over another window; a held button keeps it here (a drag).
    void pointer_taken_elsewhere();
    // Everything queued and held goes: the window is hidden.
    void forget();
    // The button went up somewhere else: a press held here ends where the pointer was last
    // seen. True when it was held here.
    bool let_go(Uint8 sdl_button);
};

// Records one pointer, wheel, key or text event of the window whose input and frame these
// are, `window_size` in points. True when the pointer is now inside that window, which takes
// it from every other window.
bool record_input(const SDL_Event& e, WindowInput& input, ViewportFrame& frame, ImVec2 window_size);

// Hands the queued input to `io`: one transition per button and key, the pointer, the wheel,
// the modifiers and the typed text. Until the context has laid out a frame ImGui knows no
// window to press on: `laid_out` false keeps the buttons' transitions for the next frame.
void feed_input(WindowInput& input, ImGuiIO& io, bool laid_out = true);

// Lets go of every button and key in `io`, and takes its pointer away.
void release_input(ImGuiIO& io);

// What the input layer sets in every new ImGui context: no settings files, the key map, the
// clipboard and the pointer shapes.
void configure_input(ImGuiIO& io);

// The pointer's shape: the one ImGui asks for in the window under the pointer.
class PointerShapes {
public:
    PointerShapes() = default;
    PointerShapes(const PointerShapes&) = delete;
    PointerShapes& operator=(const PointerShapes&) = delete;

    // With that window's context current, after its frame was rendered.
    void follow(const WindowInput& input);
    // Frees the cursors; call while SDL's video is up.
    void release();

private:
    std::array<SDL_Cursor*, ImGuiMouseCursor_COUNT> cursors_{};
    SDL_Cursor* current_ = nullptr;
    bool hidden_ = false;
};

} // namespace talvane::gui
