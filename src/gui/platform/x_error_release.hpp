// Xlib ends the process from its error handlers (a lost X server, a killed client, a window
// destroyed from outside): each of those endings writes the armed push-to-talk release first.
#pragma once

namespace talvane::gui {

// Puts release-first handlers in front of the X error and I/O error handlers in place (SDL's,
// which chain to Xlib's own, which exit). Call once the video driver is up; does nothing when
// the driver is not X11.
void release_radio_on_x_errors();

} // namespace talvane::gui
