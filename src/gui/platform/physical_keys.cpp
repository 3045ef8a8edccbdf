/*
 * Asks the X server whether a key that types one printable ASCII character is held. It goes
 * through the display connection SDL uses for the window, maps the key to an X keycode and reads
 * the server's keymap.
 */
#include "gui/platform/physical_keys.hpp"

#include <SDL_syswm.h>

namespace talvane::gui {

std::optional<bool> key_physically_down(SDL_Window* window, SDL_Scancode scancode) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) {
        return std::nullopt;
    }
    // Latin-1 keysyms are the characters' codes, as SDL's keycodes of such keys are.
    const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    // Only printable ASCII from space to tilde passes, since only there do SDL keycodes and X
    // keysyms coincide.
    if (key < 0x20 || key >= 0x7F) {
        return std::nullopt;
    }
    Display* display = info.info.x11.display;
    const KeyCode code = XKeysymToKeycode(display, static_cast<KeySym>(key));
    if (code == 0) {
        return std::nullopt;
    }
    char keys[32] = {};
    XQueryKeymap(display, keys);
    // The keymap holds one bit per X keycode, low bit first: keycode 38 is bit 6 of byte 4.
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

} // namespace talvane::gui
