// An image every pixel of which is opaque, drawn without blending: a software rasteriser
// then writes its pixels instead of reading, mixing and writing each, and may drop what lay
// under it. The picture is the one blending gives, since an opaque pixel replaces its ground.
#pragma once

#include <imgui.h>

namespace talvane::gui {

void add_opaque_image(ImDrawList* dl, ImTextureID texture, const ImVec2& min, const ImVec2& max,
                      const ImVec2& uv_min = ImVec2(0, 0), const ImVec2& uv_max = ImVec2(1, 1));

} // namespace talvane::gui
