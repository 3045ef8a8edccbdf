// Draws ImGui's frames on the CPU into 32-bit pixels, for displays whose OpenGL would only be
// Mesa's software rasteriser (a virtual X server, VNC, a PC without a GPU): the same triangles
// and rules as an OpenGL renderer (pixel centres, 8-bit sub-pixel vertices, the fill rule that
// covers a shared edge once, bilinear sampling, "source over" blending), without a shader
// compiler, a pipeline of threads or the cost of shading whole 4 x 4 blocks for thin shapes.
//
// The results follow Mesa's llvmpipe to the rounding where that could be matched; elsewhere a
// channel may differ by one step in 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <imgui.h>

namespace talvane::gui {

// A texture: one channel of coverage (the font atlas, repeated past its edges as GL's default
// wrap does) or four channels (clamped to its edges, as the host's images are) in the byte
// order of the targets it is drawn into (see reorder_rgba). One whose texels do not fill its
// size is drawn as a texture nobody uploaded: black.
struct SoftImage {
    int width = 0;
    int height = 0;
    int channels = 4; // 1 or 4
    bool repeat = false;
    std::vector<std::uint8_t> texels; // rows top to bottom, packed
};

// Where a frame is drawn: 32-bit pixels whose four 8-bit channels sit at the given bit shifts
// (the window surface's format), rows top to bottom `pitch` pixels apart. The channels must be
// in the order B, G, R, A from the lowest bits (X11's 24- and 32-bit visuals) or R, G, B, A
// (see soft_target_supported).
struct SoftTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int red_shift = 16;
    int green_shift = 8;
    int blue_shift = 0;
    int alpha_shift = 24;
};

// Pixels [x0, x1) x [y0, y1), rows counted from the top.
struct SoftRect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The images a frame may sample, by texture id.
class SoftImages {
public:
    virtual ~SoftImages() = default;
    virtual const SoftImage* find(ImTextureID id) const = 0;
};

struct SoftFrame {
    const ImDrawData* data = nullptr;
    SoftTarget target;
    // Only pixels inside it (and inside the target) are written: the part of the window that
    // changed. Inside it, the pixels are those of the whole frame.
    SoftRect limit;
    // Where the panel background's rounded corners show through.
    ImVec4 clear_colour{0, 0, 0, 1};
    const SoftImages* images = nullptr;
    // The font atlas's texture and its white texel, where ImGui draws plain shapes.
    ImTextureID font_texture = nullptr;
    ImVec2 white_uv{-1.0f, -1.0f};
};

// The rasteriser is built with SSE2 where the compiler offers it and with portable 64-bit
// arithmetic otherwise (TALVANE_SOFT_PORTABLE forces that); both give the same pixels, and a
// test builds the portable one beside the other under its own name to check it.
#if defined(TALVANE_SOFT_PORTABLE)
inline namespace portable {
#else
inline namespace native {
#endif

bool soft_target_supported(const SoftTarget& target);

// Fills the limit with the clear colour, then draws the frame's lists in order. Draws nothing
// into a target whose channel order is not supported.
void soft_render(const SoftFrame& frame);

// What a frame's pixels depend on, per band of `band_rows` rows of a target of that size: a
// digest per band of the frame's display position and scale, of every triangle that may touch
// a pixel there (in order, with its clip, its texture and that texture's version, and whether
// it blends; one with a corner nowhere or far away, which is not drawn, may count for its clip's
// bands) and of every step that paints the whole target. Two frames whose digests agree on a
// band draw the same pixels there.
void soft_band_digests(const ImDrawData& data, int width, int height, int band_rows,
                       const std::function<std::uint64_t(ImTextureID)>& image_version,
                       std::vector<std::uint64_t>& out);

// Puts `count` RGBA pixels (R first in memory) into the target's byte order, in place; done
// again, it gives RGBA back.
void reorder_rgba(std::uint8_t* pixels, std::size_t count, const SoftTarget& target);

} // namespace native / portable

} // namespace talvane::gui
