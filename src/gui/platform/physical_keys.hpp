// Whether a key is down on the keyboard itself, as the X server sees it, whichever window has
// the keyboard. SDL forgets held keys when the keyboard leaves one of our windows: it sends
// their releases at once (SDL_ResetKeyboard) and then drops the real release, which it takes
// for a repeat. The window host asks here which of those releases were real.
#pragma once

#include <optional>

#include <SDL.h>

namespace talvane::gui {

// Down or up on the display of `window`; none when the video driver is not X11 or the key
// has no single X key (only keys that type one ASCII character are known).
std::optional<bool> key_physically_down(SDL_Window* window, SDL_Scancode scancode);

} // namespace talvane::gui
