// The read-outs of a window host for tests and the picture tool, over its native windows.
#include "gui/platform/window_host_readout.hpp"

#include "gui/platform/native_window.hpp"

namespace talvane::gui {

// Returns the address of the frame held inside the NativeWindow that find_native_window finds for
// the id, or null when it finds none.
const ViewportFrame* viewport_frame(const WindowHost& host, const std::string& id) {
    const NativeWindow* window = find_native_window(host, id);
    return window != nullptr ? &window->frame : nullptr;
}

// Both the host's own visible flag and SDL's SDL_WINDOW_SHOWN flag must be set, so a window hidden
// by either reads as not visible.
bool is_visible(const WindowHost& host, const std::string& id) {
    const NativeWindow* window = find_native_window(host, id);
    return window != nullptr && window->visible &&
           (SDL_GetWindowFlags(window->window) & SDL_WINDOW_SHOWN) != 0;
}

std::uint32_t native_window_id(const WindowHost& host, const std::string& id) {
    const NativeWindow* window = find_native_window(host, id);
    return window != nullptr ? window->window_id : 0;
}

bool draws_with_opengl(const WindowHost& host) {
    // The empty id names the main window; it draws with OpenGL when its gl member is set.
    const NativeWindow* main = find_native_window(host, "");
    return main != nullptr && main->gl != nullptr;
}

std::optional<RgbaImage> uploaded_image(const WindowHost& host, ImTextureID id) {
    const Presenter* presenter = host_presenter(host);
    return presenter != nullptr ? presenter->read_image(id) : std::nullopt;
}

// Arms the capture and drops any earlier capture, so take_capture returns nothing until a frame is
// presented after this call.
void capture_next_frame(WindowHost& host, const std::string& id) {
    if (NativeWindow* window = find_native_window(host, id)) {
        window->picture.capture = true;
        window->picture.captured.reset();
    }
}

std::optional<RgbaImage> take_capture(WindowHost& host, const std::string& id) {
    NativeWindow* window = find_native_window(host, id);
    if (window == nullptr || !window->picture.captured) {
        return std::nullopt;
    }
    // A moved-from optional stays engaged, so the reset below is what makes each capture hand over
    // only once.
    std::optional<RgbaImage> out = std::move(window->picture.captured);
    window->picture.captured.reset();
    return out;
}

} // namespace talvane::gui
