// The window host's GL side: uploaded images, the digest that tells an unchanged drawing, and
// presenting a window's frame (with a copy of its pixels when one was asked for).
#include "gui/platform/gl_presenter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "gui/platform/native_window.hpp"

namespace talvane::gui {

namespace {

// A 64-bit digest of everything a frame's drawing depends on: vertices, indices, commands
// (clip rectangles, textures and the content version of each texture) and the display size.
class DrawDigest {
public:
    void add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        // Four independent lanes keep the multiplier busy: the vertices of every window pass
        // through here in every frame.
        std::uint64_t lanes[4] = {state_, state_ ^ 1, state_ ^ 2, state_ ^ 3};
        for (; i + 32 <= size; i += 32) {
            for (std::size_t k = 0; k < 4; ++k) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i + 8 * k, 8);
                lanes[k] = mixed(lanes[k], word);
            }
        }
        for (std::uint64_t lane : lanes) {
            mix(lane);
        }
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        std::uint64_t tail = 0;
        std::memcpy(&tail, bytes + i, size - i);
        mix(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    void add_word(std::uint64_t word) { mix(word); }
    std::uint64_t value() const { return state_; }

private:
    static std::uint64_t mixed(std::uint64_t state, std::uint64_t word) {
        state ^= word + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
        return state * 0xFF51AFD7ED558CCDull;
    }
    void mix(std::uint64_t word) { state_ = mixed(state_, word); }
    std::uint64_t state_ = 0xCBF29CE484222325ull;
};

// The framebuffer as it was rendered, rows turned top to bottom.
RgbaImage read_framebuffer(int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    const auto row = static_cast<std::size_t>(width) * 4;
    const auto rows = static_cast<std::size_t>(height);
    image.pixels.resize(row * rows);
    std::vector<std::uint8_t> bottom_up(image.pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    for (std::size_t y = 0; y < rows; ++y) {
        std::memcpy(image.pixels.data() + y * row, bottom_up.data() + (rows - 1 - y) * row, row);
    }
    return image;
}

} // namespace

bool GlPresenter::start(const char* glsl_version, ImFontAtlas& atlas, ImVec4 clear_color) {
    clear_color_ = clear_color;
    if (!renderer_.init(glsl_version)) {
        return false;
    }
    started_ = true;
    renderer_.upload_fonts(atlas);
    return true;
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
    if (started_) {
        renderer_.shutdown();
        started_ = false;
    }
}

void GlPresenter::configure(ImGuiIO& io) const {
    renderer_.configure(io);
}

ImTextureID GlPresenter::upload_rgba(ImTextureID existing, int width, int height,
                                     const std::uint8_t* rgba, int row_begin, int row_end) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        return existing;
    }
    const GLuint old = gl_texture_name(existing);
    GLint previous_texture = 0, previous_alignment = 4, previous_row_length = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_texture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previous_alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &previous_row_length);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    ImTextureID result = existing;
    const auto known = textures_.find(old);
    if (old != 0 && known != textures_.end() && known->second.first == width &&
        known->second.second == height) {
        const int first = std::clamp(row_begin, 0, height);
        const int last = std::clamp(row_end, first, height);
        if (last > first) {
            ++texture_versions_[old];
            glBindTexture(GL_TEXTURE_2D, old);
            glTexSubImage2D(
                GL_TEXTURE_2D, 0, 0, first, width, last - first, GL_RGBA, GL_UNSIGNED_BYTE,
                rgba + static_cast<std::size_t>(first) * static_cast<std::size_t>(width) * 4);
        }
    } else {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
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

std::uint64_t GlPresenter::digest_of(const ImDrawData* data, int width, int height) const {
    DrawDigest digest;
    digest.add_word(static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint32_t>(height));
    if (data == nullptr) {
        return digest.value();
    }
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        digest.add(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.size_in_bytes()));
        digest.add(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.size_in_bytes()));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            digest.add(&cmd.ClipRect, sizeof(cmd.ClipRect));
            const auto texture = reinterpret_cast<std::uintptr_t>(cmd.TextureId);
            digest.add_word(texture);
            const auto version = texture_versions_.find(static_cast<GLuint>(texture));
            digest.add_word(version == texture_versions_.end() ? 0 : version->second);
            digest.add_word(static_cast<std::uint64_t>(cmd.VtxOffset) << 32 | cmd.IdxOffset);
            digest.add_word(cmd.ElemCount);
            digest.add_word(reinterpret_cast<std::uintptr_t>(cmd.UserCallback));
        }
    }
    return digest.value();
}

GlPresenter::Outcome GlPresenter::present(NativeWindow& window) {
    WindowPicture& picture = window.picture;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window.window, &width, &height);
    {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(window.imgui);
        const std::uint64_t digest = digest_of(ImGui::GetDrawData(), width, height);
        ImGui::SetCurrentContext(previous);
        if (picture.laid_out.x != static_cast<float>(width) ||
            picture.laid_out.y != static_cast<float>(height)) {
            picture.damage();
            return Outcome::Stale;
        }
        if (picture.damaged_frames == 0 && !picture.capture && picture.presented_hash == digest) {
            return Outcome::Unchanged;
        }
        picture.presented_hash = digest;
        picture.damaged_frames = std::max(picture.damaged_frames - 1, 0);
    }
    make_gl_current(window);
    if (!window.swap_interval_set) {
        // GLX keeps the swap interval per drawable.
        SDL_GL_SetSwapInterval(0);
        window.swap_interval_set = true;
    }
    ImGui::SetCurrentContext(window.imgui);
    glViewport(0, 0, width, height);
    glClearColor(clear_color_.x, clear_color_.y, clear_color_.z, clear_color_.w);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_.render(window.target, ImGui::GetDrawData(), width, height);
    if (picture.capture && width > 0 && height > 0) {
        picture.captured = read_framebuffer(width, height);
        picture.capture = false;
    }
    SDL_GL_SwapWindow(window.window);
    return Outcome::Presented;
}

} // namespace talvane::gui
