// The window host's GL side: uploaded images and presenting a window's frame (with a copy of
// its pixels when one was asked for).
#include "gui/platform/gl_presenter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <imgui_internal.h>

#include "gui/platform/native_window.hpp"

namespace talvane::gui {

namespace {

// The GL texture behind an ImGui texture id.
GLuint gl_texture_name(ImTextureID id) {
    // The id carries the GL texture name in its pointer bits, as upload_rgba builds it.
    return static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(id));
}

// The framebuffer as it was rendered, rows turned top to bottom.
RgbaImage read_framebuffer(int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    const auto row = static_cast<std::size_t>(width) * 4;
    const auto rows = static_cast<std::size_t>(height);
    image.pixels.resize(row * rows);
    std::vector<std::uint8_t> bottom_up(image.pixels.size());
    // With alignment 1 each row is exactly width * 4 bytes, matching `row`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    for (std::size_t y = 0; y < rows; ++y) {
        // GL returns the bottom row first: with height 3, image row 0 comes from read row 2.
        std::memcpy(image.pixels.data() + y * row, bottom_up.data() + (rows - 1 - y) * row, row);
    }
    return image;
}

} // namespace

Status GlPresenter::start(const char* glsl_version, ImFontAtlas& atlas, ImVec4 clear_color) {
    clear_color_ = clear_color;
    return backend_.start(glsl_version, atlas);
}

void GlPresenter::delete_images() {
    for (auto& [texture, size] : textures_) {
        const GLuint name = texture;
        glDeleteTextures(1, &name);
    }
    textures_.clear();
    texture_versions_.clear();
}

void GlPresenter::stop() {
    backend_.stop();
}

void GlPresenter::configure(ImGuiIO& io) const {
    backend_.adopt(io);
}

ImTextureID GlPresenter::upload_rgba(ImTextureID existing, int width, int height,
                                     const std::uint8_t* rgba, int row_begin, int row_end) {
    // Nothing is uploaded for an empty size or no pixels; the caller keeps the id it had.
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        return existing;
    }
    const GLuint old = gl_texture_name(existing);
    // Binding and unpack state are restored at the end, so the ImGui backend finds them unchanged.
    GLint previous_texture = 0, previous_alignment = 4, previous_row_length = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &previous_row_length);
    // Rows of width * 4 bytes are multiples of 4, so alignment 4 with row length 0 reads `rgba`
    // tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    ImTextureID result = existing;
    const auto known = textures_.find(old);
    if (old != 0 && known != textures_.end() && known->second.first == width &&
        known->second.second == height) {
        // Only rows [row_begin, row_end) are sent, clamped to the height: with height 100, rows
        // -5..120 become 0..100, and 40..40 sends nothing and leaves the version as it was.
        const int first = std::clamp(row_begin, 0, height);
        const int last = std::clamp(row_end, first, height);
        if (last > first) {
            // The bumped version feeds drawing_digest_of, so windows showing this texture are
            // redrawn.
            ++texture_versions_[old];
            glBindTexture(GL_TEXTURE_2D, old);
            glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, first, width, last - first, GL_RGBA, GL_UNSIGNED_BYTE,
                rgba + static_cast<std::size_t>(first) * static_cast<std::size_t>(width) * 4);
        }
    } else {
        // An unknown or zero id, or a size change, gets a new texture holding the whole image.
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // The old texture is deleted only after the new name is generated, so the two names
        // differ; an id not made here is left alone.
        if (known != textures_.end()) {
            glDeleteTextures(1, &old);
            textures_.erase(known);
            texture_versions_.erase(old);
        }
        textures_[texture] = {width, height};
        result = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture));
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
    glPixelStorei(GL_UNPACK_ALIGNMENT, previous_alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, previous_row_length);
    // The windows that show it draw in their own contexts.
    glFlush();
    return result;
}

ImVec2 GlPresenter::drawable_size(const NativeWindow& window) const {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window.window, &width, &height);
    return ImVec2(static_cast<float>(width), static_cast<float>(height));
}

GlPresenter::Outcome GlPresenter::present(NativeWindow& window) {
    WindowPicture& picture = window.picture;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window.window, &width, &height);
    Outcome skipped = Outcome::Unchanged;
    if (!needs_drawing(window, width, height,
                       drawing_digest_of(window, width, height, texture_versions_), skipped)) {
        return skipped;
    }
    make_gl_current(window);
    // Set after make_gl_current, since the setting applies to the current drawable.
    if (!window.swap_interval_set) {
        // GLX keeps the swap interval per drawable.
        SDL_GL_SetSwapInterval(0);
        window.swap_interval_set = true;
    }
    // The window's ImGui context must be current for its draw data and its adopted backend state.
    ImGui::SetCurrentContext(window.imgui);
    glViewport(0, 0, width, height);
    glClearColor(clear_color_.x, clear_color_.y, clear_color_.z, clear_color_.w);
    glClear(GL_COLOR_BUFFER_BIT);
    backend_.render(ImGui::GetDrawData());
    // Read before the swap, while the back buffer holds this frame; the request is then cleared,
    // so it is taken once.
    if (picture.capture && width > 0 && height > 0) {
        picture.captured = read_framebuffer(width, height);
        picture.capture = false;
    }
    SDL_GL_SwapWindow(window.window);
    return Outcome::Presented;
}

std::optional<RgbaImage> GlPresenter::read_image(ImTextureID id) const {
    const GLuint name = gl_texture_name(id);
    const auto known = textures_.find(name);
    // Only textures made by upload_rgba that GL still knows are read, with their recorded size.
    if (known == textures_.end() || glIsTexture(name) != GL_TRUE) {
        return std::nullopt;
    }
    RgbaImage image;
    image.width = known->second.first;
    image.height = known->second.second;
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height) * 4);
    GLint previous_texture = 0, previous_alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previous_alignment);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previous_alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_texture));
    return image;
}

void GlPresenter::release(NativeWindow& window) {
    if (window.imgui != nullptr) {
        // Clears the borrowed backend state before the window's ImGui context is destroyed.
        SharedGlBackend::disown(window.imgui->IO);
    }
}

} // namespace talvane::gui
