// Draws ImGui's frames with OpenGL, for every native window of the host: one pair of shader
// programs (with a texture, and for plain shapes without) and one font texture serve all windows
// (their GL contexts share objects); each window keeps its own vertex array and buffers from frame
// to frame, so that a frame only copies its vertices into storage that is already there.
//
// The output matches ImGui's OpenGL 3 backend pixel for pixel (same shaders, blending and
// clipping); the font texture holds one channel instead of four, and the triangles ImGui
// draws at the atlas's white texel are drawn without sampling it (the sample is 1 there).
#pragma once

#include <cstddef>
#include <cstdint>

#include <imgui.h>

namespace talvane::gui {

// The GL texture behind an ImGui texture id.
inline unsigned gl_texture_name(ImTextureID id) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id));
}

// What one window needs in its own GL context: a vertex array (not shared between contexts)
// and its vertex and index buffers, which only ever grow.
struct GlTarget {
    unsigned vertex_array = 0;
    unsigned vertex_buffer = 0;
    unsigned index_buffer = 0;
    std::size_t vertex_capacity = 0; // bytes
    std::size_t index_capacity = 0;  // bytes
};

class GlRenderer {
public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the program for that GLSL version line ("#version 130", "#version 150" or
    // "#version 120"); it serves the context current now and every context sharing with it.
    // False when the driver refuses the shaders.
    bool init(const char* glsl_version);
    // Deletes the program and the font texture, with a sharing context current.
    void shutdown();

    // Uploads the atlas's glyph coverage as the font texture and makes it the atlas's
    // texture. The atlas must be built.
    void upload_fonts(ImFontAtlas& atlas);

    // Tells an ImGui context what this renderer does (its name, large meshes).
    void configure(ImGuiIO& io) const;

    // Draws one frame of a window into the current framebuffer of that size, with the
    // window's own context current.
    void render(GlTarget& target, const ImDrawData* data, int fb_width, int fb_height);

    // Deletes the window's vertex array and buffers, with its context current.
    void release(GlTarget& target);

private:
    // The font texture's channel: red from GL 3 on, alpha before.
    bool single_channel_red() const { return gl_version_ >= 300; }
    void set_up_target(GlTarget& target);
    void set_up_state(const ImDrawData* data, int fb_width, int fb_height);
    void use(unsigned program);
    // Indices from `first_index` on; a negative base vertex draws without one.
    void draw_indices(unsigned first_index, unsigned count, int base_vertex);
    void draw_textured(int coverage, unsigned first_index, unsigned count, int base_vertex);
    void draw_run(bool solid, unsigned first_index, unsigned count, int base_vertex);

    struct Program {
        unsigned program = 0;
        int projection = -1;
    };
    Program textured_;
    Program solid_;
    int texture_location_ = -1;
    int alpha_location_ = -1;
    unsigned current_program_ = 0;
    int coverage_only_ = -1;
    unsigned font_texture_ = 0;
    ImVec2 white_uv_{-1.0f, -1.0f}; // the atlas's white texel, where plain shapes sit
    int gl_version_ = 0;            // major * 100 + minor * 10
};

} // namespace talvane::gui
