// The X screen the program was started on (DISPLAY=:0.1) is where its windows open. SDL lists
// every screen of the server as a display, in screen order, all with their origin at (0, 0),
// and makes a window at an explicit position on the first display that holds it: screen 0.
#pragma once

#include <string_view>

namespace talvane::gui {

// The screen number that a DISPLAY value names ("host:0.1" names 1); 0 when it names none.
int screen_of_display_name(std::string_view display);

// Before SDL's video starts: on a screen other than the first, SDL is told to list that screen
// alone (without XRandR's list of every screen's outputs). A user's own SDL_VIDEO_X11_XRANDR
// setting is left as it is.
void keep_windows_on_the_started_screen();

} // namespace talvane::gui
