// One native window of the window host with all that is its own (the SDL window, the GL
// context it draws with, its ImGui context, its input, its picture), and its lifecycle:
// opening, following the shell's requests for title and geometry, reading its geometry back
// for the frame, closing. Only the window host and its readout use these.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <SDL.h>
#include <imgui.h>

#include "gui/platform/gl_presenter.hpp"
#include "gui/platform/gl_renderer.hpp"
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
    GlTarget target; // its vertex array and buffers
    std::string title;
    std::optional<ImVec2> min_size;
    bool visible = false;
    bool drawn = false; // drawn in the current frame
    std::optional<HostClock::time_point> last_frame;
    ViewportFrame frame;
    WindowInput input;
    WindowPicture picture;
};

// Opens the main window, hidden, with the first GL context that the driver grants of the
// versions the renderer can use; `glsl_version` is set to that context's GLSL version line.
Result<std::unique_ptr<NativeWindow>> open_main_window(const MainWindowOptions& options,
                                                       const char*& glsl_version);

// Opens a floating window, hidden until its first frame is drawn (so that it appears once,
// in place), with a GL context that shares the main window's objects. Null when SDL refuses
// the window. Its GL context is current afterwards.
std::unique_ptr<NativeWindow> open_floating_window(const ViewportRequest& request,
                                                   const NativeWindow& main);

// Closes a window: its own GL context (with the main one made current) and its SDL window.
// Its ImGui context must be gone. The main window goes last: the objects of every window
// live in its GL context.
void close_native_window(NativeWindow& window, const NativeWindow& main);

void make_gl_current(const NativeWindow& window);

// Follows the shell's request: the title, the minimum size, and the size and position that
// it sets (a size never below the minimum).
void apply_request(NativeWindow& window, const ViewportRequest& request);

// The window's focus, pointer and geometry, into its frame.
void read_geometry(NativeWindow& window);

// The client area, in points.
ImVec2 window_size(SDL_Window* window);

// The window of that id in a host made by WindowHost::create (an empty id names the main
// window); null for an unknown id or another kind of host.
NativeWindow* find_native_window(WindowHost& host, const std::string& id);
const NativeWindow* find_native_window(const WindowHost& host, const std::string& id);

} // namespace talvane::gui
