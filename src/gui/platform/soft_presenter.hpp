// The window host's software side, for displays whose OpenGL would be Mesa's software
// rasteriser anyway: each window's frame drawn by the CPU rasteriser straight into the
// window's SDL surface (shared memory with the X server where it offers it) and shown from
// there; the uploaded images and the font atlas kept in memory, in the surfaces' byte order.
// The surface keeps the picture between frames: only the bands of rows that a new frame draws
// differently are drawn again and sent to the X server (the live scope's header, labels and
// frame stay as they are while its spectrum and waterfall move).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "gui/platform/presenter.hpp"
#include "gui/platform/soft_rasterizer.hpp"
#include "platform/result.hpp"

namespace talvane::gui {

class SoftPresenter final : public Presenter {
public:
    SoftPresenter() = default;
    SoftPresenter(const SoftPresenter&) = delete;
    SoftPresenter& operator=(const SoftPresenter&) = delete;

    // Learns the pixel layout from the main window's surface and keeps a copy of the atlas's
    // coverage (the atlas may then drop its own). Frames are presented on `clear_color`. The
    // error says why not: SDL gives the window no surface (a display of 30-bit pixels).
    Status start(NativeWindow& main, ImFontAtlas& atlas, ImVec4 clear_color);

    void configure(ImGuiIO& io) const override;
    ImTextureID upload_rgba(ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                            int row_begin, int row_end) override;
    ImVec2 drawable_size(const NativeWindow& window) const override;
    Outcome present(NativeWindow& window) override;
    std::optional<RgbaImage> read_image(ImTextureID id) const override;
    void release(NativeWindow& window) override;
    void delete_images() override;
    void stop() override;

private:
    class Images final : public SoftImages {
    public:
        const SoftImage* find(ImTextureID id) const override;
        std::unordered_map<std::uintptr_t, SoftImage> by_id;
    };

    // What the presenter keeps of a window between frames.
    struct Canvas {
        // Its own pixels, converted into the surface, for a surface of another pixel layout.
        std::vector<std::uint32_t> pixels;
        // The band digests of the picture the window shows, and where it was drawn.
        std::vector<std::uint64_t> bands;
        const void* drawn_into = nullptr;
        int width = 0;
        int height = 0;
    };

    // Where a window's frame is drawn: its surface itself, or its canvas.
    SoftTarget target_for(Canvas& canvas, SDL_Surface& surface);

    Images images_;
    ImageVersions versions_;
    std::uintptr_t next_id_ = 2; // 1 is the font atlas
    ImVec4 clear_color_{};
    ImVec2 white_uv_{-1.0f, -1.0f};
    SoftTarget layout_;                           // the channels' places the images are kept in
    bool direct_ = false;                         // the surfaces have that layout
    std::unordered_map<Uint32, Canvas> canvases_; // by SDL window id
    std::vector<std::uint64_t> bands_;            // scratch
};

} // namespace talvane::gui
