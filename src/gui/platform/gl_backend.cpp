/*
 * Runs one of ImGui's OpenGL renderer backends inside a private ImGui context and lends its state
 * to other contexts. start picks the OpenGL 2 or 3 backend from the driver's major version, makes
 * its device objects (font texture included), and keeps the renderer user data, name and
 * vertex-offset flag. adopt writes these into another context's IO, disown clears them before that
 * context goes, and render dispatches to the chosen backend. stop shuts the backend down in its
 * owner context; the destructor calls it.
 */
#include "gui/platform/gl_backend.hpp"

#include <cstdio>

#include <GL/gl.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>

namespace talvane::gui {

namespace {

// The current context's major version ("4.5 (Compatibility Profile) Mesa …" -> 4); 0 when
// unreadable.
int gl_major_version() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // "%d" reads only the leading digits, so "4.5 …" gives 4 and "3.0" gives 3; with no current GL
    // context the string is null and the result is 0.
    if (text == nullptr || std::sscanf(text, "%d", &major) != 1) {
        return 0;
    }
    return major;
}

} // namespace

SharedGlBackend::~SharedGlBackend() {
    stop();
}

Status SharedGlBackend::start(const char* glsl_version, ImFontAtlas& atlas) {
    // Refused only when both pixel buffers and the source configs are gone; either one is enough
    // to upload.
    if (atlas.TexPixelsAlpha8 == nullptr && atlas.TexPixelsRGBA32 == nullptr &&
        atlas.ConfigData.empty()) {
        // The pixels were dropped after an earlier upload and the sources with them: asking
        // for them would build an empty atlas.
        return make_error("Atlas des polices déjà libéré : rien à charger");
    }
    const int major = gl_major_version();
    if (major == 0) {
        return make_error("Version d'OpenGL illisible");
    }
    // A 1.x or 2.x context gets the fixed pipeline; 3 and up the shader backend with
    // `glsl_version`.
    fixed_pipeline_ = major < 3;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    owner_ = ImGui::CreateContext(&atlas);
    ImGui::SetCurrentContext(owner_);
    const bool started =
        fixed_pipeline_ ? ImGui_ImplOpenGL2_Init() : ImGui_ImplOpenGL3_Init(glsl_version);
    if (started) {
        // The font texture too: the atlas may then drop its pixels.
        if (fixed_pipeline_) {
            // Made now rather than on the first frame, so the font texture is uploaded while the
            // atlas still has its pixels.
            ImGui_ImplOpenGL2_CreateDeviceObjects();
        } else {
            ImGui_ImplOpenGL3_CreateDeviceObjects();
        }
        const ImGuiIO& io = ImGui::GetIO();
        state_ = io.BackendRendererUserData;
        name_ = io.BackendRendererName;
        // Of the backend flags only the vertex-offset one is kept, the one disown clears again.
        flags_ = io.BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset;
    }
    ImGui::SetCurrentContext(previous);
    if (!started) {
        // The half-started context is destroyed so that stop finds nothing to shut down.
        ImGui::DestroyContext(owner_);
        owner_ = nullptr;
        return make_error("Fonctions OpenGL introuvables");
    }
    return {};
}

void SharedGlBackend::adopt(ImGuiIO& io) const {
    io.BackendRendererUserData = state_;
    io.BackendRendererName = name_;
    io.BackendFlags |= flags_;
}

void SharedGlBackend::disown(ImGuiIO& io) {
    io.BackendRendererUserData = nullptr;
    io.BackendRendererName = nullptr;
    io.BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
}

void SharedGlBackend::render(ImDrawData* data) const {
    // Before a successful start, or after stop, nothing is drawn.
    if (state_ == nullptr || data == nullptr) {
        return;
    }
    if (fixed_pipeline_) {
        ImGui_ImplOpenGL2_RenderDrawData(data);
    } else {
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
}

void SharedGlBackend::stop() {
    if (owner_ == nullptr) {
        return;
    }
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // The backend's shutdown works on the current context's IO, so the owner is made current
    // first.
    ImGui::SetCurrentContext(owner_);
    if (fixed_pipeline_) {
        ImGui_ImplOpenGL2_Shutdown();
    } else {
        ImGui_ImplOpenGL3_Shutdown();
    }
    // If the owner itself was current, no context is left current once it is destroyed.
    ImGui::SetCurrentContext(previous != owner_ ? previous : nullptr);
    ImGui::DestroyContext(owner_);
    owner_ = nullptr;
    state_ = nullptr;
    name_ = nullptr;
    flags_ = ImGuiBackendFlags_None;
}

} // namespace talvane::gui
