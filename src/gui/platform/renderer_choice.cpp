/*
 * Picks the presenter to try first. An environment override decides when it is set; otherwise the
 * X display is probed for direct-rendering extensions over a short-lived Xlib connection of its
 * own. Also names the presenters for the user's message, and tells a software rasteriser from a
 * renderer string by substring.
 */
#include "gui/platform/renderer_choice.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <SDL.h>
#include <X11/Xlib.h>

namespace talvane::gui {

namespace {

// Whether the X server lets a client render straight to a GPU.
bool x_display_renders_directly() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return true; // SDL will say what is wrong with the display
    }
    int opcode = 0, event = 0, error = 0;
    bool direct = false;
    // Any one of the three extensions counts as direct rendering; the opcode, event and error
    // values it reports are not used.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        direct = direct || XQueryExtension(display, extension, &opcode, &event, &error);
    }
    XCloseDisplay(display);
    return direct;
}

} // namespace

RendererChoice choose_renderer() {
    // Only the exact values gl and software force a choice; any other value falls through to
    // detection with forced false.
    if (const char* asked = std::getenv("TALVANE_RENDERER")) {
        const std::string_view name(asked);
        if (name == "gl") {
            return {RendererKind::OpenGl, true, "choisi par TALVANE_RENDERER"};
        }
        if (name == "software") {
            return {RendererKind::Software, true, "choisi par TALVANE_RENDERER"};
        }
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // With no driver name, or any driver other than x11, nothing is probed and OpenGL is tried
    // first.
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
        return {RendererKind::OpenGl, false, "affichage autre que X11"};
    }
    if (!x_display_renders_directly()) {
        return {RendererKind::Software, false, "l'affichage n'offre pas de rendu direct"};
    }
    return {RendererKind::OpenGl, false, "l'affichage offre le rendu direct"};
}

RendererKind other_renderer(RendererKind kind) {
    return kind == RendererKind::OpenGl ? RendererKind::Software : RendererKind::OpenGl;
}

const char* renderer_name(RendererKind kind) {
    return kind == RendererKind::OpenGl ? "OpenGL" : "logiciel";
}

// A null string counts as not software, and any renderer string containing one of these names
// counts as software.
bool is_software_gl(const char* renderer) {
    if (renderer == nullptr) {
        return false;
    }
    const std::string_view name(renderer);
    for (const std::string_view software :
         {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
        if (name.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace talvane::gui
