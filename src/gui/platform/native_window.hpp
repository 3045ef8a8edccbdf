// One native window of the window host with all that is its own (the SDL window, the GL
// context it draws with if it draws with OpenGL, its ImGui context, its input, its picture),
// and its lifecycle:
// opening, following the shell's requests for title and geometry, reading its geometry back
// for the frame, closing. Only the window host and its readout use these.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <SDL.h>
#include <imgui.h>

#include "gui/platform/presenter.hpp"
#include "gui/platform/repaint_signal.hpp"
#include "gui/platform/sdl_input.hpp"
#include "gui/platform/window_host.hpp"
#include "platform/result.hpp"

namespace talvane::gui {

struct NativeWindow {
    std::string id; // empty for the main window
    SDL_Window* window = nullptr;
    Uint32 window_id = 0;
    // The GL context it draws with. A floating window has its own, sharing textures and
    // buffers with the main one: Mesa rebuilds a context's buffers whenever it moves to
    // another drawable, which costs far more than the drawing itself. Should the driver
    // refuse one, the window draws with the main context (own_gl false).
    SDL_GLContext gl = nullptr;
    bool own_gl = false;
    bool swap_interval_set = false;
    ImGuiContext* imgui = nullptr;
    std::string title;
    std::optional<ImVec2> min_size;
    bool told_size_refused = false; // an inner size no window can have was said once
    bool visible = false;
    bool drawn = false; // drawn in the current frame
    std::optional<HostClock::time_point> last_frame;
    ViewportFrame frame;
    WindowInput input;
    WindowPicture picture;
};

// Opens the main window, hidden. With `glsl_version` it gets the first GL context that the
// driver grants of the versions the GL renderer can use, and `*glsl_version` is set to that
// context's GLSL version line; without, it has no GL context (the software presenter draws
// into its surface).
Result<std::unique_ptr<NativeWindow>> open_main_window(const MainWindowOptions& options,
                                                       const char** glsl_version);

// Opens a floating window, hidden until its first frame is drawn (so that it appears once,
// in place), drawing the way the main window does: with the main window's GL context (current
// afterwards) when it has one. An inner size that no window can have gives way to the
// request's default. Null when SDL refuses the window (said on SDL's log).
std::unique_ptr<NativeWindow> open_floating_window(const ViewportRequest& request,
                                                   const NativeWindow& main);

// Closes a window: its own GL context (with the main one made current) and its SDL window.
// Its ImGui context must be gone. The main window goes last: the objects of every window
// live in its GL context.
void close_native_window(NativeWindow& window, const NativeWindow& main);

// Makes the window's GL context current; nothing for a window without one.
void make_gl_current(const NativeWindow& window);

// Follows the shell's request: the title, the minimum size, and the size and position that
// it sets (a size never below the minimum, the default for one no window can have).
void apply_request(NativeWindow& window, const ViewportRequest& request);

// The window's focus, pointer and geometry, into its frame.
void read_geometry(NativeWindow& window);

// The client area, in points.
ImVec2 window_size(SDL_Window* window);

// The window of that id in a host made by WindowHost::create (an empty id names the main
// window); null for an unknown id or another kind of host.
NativeWindow* find_native_window(WindowHost& host, const std::string& id);
const NativeWindow* find_native_window(const WindowHost& host, const std::string& id);
// Its presenter; null for another kind of host.
const Presenter* host_presenter(const WindowHost& host);

} // namespace talvane::gui
