// The native window shell under Dear ImGui 1.86 (no viewports): one SDL2 window and one ImGui
// context per floating window, all drawn in the same frame; with OpenGL, every window draws
// with one GL context (one shader program, one font texture, the uploaded images).
//
// Each frame: wait_for_frame() sleeps until input, a repaint request or a repaint deadline;
// begin_frame() starts the main window's frame; show_viewport() draws one floating window
// (creating its native window on first use); end_frame() renders and presents every window
// and hides those not shown in this frame.
//
// Every context takes the main context's style and default font before its frame, so a theme
// set on the main context in this frame applies to all windows.
//
// Texts containing pictograms beyond U+FFFF go through imgui_text() (fonts.hpp) before ImGui
// sees them; native titles may be given either way.
//
// The host is built in parts, as ImGui ships its backends: window_host.cpp runs the frames
// and hands SDL's events to the windows they are addressed to; sdl_input.* feeds each
// window's ImGui context (pointer, buttons, keys, text) and sets the pointer's shape and the
// clipboard; gl_presenter.* uploads images and presents frames (ImGui's own OpenGL backend,
// shared by every window through gl_backend.*, draws them), soft_presenter.* the same without
// OpenGL; repaint_signal.* carries repaint requests from other threads; native_window.* opens,
// moves and closes the SDL windows and their GL contexts. desktop.hpp opens pages and asks
// questions; window_host_readout.hpp is what tests read of a host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/result.hpp"
#include "platform/ui_context.hpp"

namespace talvane::gui {

// One key press or release, in arrival order; `scancode` is an SDL_Scancode.
struct KeyEvent {
    int scancode = 0;
    bool pressed = false;
    bool repeat = false;
};

// What the host knows of one native window in the current frame.
struct ViewportFrame {
    bool focused = false;                 // has the keyboard focus
    bool hovered = false;                 // the pointer is inside
    bool close_requested = false;         // its close button was used since the last frame
    std::optional<ImVec2> outer_position; // top-left corner of the frame, in points
    std::optional<ImVec2> outer_size;     // the frame, as the window manager reports it
    std::optional<ImVec2> inner_position; // top-left corner of the client area, in points
    std::optional<ImVec2> inner_size;     // client area, in points
    float wheel_y = 0.0f;                 // vertical wheel movement since the last frame
    std::vector<KeyEvent> keys;           // key events since the last frame
    // Filled by the host after drawing: a widget holds the keyboard. While drawing, ask
    // widget_holds_keyboard() instead.
    bool any_item_active = false;
};

// What the host knows of all its windows together in the current frame.
struct AllWindowsFrame {
    bool keyboard_focus = false; // one of the host's windows has the keyboard focus
    std::vector<KeyEvent> keys;  // key events since the last frame, whichever window had them
};

// What the shell asks of one floating window in this frame. Geometry left unset is left as
// the window has it (the user may have moved or resized it).
struct ViewportRequest {
    std::string id;    // fixed identity of the window across frames
    std::string title; // native title
    std::optional<ImVec2> min_inner_size;
    std::optional<ImVec2> position;   // when set, the window is moved there (outer top-left)
    std::optional<ImVec2> inner_size; // when set, the window is resized to it
    // The size it takes instead of an inner size that no window can have (said once).
    std::optional<ImVec2> default_inner_size;
    // A tooltip: no frame, over the other windows, and the keyboard stays where it was.
    bool tooltip = false;
};

struct MainWindowOptions {
    std::string title;
    ImVec2 position{0, 0};
    ImVec2 inner_size{900, 45};
    ImVec4 clear_color{9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 180 / 255.0f};
};

class WindowHost {
public:
    // Opens the main window. Needs a display (SDL video); the error text says why not. One
    // host at a time per process: a second create() fails while the first lives.
    static Result<std::unique_ptr<WindowHost>> create(const MainWindowOptions& options);
    virtual ~WindowHost() = default;

    // Sleeps until there is something to draw: input, a repaint request from any thread, or
    // the nearest repaint deadline. Returns at once while frames are still owed after input.
    virtual void wait_for_frame() = 0;

    // Starts the frame: takes the queued input and begins the main window's ImGui frame,
    // whose context is current afterwards.
    virtual void begin_frame() = 0;
    virtual const ViewportFrame& main_frame() const = 0;
    virtual const AllWindowsFrame& all_windows_frame() const = 0;
    // The main window's close button was used (or the session asked to quit).
    virtual bool quit_requested() const = 0;

    // Draws one floating window for this frame. `draw` runs with that window's ImGui context
    // current, inside its NewFrame/Render; afterwards the main context is current again.
    // Call it between begin_frame() and end_frame(), at most once per window and frame (a
    // second call in the same frame is ignored), never from inside another window's `draw`.
    virtual void show_viewport(const ViewportRequest& request,
                               const std::function<void(ViewportFrame&)>& draw) = 0;

    // Renders and presents every window drawn this frame; hides the others (their native
    // windows and contexts stay, so the shared font texture stays valid).
    virtual void end_frame() = 0;

    // The screen the main window is on: x, y, width and height, in points.
    virtual ImVec4 screen_bounds() const = 0;

    // Raises a floating window, or the main window (which then takes the keyboard focus).
    virtual void focus_viewport(const std::string& id) = 0;
    virtual void focus_main() = 0;

    // Repaint requests: from any thread (now) and from the GUI thread (after a delay). The
    // handle stays safe to use after the host is gone (it then does nothing).
    virtual UiContextHandle ui_context() = 0;

    // Uploads RGBA pixels as a texture with linear filtering. With `existing` set and the same
    // size, rows [row_begin, row_end) are replaced in place; otherwise a new texture replaces
    // it (the old one is deleted) and all rows are uploaded. Answers the texture for
    // ImGui::Image.
    virtual ImTextureID upload_rgba(ImTextureID existing, int width, int height,
                                    const std::uint8_t* rgba, int row_begin, int row_end) = 0;
};

// In the current ImGui context: a widget is active or a text field takes typing, so keys
// belong to it rather than to the station's shortcuts.
bool widget_holds_keyboard();

// The key map of our SDL input layer: ImGui's named keys to SDL scancodes.
void map_sdl_keys(ImGuiIO& io);

} // namespace talvane::gui
