/*
 * Wraps an image between two draw callbacks: the first turns OpenGL blending off, and ImGui's
 * reset callback after the image turns the renderer's own state back on.
 */
#include "gui/platform/opaque_image.hpp"

#include <GL/gl.h>

namespace talvane::gui {

namespace {

void blending_off(const ImDrawList*, const ImDrawCmd*) {
    glDisable(GL_BLEND);
}

} // namespace

// A renderer that draws the lists itself finds the step only by this function's address; the
// callback data is null and is not read.
bool is_opaque_image_step(const ImDrawCmd& cmd) {
    return cmd.UserCallback == blending_off;
}

void add_opaque_image(ImDrawList* dl, ImTextureID texture, const ImVec2& min, const ImVec2& max,
                      const ImVec2& uv_min, const ImVec2& uv_max) {
    dl->AddCallback(blending_off, nullptr);
    dl->AddImage(texture, min, max, uv_min, uv_max);
    // The renderer's own state, blending on, for what follows.
    dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

} // namespace talvane::gui
