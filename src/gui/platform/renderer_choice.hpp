// Which presenter draws the windows: OpenGL where the display has a GPU behind it, the
// software rasteriser where OpenGL could only be Mesa's software rasteriser (a virtual X
// server, VNC, a PC without a GPU). On such displays the CPU draws every pixel either way; the
// rasteriser does it with less work, without a rasteriser thread and without a shader compiler
// in memory.
#pragma once

namespace talvane::gui {

enum class RendererKind { OpenGl, Software };

// The presenter tried first. Should it fail to start, the window host tries the other.
struct RendererChoice {
    RendererKind kind = RendererKind::OpenGl;
    // Set by TALVANE_RENDERER: kept even if OpenGL turns out to be a software one.
    bool forced = false;
    // Why, for the line that tells the user which presenter draws.
    const char* reason = "";
};

// TALVANE_RENDERER=gl or =software decides; otherwise software when SDL drives an X display
// that offers no direct rendering (neither DRI3, DRI2 nor NVIDIA's GLX), else OpenGL. Call with
// SDL's video started.
RendererChoice choose_renderer();

// The other presenter, tried when the first cannot draw.
RendererKind other_renderer(RendererKind kind);

// "OpenGL" or "logiciel", as in "Rendu OpenGL", "Rendu logiciel".
const char* renderer_name(RendererKind kind);

// Whether an OpenGL renderer string names a software rasteriser (llvmpipe, softpipe, swrast).
bool is_software_gl(const char* renderer);

} // namespace talvane::gui
