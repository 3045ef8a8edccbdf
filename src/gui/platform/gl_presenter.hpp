// The window host's GL side: the images uploaded as textures for every window (the spectrum,
// the waterfall), and presenting each window's frame with the GL context it draws with, drawn
// by ImGui's own OpenGL backend (gl_backend.hpp).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include <GL/gl.h>
#include <imgui.h>

#include "gui/platform/gl_backend.hpp"
#include "gui/platform/presenter.hpp"

namespace talvane::gui {

class GlPresenter final : public Presenter {
public:
    GlPresenter() = default;
    GlPresenter(const GlPresenter&) = delete;
    GlPresenter& operator=(const GlPresenter&) = delete;

    // With the main GL context current: starts ImGui's backend for that GLSL version line and
    // uploads the font atlas. Frames are presented on `clear_color`. The error says why not.
    Status start(const char* glsl_version, ImFontAtlas& atlas, ImVec4 clear_color);

    void configure(ImGuiIO& io) const override;
    ImTextureID upload_rgba(ImTextureID existing, int width, int height, const std::uint8_t* rgba,
                            int row_begin, int row_end) override;
    ImVec2 drawable_size(const NativeWindow& window) const override;
    // When it presents, the window's GL and ImGui contexts stay current.
    Outcome present(NativeWindow& window) override;
    // With a GL context current.
    std::optional<RgbaImage> read_image(ImTextureID id) const override;
    // The window's ImGui context lets go of the shared backend.
    void release(NativeWindow& window) override;
    // With a GL context current.
    void delete_images() override;
    // With a GL context current: deletes the backend's program, buffers and font texture.
    void stop() override;

private:
    SharedGlBackend backend_;
    ImVec4 clear_color_{};
    std::unordered_map<GLuint, std::pair<int, int>> textures_; // sizes
    ImageVersions texture_versions_;                           // bumped by in-place uploads
};

} // namespace talvane::gui
