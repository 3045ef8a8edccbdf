// The lifecycle of the window host's native windows: SDL windows (and their GL contexts when
// they draw with OpenGL) opened, moved, resized, retitled and closed.
#include "gui/platform/native_window.hpp"

#include <algorithm>
#include <cmath>

#include "gui/platform/fonts.hpp"

namespace talvane::gui {

namespace {

// This size is used when a request gives no size that can be made, and when even its own default
// cannot be made.
const ImVec2 kDefaultInnerSize{400, 300};

// Each attempt pairs a context version with the GLSL version line GlRenderer compiles for it. A
// profile of 0 asks for no particular profile.
struct GlAttempt {
    int major;
    int minor;
    int profile;
    const char* glsl;
};

// GL 3.0 is what the ImGui renderer needs; Mesa's software rasteriser under Xvfb offers it,
// some drivers only hand out a 3.2 core profile, old ones only 2.1.
constexpr GlAttempt kGlAttempts[] = {
    {3, 0, 0, "#version 130"},
    {3, 2, SDL_GL_CONTEXT_PROFILE_CORE, "#version 150"},
    {2, 1, 0, "#version 120"},
};

// X's coordinates and sizes are 16-bit: a value beyond them (a hand-edited setting) would wrap.
int to_pixels(float v) {
    // NaN and infinities become 0. Other values are clamped, then rounded: 40000 gives 32767 and
    // 99.6 gives 100.
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<int>(std::lround(std::clamp(v, -32768.0f, 32767.0f)));
}

// SDL makes no window wider or taller than this ("Window is too large").
constexpr float kLargestSide = 16384.0f;

// Both sides must be finite and lie between 1 and 16384. For example, (0, 300) and a NaN side are
// refused.
bool makeable(ImVec2 size) {
    return std::isfinite(size.x) && std::isfinite(size.y) && size.x >= 1.0f && size.y >= 1.0f &&
           size.x <= kLargestSide && size.y <= kLargestSide;
}

// The inner size asked for, or the default where no window can have it (said once per
// window: `told`).
ImVec2 size_to_make(const ViewportRequest& request, ImVec2 asked, bool& told) {
    if (makeable(asked)) {
        return asked;
    }
    const ImVec2 fallback = request.default_inner_size.value_or(kDefaultInnerSize);
    // Requests are applied again and again, so told keeps a refused size from being logged each
    // time.
    if (!told) {
        SDL_Log("Fenêtre « %s » : taille %g x %g impossible, ouverte à sa taille par défaut",
                request.id.c_str(), static_cast<double>(asked.x), static_cast<double>(asked.y));
        told = true;
    }
    // A request's own default that cannot be made is passed over for the built-in default.
    return makeable(fallback) ? fallback : kDefaultInnerSize;
}

struct Borders {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// SDL places the client area; the frame around it is known only under a window manager.
Borders borders_of(SDL_Window* window) {
    Borders b;
    // On failure (a non-zero return), the borders count as zero, so the outer geometry equals the
    // inner.
    if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) {
        b = Borders{};
    }
    return b;
}

void border_offsets(SDL_Window* window, int& left, int& top) {
    const Borders b = borders_of(window);
    left = b.left;
    top = b.top;
}

// The frame's top-left is the client position less the borders. For example, a client at (110,130)
// with borders of 10 left and 30 top gives (100,100).
ImVec2 outer_position(SDL_Window* window) {
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetWindowPosition(window, &x, &y);
    border_offsets(window, left, top);
    return ImVec2(static_cast<float>(x - left), static_cast<float>(y - top));
}

bool same(const std::optional<ImVec2>& a, const std::optional<ImVec2>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // Two empty values are equal; otherwise both sides are compared exactly.
    return !a || (a->x == b->x && a->y == b->y);
}

} // namespace

ImVec2 window_size(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return ImVec2(static_cast<float>(w), static_cast<float>(h));
}

Result<std::unique_ptr<NativeWindow>> open_main_window(const MainWindowOptions& options,
                                                       const char** glsl_version) {
    // The caller asks for GL by passing somewhere to store the GLSL line. The pixel format
    // attributes are set before the window is created; no depth or stencil buffer is requested, as
    // the renderer turns both tests off.
    const bool with_gl = glsl_version != nullptr;
    if (with_gl) {
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    }

    auto main = std::make_unique<NativeWindow>();
    main->title = native_text(options.title);
    main->window = SDL_CreateWindow(
        main->title.c_str(), to_pixels(options.position.x), to_pixels(options.position.y),
        to_pixels(options.inner_size.x), to_pixels(options.inner_size.y),
        (with_gl ? SDL_WINDOW_OPENGL : 0) | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (main->window == nullptr) {
        return make_error(std::string("Fenêtre principale impossible : ") + SDL_GetError());
    }
    main->window_id = SDL_GetWindowID(main->window);
    if (!with_gl) {
        return main;
    }

    std::string gl_errors;
    // Attempts are tried in order and the first context made wins. Each failure's SDL error is
    // added, so the final message gives every attempt's reason.
    for (const GlAttempt& attempt : kGlAttempts) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attempt.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attempt.minor);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attempt.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
        main->gl = SDL_GL_CreateContext(main->window);
        if (main->gl != nullptr) {
            *glsl_version = attempt.glsl;
            break;
        }
        gl_errors += std::string(" ") + SDL_GetError();
    }
    if (main->gl == nullptr) {
        SDL_DestroyWindow(main->window);
        return make_error("Contexte OpenGL impossible :" + gl_errors);
    }
    // Only the main window owns its context; floating windows borrow it, and close_native_window
    // deletes a context only for an owning window.
    main->own_gl = true;
    SDL_GL_MakeCurrent(main->window, main->gl);
    // Presenting a dozen windows must not wait a vertical blank for each.
    SDL_GL_SetSwapInterval(0);
    main->swap_interval_set = true;
    return main;
}

std::unique_ptr<NativeWindow> open_floating_window(const ViewportRequest& request,
                                                   const NativeWindow& main) {
    auto native = std::make_unique<NativeWindow>();
    native->id = request.id;
    native->title = native_text(request.title);
    ImVec2 size = size_to_make(
        request,
        request.inner_size.value_or(request.default_inner_size.value_or(kDefaultInnerSize)),
        native->told_size_refused);
    // The minimum is applied before creation. For example, a size of 200x150 with a minimum of
    // 300x100 opens at 300x150.
    if (request.min_inner_size) {
        size.x = std::max(size.x, request.min_inner_size->x);
        size.y = std::max(size.y, request.min_inner_size->y);
    }
    const int x = request.position ? to_pixels(request.position->x) : SDL_WINDOWPOS_UNDEFINED;
    const int y = request.position ? to_pixels(request.position->y) : SDL_WINDOWPOS_UNDEFINED;
    const Uint32 kind = request.tooltip ? SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS |
                                              SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR
                                        : SDL_WINDOW_RESIZABLE;
    native->window =
        SDL_CreateWindow(native->title.c_str(), x, y, to_pixels(size.x), to_pixels(size.y),
                         (main.gl != nullptr ? SDL_WINDOW_OPENGL : 0) | SDL_WINDOW_HIDDEN | kind);
    if (native->window == nullptr) {
        SDL_Log("Fenêtre « %s » impossible : %s", request.id.c_str(), SDL_GetError());
        return nullptr;
    }
    native->window_id = SDL_GetWindowID(native->window);
    if (request.min_inner_size) {
        SDL_SetWindowMinimumSize(native->window, to_pixels(request.min_inner_size->x),
                                 to_pixels(request.min_inner_size->y));
        native->min_size = request.min_inner_size;
    }

    // Every window draws with the main window's context: a software driver keeps its
    // compiled shaders, its rasteriser thread and its buffers per context, and the windows
    // have the same pixel format.
    native->gl = main.gl;
    // This leaves the main context current on the new window.
    make_gl_current(*native);
    return native;
}

void close_native_window(NativeWindow& window, const NativeWindow& main) {
    if (window.own_gl) {
        // The owning context is deleted with the main window current; for another window the main
        // context is first made current on the main window.
        if (&window != &main) {
            SDL_GL_MakeCurrent(main.window, main.gl);
        }
        SDL_GL_DeleteContext(window.gl);
        window.own_gl = false;
    }
    window.gl = nullptr;
    if (window.window != nullptr) {
        SDL_DestroyWindow(window.window);
        window.window = nullptr;
    }
}

// Windows without a context leave the current context as it is.
void make_gl_current(const NativeWindow& window) {
    if (window.gl != nullptr) {
        SDL_GL_MakeCurrent(window.window, window.gl);
    }
}

// Each field is compared with what the window already has before SDL is called, so a request that
// is applied again unchanged makes no calls. Sizes and positions are compared in whole pixels
// after to_pixels.
void apply_request(NativeWindow& window, const ViewportRequest& request) {
    const std::string title = native_text(request.title);
    if (title != window.title) {
        SDL_SetWindowTitle(window.window, title.c_str());
        window.title = title;
    }
    if (!same(request.min_inner_size, window.min_size)) {
        if (request.min_inner_size) {
            SDL_SetWindowMinimumSize(window.window, to_pixels(request.min_inner_size->x),
                                     to_pixels(request.min_inner_size->y));
        } else {
            // Removing the minimum sets it to 1x1, the smallest size a window can have.
            SDL_SetWindowMinimumSize(window.window, 1, 1);
        }
        window.min_size = request.min_inner_size;
    }
    if (request.inner_size) {
        ImVec2 target = size_to_make(request, *request.inner_size, window.told_size_refused);
        if (window.min_size) {
            target.x = std::max(target.x, window.min_size->x);
            target.y = std::max(target.y, window.min_size->y);
        }
        const ImVec2 current = window_size(window.window);
        if (to_pixels(target.x) != to_pixels(current.x) ||
            to_pixels(target.y) != to_pixels(current.y)) {
            SDL_SetWindowSize(window.window, to_pixels(target.x), to_pixels(target.y));
        }
    }
    // The requested position is the frame's outer corner, so the borders are added to get the
    // client position SDL sets. For example, (100,100) with borders of 10 left and 30 top becomes
    // (110,130).
    if (request.position) {
        const ImVec2 current = outer_position(window.window);
        if (to_pixels(request.position->x) != to_pixels(current.x) ||
            to_pixels(request.position->y) != to_pixels(current.y)) {
            int left = 0, top = 0;
            border_offsets(window.window, left, top);
            SDL_SetWindowPosition(window.window, to_pixels(request.position->x) + left,
                                  to_pixels(request.position->y) + top);
        }
    }
}

// The outer size adds the borders to the client size. For example, 800x600 with 10 left, 10 right,
// 30 top and 10 bottom gives 820x640.
void read_geometry(NativeWindow& window) {
    window.frame.focused = SDL_GetKeyboardFocus() == window.window;
    window.frame.hovered = window.input.pointer_inside;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window.window, &x, &y);
    const Borders b = borders_of(window.window);
    const ImVec2 inner = window_size(window.window);
    window.frame.inner_position = ImVec2(static_cast<float>(x), static_cast<float>(y));
    window.frame.outer_position =
        ImVec2(static_cast<float>(x - b.left), static_cast<float>(y - b.top));
    window.frame.inner_size = inner;
    window.frame.outer_size = ImVec2(inner.x + static_cast<float>(b.left + b.right),
                                     inner.y + static_cast<float>(b.top + b.bottom));
}

} // namespace talvane::gui
