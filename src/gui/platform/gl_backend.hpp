// Dear ImGui's own OpenGL backends, as the package ships them, shared by every ImGui context of
// the window host. A backend keeps its state (shader program, buffers, the font texture) per
// ImGui context; the host's windows all draw with one GL context and one font atlas, so one
// state, made once, serves them all instead of one program and one 16 MB RGBA copy of the atlas
// per window. From OpenGL 3.0 on the OpenGL 3 backend draws; before, its OpenGL 2 backend (the
// fixed pipeline, without vertex arrays).
#pragma once

#include <imgui.h>

#include "platform/result.hpp"

namespace talvane::gui {

class SharedGlBackend {
public:
    SharedGlBackend() = default;
    SharedGlBackend(const SharedGlBackend&) = delete;
    SharedGlBackend& operator=(const SharedGlBackend&) = delete;
    ~SharedGlBackend();

    // With a GL context current: starts the backend fitting that context (GLSL version line
    // "#version 130", "#version 150" or "#version 120"), in an ImGui context of its own on
    // `atlas`, makes its objects and uploads the atlas as the font texture. The error says why
    // not. The current ImGui context stays current.
    Status start(const char* glsl_version, ImFontAtlas& atlas);

    // Lets an ImGui context draw with the backend: what it does, and its state.
    void adopt(ImGuiIO& io) const;
    // Before that context is destroyed.
    static void disown(ImGuiIO& io);

    // Draws the frame into the current framebuffer, with an adopted ImGui context current.
    void render(ImDrawData* data) const;

    // With a GL context sharing the backend's objects current: deletes them.
    void stop();

    // The OpenGL 2 backend draws.
    bool fixed_pipeline() const { return fixed_pipeline_; }

private:
    ImGuiContext* owner_ = nullptr; // holds the state
    void* state_ = nullptr;
    const char* name_ = nullptr;
    ImGuiBackendFlags flags_ = ImGuiBackendFlags_None;
    bool fixed_pipeline_ = false;
};

} // namespace talvane::gui
