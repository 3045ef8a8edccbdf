// The window host's SDL input layer: events into each window's queue, the queue into its
// ImGui context, the pointer's shape, the clipboard and the key map.
//
// Index of this file:
// [SECTION] Events into a window's queue
// [SECTION] The queue into the window's ImGui context
// [SECTION] Context set-up: clipboard and key map
// [SECTION] The pointer's shape
#include "gui/platform/sdl_input.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "gui/platform/text_stand_ins.hpp"

namespace talvane::gui {

//-------------------------------------------------------------------------------------------
// [SECTION] Events into a window's queue
//-------------------------------------------------------------------------------------------

namespace {

// Slots 0 to 4 follow ImGui's MouseDown order (left, right, middle, then the two extra buttons)
// and stay below kMouseButtons; any other SDL button gives -1, which every caller skips.
int mouse_button_index(Uint8 sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

// Answers whether the pointer is inside the window now.
bool pointer_at(WindowInput& input, ImVec2 at, ImVec2 window_size) {
    input.pointer = at;
    input.pointer_known = true;
    // Half-open on both axes, in points: with an 800×600 window, (799.5, 0) is inside and (800, 0)
    // is outside.
    input.pointer_inside = at.x >= 0 && at.y >= 0 && at.x < window_size.x && at.y < window_size.y;
    return input.pointer_inside;
}

} // namespace

// Routes events from SDL's single queue to the window whose input they feed; a type not listed
// gives 0, the same as an event of no window.
Uint32 event_window_id(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return e.key.windowID;
    case SDL_TEXTINPUT:
        return e.text.windowID;
    case SDL_MOUSEMOTION:
        return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return e.button.windowID;
    case SDL_MOUSEWHEEL:
        return e.wheel.windowID;
    default:
        return 0;
    }
}

bool WindowInput::any_button_down() const {
    return std::any_of(buttons_down.begin(), buttons_down.end(), [](bool b) { return b; });
}

// Only button and key queues count, because feed_input hands over the wheel sums, the text and the
// pointer whole on every call, so those never wait for a later frame.
bool WindowInput::has_queued_input() const {
    for (const auto& q : buttons) {
        if (!q.empty()) {
            return true;
        }
    }
    for (const auto& [code, q] : keys) {
        if (!q.empty()) {
            return true;
        }
    }
    return false;
}

void WindowInput::pointer_left() {
    pointer_inside = false;
    // A held button keeps the pointer known, so a drag that leaves the window still reports its
    // last position; otherwise feed_input gives ImGui the no-pointer position.
    if (!any_button_down()) {
        pointer_known = false;
    }
}

void WindowInput::pointer_taken_elsewhere() {
    // Acts only when this window believed it had the pointer; a held button keeps both flags, so
    // the drag stays with this window.
    if (pointer_inside && !any_button_down()) {
        pointer_inside = false;
        pointer_known = false;
    }
}

// The pointer field keeps its last value, but with pointer_known false feed_input does not use it.
void WindowInput::forget() {
    pointer_inside = false;
    pointer_known = false;
    for (auto& q : buttons) {
        q.clear();
    }
    buttons_down.fill(false);
    keys.clear();
    modifiers = 0;
    wheel_x = wheel_y = 0.0f;
    text.clear();
}

bool WindowInput::let_go(Uint8 sdl_button) {
    const int b = mouse_button_index(sdl_button);
    // False for an unmapped button or one not held here, so the caller can tell which window owned
    // the press.
    if (b < 0 || !buttons_down[static_cast<std::size_t>(b)]) {
        return false;
    }
    const auto index = static_cast<std::size_t>(b);
    // The release is queued at the last seen pointer, so ImGui ends the drag there rather than at
    // an unknown spot.
    buttons[index].push_back(ButtonChange{false, pointer});
    buttons_down[index] = false;
    return true;
}

bool record_input(const SDL_Event& e, WindowInput& input, ViewportFrame& frame,
                  ImVec2 window_size) {
    switch (e.type) {
    case SDL_MOUSEMOTION:
        return pointer_at(input,
                          ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)),
                          window_size);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const ImVec2 at(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        // Button events also move the pointer, so the transition is queued at the click's own
        // position.
        const bool inside = pointer_at(input, at, window_size);
        const int b = mouse_button_index(e.button.button);
        if (b >= 0) {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const auto index = static_cast<std::size_t>(b);
            // Queued rather than set directly: a press and a release in one batch reach ImGui on
            // two frames. buttons_down tracks the latest state, not the state ImGui has seen.
            input.buttons[index].push_back(WindowInput::ButtonChange{down, at});
            input.buttons_down[index] = down;
        }
        return inside;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports inverted deltas; the -1 gives them the sign of a normal wheel.
        const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // preciseY carries the fraction of smooth wheels; a synthetic event may leave it 0.
        const float dy =
            e.wheel.preciseY != 0.0f ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
        const float dx =
            e.wheel.preciseX != 0.0f ? e.wheel.preciseX : static_cast<float>(e.wheel.x);
        // Deltas add up until feed_input takes them; the frame gets its own vertical sum. Wheel
        // events never claim the pointer, so this returns false.
        input.wheel_y += sign * dy;
        input.wheel_x += sign * dx;
        frame.wheel_y += sign * dy;
        return false;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const int code = static_cast<int>(e.key.keysym.scancode);
        // Every key event, repeats included, goes to the frame. Only first presses and releases
        // with codes 0 to 511 are queued, which keeps feed_input's io.KeysDown[code] within that
        // range.
        frame.keys.push_back(KeyEvent{code, down, e.key.repeat != 0});
        if (e.key.repeat == 0 && code >= 0 && code < 512) {
            input.keys[code].push_back(down);
        }
        // The modifiers come from the latest key event as a whole state, not queued per
        // transition.
        input.modifiers = e.key.keysym.mod;
        return false;
    }
    case SDL_TEXTINPUT:
        input.text += e.text.text;
        return false;
    default:
        return false;
    }
}

//-------------------------------------------------------------------------------------------
// [SECTION] The queue into the window's ImGui context
//-------------------------------------------------------------------------------------------

void feed_input(WindowInput& input, ImGuiIO& io, bool laid_out) {
    // Holds the position of the last button, in button order, that gave a transition. Example:
    // left down and up queued together give MouseDown[0] true at the press position now, and false
    // at the release position on the next call.
    std::optional<ImVec2> transition_at;
    for (std::size_t b = 0; b < input.buttons.size(); ++b) {
        auto& queue = input.buttons[b];
        // Before the first layout the queues wait untouched, and MousePos falls back to the live
        // pointer.
        if (queue.empty() || !laid_out) {
            continue;
        }
        io.MouseDown[b] = queue.front().down;
        transition_at = queue.front().position;
        queue.pop_front();
    }
    if (transition_at) {
        // The click lands where the button went down or up; later motion follows next frame.
        io.MousePos = *transition_at;
    } else if (input.pointer_known) {
        io.MousePos = input.pointer;
    } else {
        // -FLT_MAX on both axes is ImGui's sign that no pointer is available.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    io.MouseWheel = input.wheel_y;
    io.MouseWheelH = input.wheel_x;
    // Reset after handing over, so each wheel delta counts once.
    input.wheel_x = input.wheel_y = 0.0f;

    // One transition per key per call. Empty queues stay in the map until forget clears it.
    for (auto& [code, queue] : input.keys) {
        if (!queue.empty()) {
            io.KeysDown[code] = queue.front();
            queue.pop_front();
        }
    }
    io.KeyCtrl = (input.modifiers & KMOD_CTRL) != 0;
    io.KeyShift = (input.modifiers & KMOD_SHIFT) != 0;
    io.KeyAlt = (input.modifiers & KMOD_ALT) != 0;
    io.KeySuper = (input.modifiers & KMOD_GUI) != 0;

    // Text goes over whole and is cleared, unlike the per-frame transitions of buttons and keys.
    if (!input.text.empty()) {
        add_typed_text(io, input.text);
        input.text.clear();
    }
}

// Clears only what io holds; the window's queued input is left as it is.
void release_input(ImGuiIO& io) {
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

//-------------------------------------------------------------------------------------------
// [SECTION] Context set-up: clipboard and key map
//-------------------------------------------------------------------------------------------

namespace {

// ImGui's side of the clipboard holds the stand-ins of characters beyond U+FFFF, so that a
// pasted pictogram is kept and a copied one leaves as itself.
const char* clipboard_get(void*) {
    // ImGui copies the text before asking again; the previous one is kept until then.
    static std::string last;
    // SDL's string is freed with SDL_free, and a null result is read as empty. The static buffer
    // keeps the returned pointer valid until the next call, and every context shares it.
    char* text = SDL_GetClipboardText();
    last = imgui_text(text != nullptr ? text : "");
    SDL_free(text);
    return last.c_str();
}

void clipboard_set(void*, const char* text) {
    // The reverse of clipboard_get: ImGui's text is turned back to native before it reaches SDL.
    SDL_SetClipboardText(native_text(text).c_str());
}

} // namespace

void configure_input(ImGuiIO& io) {
    // Null names stop ImGui from writing settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "talvane_sdl2";
    // Tells ImGui that its cursor requests are honoured, which PointerShapes::follow does.
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.SetClipboardTextFn = clipboard_set;
    io.GetClipboardTextFn = clipboard_get;
    io.ClipboardUserData = nullptr;
    map_sdl_keys(io);
}

void map_sdl_keys(ImGuiIO& io) {
    // Keys are indexed by SDL scancode, the same code that record_input queues and feed_input
    // writes into io.KeysDown. The letters serve ImGui's editing shortcuts.
    io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
    io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
    io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
    io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
    io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
    io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
    io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
    io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
    io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
    io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
    io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
    io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
    io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
    io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
    io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
    io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
    io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

//-------------------------------------------------------------------------------------------
// [SECTION] The pointer's shape
//-------------------------------------------------------------------------------------------

void PointerShapes::follow(const WindowInput& input) {
    // While the pointer is elsewhere, or cursor changes are turned off, nothing changes, so
    // another window's shape stays.
    if (!input.pointer_inside ||
        (ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange) != 0) {
        return;
    }
    const ImGuiMouseCursor shape = ImGui::GetMouseCursor();
    if (shape == ImGuiMouseCursor_None) {
        // hidden_ avoids calling SDL_ShowCursor every frame; the cursor is shown again the first
        // time another shape is asked for.
        if (!hidden_) {
            SDL_ShowCursor(SDL_DISABLE);
            hidden_ = true;
        }
        return;
    }
    if (hidden_) {
        SDL_ShowCursor(SDL_ENABLE);
        hidden_ = false;
    }
    const auto index =
        static_cast<std::size_t>(std::clamp<int>(shape, 0, ImGuiMouseCursor_COUNT - 1));
    if (cursors_[index] == nullptr) {
        // Follows ImGui's cursor order: arrow, text, move, two straight resizes, two diagonal
        // ones, hand, not allowed. Cursors are made on first use and kept until release.
        static constexpr SDL_SystemCursor kSystem[ImGuiMouseCursor_COUNT] = {
            SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_SIZEALL,
            SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENESW,
            SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_NO,
        };
        cursors_[index] = SDL_CreateSystemCursor(kSystem[index]);
    }
    // A failed creation stays null and is tried again on the next call; SDL_SetCursor runs only
    // when the shape changes.
    if (cursors_[index] != nullptr && cursors_[index] != current_) {
        SDL_SetCursor(cursors_[index]);
        current_ = cursors_[index];
    }
}

void PointerShapes::release() {
    for (SDL_Cursor*& cursor : cursors_) {
        if (cursor != nullptr) {
            SDL_FreeCursor(cursor);
            cursor = nullptr;
        }
    }
    // With current_ null, the next follow sets its cursor anew.
    current_ = nullptr;
}

} // namespace talvane::gui
