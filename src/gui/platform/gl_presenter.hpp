// The window host's GL side, in the place of ImGui's OpenGL backend: the images uploaded as
// textures for every window (the spectrum, the waterfall), and presenting each window's frame
// with its own GL context. A window whose drawing is the one it already shows is not drawn
// again: most frames are asked for by the radio's reports and leave most windows as they
// were, and a software rasteriser pays for every pixel of every presented frame.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

#include <GL/gl.h>
#include <imgui.h>

#include "gui/platform/gl_renderer.hpp"
#include "gui/platform/window_host_readout.hpp"

namespace talvane::gui {

struct NativeWindow;

// How many frames follow input, and for how many presents a window is drawn whatever its
// drawing once it was exposed, shown or resized: the GL driver may hand out the buffer of the
// new size only after one swap at the old one.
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

class GlPresenter {
public:
    GlPresenter() = default;
    GlPresenter(const GlPresenter&) = delete;
    GlPresenter& operator=(const GlPresenter&) = delete;

    // With the main GL context current: compiles the renderer's program for that GLSL version
    // line and uploads the font atlas. Frames are presented on `clear_color`. False when the
    // driver refuses the shaders.
    bool start(const char* glsl_version, ImFontAtlas& atlas, ImVec4 clear_color);
    // With a GL context current: deletes the uploaded images.
    void delete_images();
    // With a GL context current, once every window let go of its buffers: deletes the program
    // and the font texture.
    void stop();

    // Tells a new ImGui context what the renderer does.
    void configure(ImGuiIO& io) const;

    // See WindowHost::upload_rgba.
    ImTextureID upload_rgba(ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                            int row_begin, int row_end);

    enum class Outcome {
        Presented,
        Unchanged, // the window already shows this drawing
        Stale,     // laid out for another size than the window has now: draw a fresh frame
    };
    // Renders the frame the window's ImGui context holds and swaps its buffers, unless that is
    // needless or stale. When it presents, the window's GL and ImGui contexts stay current.
    Outcome present(NativeWindow& window);

    // Deletes a window's vertex array and buffers, with its GL context current.
    void release(GlTarget& target) { renderer_.release(target); }

private:
    std::uint64_t digest_of(const ImDrawData* data, int width, int height) const;

    GlRenderer renderer_;
    bool started_ = false;
    ImVec4 clear_color_{};
    std::unordered_map<GLuint, std::pair<int, int>> textures_;   // sizes
    std::unordered_map<GLuint, std::uint64_t> texture_versions_; // bumped by in-place uploads
};

} // namespace talvane::gui
