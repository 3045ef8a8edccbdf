// An image every pixel of which is opaque, drawn without blending: a software rasteriser
// then writes its pixels instead of reading, mixing and writing each, and may drop what lay
// under it. The picture is the one blending gives, since an opaque pixel replaces its ground.
#pragma once

#include <imgui.h>

namespace talvane::gui {

// Whether a draw command is the step that turns blending off until ImGui's render state reset
// that follows the image (a renderer that draws the lists itself acts on it; called as a draw
// callback, the step turns OpenGL's blending off).
bool is_opaque_image_step(const ImDrawCmd& cmd);

void add_opaque_image(ImDrawList* dl, ImTextureID texture, const ImVec2& min, const ImVec2& max,
                      const ImVec2& uv_min = ImVec2(0, 0), const ImVec2& uv_max = ImVec2(1, 1));

} // namespace talvane::gui
