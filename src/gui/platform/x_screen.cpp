#include "gui/platform/x_screen.hpp"

#include <charconv>
#include <cstdlib>

#include <SDL.h>

namespace talvane::gui {

int screen_of_display_name(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return 0;
    }
    const std::size_t dot = display.find('.', colon);
    if (dot == std::string_view::npos) {
        return 0;
    }
    int screen = 0;
    const char* begin = display.data() + dot + 1;
    const char* end = display.data() + display.size();
    const auto [at, error] = std::from_chars(begin, end, screen);
    return error == std::errc() && at == end && screen > 0 ? screen : 0;
}

void keep_windows_on_the_started_screen() {
    const char* display = std::getenv("DISPLAY");
    // SDL would list the first screen first whatever the default; without XRandR it lists the
    // default screen alone, its whole area as one display.
    if (display != nullptr && screen_of_display_name(display) > 0) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
    } else {
        SDL_ResetHint(SDL_HINT_VIDEO_X11_XRANDR);
    }
}

} // namespace talvane::gui
