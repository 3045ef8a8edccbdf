#include "gui/platform/x_error_release.hpp"

#include <SDL.h>
#include <X11/Xlib.h>
#include <cstring>

#include "platform/crash_release.hpp"

namespace talvane::gui {

namespace {

XErrorHandler g_next_error_handler = nullptr;
XIOErrorHandler g_next_io_error_handler = nullptr;

// SDL's temporary handlers catch the errors it expects; one that reaches here goes on to a
// handler that ends the process, so the radio is released before it is passed on.
int release_on_error(Display* display, XErrorEvent* event) {
    write_armed_releases();
    return g_next_error_handler ? g_next_error_handler(display, event) : 0;
}

// The connection is gone: Xlib exits once the handlers return.
int release_on_io_error(Display* display) {
    write_armed_releases();
    return g_next_io_error_handler ? g_next_io_error_handler(display) : 0;
}

} // namespace

void release_radio_on_x_errors() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return;
    }
    // A second window host finds its video driver's handlers in place again.
    if (XErrorHandler previous = XSetErrorHandler(release_on_error); previous != release_on_error) {
        g_next_error_handler = previous;
    }
    if (XIOErrorHandler previous = XSetIOErrorHandler(release_on_io_error);
        previous != release_on_io_error) {
        g_next_io_error_handler = previous;
    }
}

} // namespace talvane::gui
