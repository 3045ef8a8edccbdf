// What the window host asks of the part that turns each window's ImGui frame into pixels on
// screen: the OpenGL presenter (gl_presenter), or the software one (soft_presenter) where
// OpenGL would only be Mesa's software rasteriser. A window whose drawing is the one it already
// shows is not drawn again: most frames are asked for by the radio's reports and leave most
// windows as they were, and a software renderer pays for every pixel it draws.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <imgui.h>

#include "gui/platform/window_host_readout.hpp"

namespace talvane::gui {

struct NativeWindow;

// How many frames follow input, and for how many presents a window is drawn whatever its
// drawing once it was exposed, shown or resized: a GL driver may hand out the buffer of the new
// size only after one swap at the old one.
inline constexpr int kFramesAfterInput = 2;

// What a window shows and what it owes.
struct WindowPicture {
    // The digest of its last presented drawing.
    std::optional<std::uint64_t> presented_hash;
    // How many more presents draw whatever the drawing.
    int damaged_frames = kFramesAfterInput;
    // The drawable size its frame was laid out for.
    ImVec2 laid_out{};
    bool capture = false;
    std::optional<RgbaImage> captured;

    void damage() { damaged_frames = kFramesAfterInput; }
};

// Bumped by every in-place upload of an image, by texture id: a drawing that samples an image
// changes when the image does.
using ImageVersions = std::unordered_map<std::uintptr_t, std::uint64_t>;

// A 64-bit digest of everything a frame's drawing depends on: vertices, indices, commands
// (clip rectangles, textures and the content version of each texture) and the drawable size.
std::uint64_t drawing_digest(const ImDrawData* data, int width, int height,
                             const ImageVersions& versions);

class Presenter {
public:
    virtual ~Presenter() = default;

    // Tells a new ImGui context what the renderer does.
    virtual void configure(ImGuiIO& io) const = 0;

    // See WindowHost::upload_rgba.
    virtual ImTextureID upload_rgba(ImTextureID existing, int width, int height,
                                    const std::uint8_t* rgba, int row_begin, int row_end) = 0;

    // The window's drawable size in pixels, which its frames are laid out for.
    virtual ImVec2 drawable_size(const NativeWindow& window) const = 0;

    enum class Outcome {
        Presented,
        Unchanged, // the window already shows this drawing
        Stale,     // laid out for another size than the window has now: draw a fresh frame
    };
    // Draws the frame the window's ImGui context holds and shows it, unless that is needless
    // or stale.
    virtual Outcome present(NativeWindow& window) = 0;

    // The pixels of an uploaded image (RGBA, rows top to bottom), for the host's read-outs;
    // none for an id that names no image.
    virtual std::optional<RgbaImage> read_image(ImTextureID id) const = 0;

    // Before a window closes: what the presenter keeps for it goes.
    virtual void release(NativeWindow& window) = 0;
    // Once every floating window is released: the uploaded images go.
    virtual void delete_images() = 0;
    // Last, once the main window is released too.
    virtual void stop() = 0;

protected:
    // Whether the window must be drawn now, its drawing having the digest `digest`: false when
    // it already shows this drawing (Unchanged) or its frame was laid out for another size
    // than `width` x `height` (Stale, and the window is damaged). On true the digest is taken
    // as presented.
    static bool needs_drawing(NativeWindow& window, int width, int height, std::uint64_t digest,
                              Outcome& skipped);
    // drawing_digest() of the frame the window's ImGui context holds.
    static std::uint64_t drawing_digest_of(const NativeWindow& window, int width, int height,
                                           const ImageVersions& versions);
};

} // namespace talvane::gui
