/*
 * Draws each window's ImGui frame on the CPU into its SDL window surface and sends only the rows
 * that changed. start reads the main surface's pixel layout and copies the font atlas. upload_rgba
 * keeps images in that layout in images_, with a version per image in versions_. present hashes
 * the frame into digests of 8-row bands, compares them with the digests the window's canvas kept
 * from its last frame, and redraws only the differing bands through soft_render. It converts those
 * bands when the surface has another layout, then updates just those rectangles. start must come
 * before present and upload_rgba, since both use the layout and the font image it sets.
 */
#include "gui/platform/soft_presenter.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "gui/platform/native_window.hpp"

namespace talvane::gui {

namespace {

// The font atlas uses id 1; next_id_ starts at 2, so no upload takes it.
constexpr std::uintptr_t kFontId = 1;
// Rows per band of the digests that tell which part of a window changed.
constexpr int kBandRows = 8;

ImTextureID texture_id(std::uintptr_t id) {
    return reinterpret_cast<ImTextureID>(id);
}

// The channels' bit shifts of a 32-bit surface with 8-bit channels; the alpha of a surface
// without one goes in the byte the colours leave.
bool layout_of(const SDL_PixelFormat& format, SoftTarget& out) {
    // Accepts only 4-byte pixels with full 8-bit colour channels; on false, start takes the
    // converting path.
    if (format.BytesPerPixel != 4 || format.Rloss != 0 || format.Gloss != 0 || format.Bloss != 0) {
        return false;
    }
    out.red_shift = format.Rshift;
    out.green_shift = format.Gshift;
    out.blue_shift = format.Bshift;
    if (format.Amask != 0) {
        out.alpha_shift = format.Ashift;
    } else {
        const Uint32 used = format.Rmask | format.Gmask | format.Bmask;
        // With colour masks 0xFF0000, 0xFF00 and 0xFF, ~used is 0xFF000000 and alpha_shift becomes
        // 24.
        out.alpha_shift = std::countr_zero(~used);
    }
    return true;
}

} // namespace

const SoftImage* SoftPresenter::Images::find(ImTextureID id) const {
    const auto it = by_id.find(reinterpret_cast<std::uintptr_t>(id));
    return it != by_id.end() ? &it->second : nullptr;
}

Status SoftPresenter::start(NativeWindow& main, ImFontAtlas& atlas, ImVec4 clear_color) {
    clear_color_ = clear_color;
    SDL_Surface* surface = SDL_GetWindowSurface(main.window);
    if (surface == nullptr) {
        return make_error(std::string("Surface de fenêtre impossible : ") + SDL_GetError());
    }
    SoftTarget layout;
    // Direct only when the layout can be read and soft_render handles it (BGRA or RGBA).
    direct_ = layout_of(*surface->format, layout) && soft_target_supported(layout);
    // Otherwise frames are drawn BGRA and converted.
    layout_ = direct_ ? layout : SoftTarget{};

    unsigned char* coverage = nullptr;
    int width = 0, height = 0;
    // One coverage byte per texel, copied so the atlas may free its own.
    atlas.GetTexDataAsAlpha8(&coverage, &width, &height);
    SoftImage font;
    font.width = width;
    font.height = height;
    font.channels = 1;
    // Sampling wraps past the edges instead of clamping.
    font.repeat = true;
    if (coverage != nullptr) {
        font.texels.assign(coverage, coverage + static_cast<std::size_t>(width) *
                                                    static_cast<std::size_t>(height));
    }
    images_.by_id[kFontId] = std::move(font);
    // Ties the atlas's draw commands to id 1; the white texel's coordinate lets the rasteriser
    // draw solid shapes without sampling.
    atlas.SetTexID(texture_id(kFontId));
    white_uv_ = atlas.TexUvWhitePixel;
    return {};
}

void SoftPresenter::configure(ImGuiIO& io) const {
    io.BackendRendererName = "talvane_soft";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

ImTextureID SoftPresenter::upload_rgba(ImTextureID existing, int width, int height,
                                       const std::uint8_t* rgba, int row_begin, int row_end) {
    if (width <= 0 || height <= 0 || rgba == nullptr) {
        return existing;
    }
    const auto row_bytes = static_cast<std::size_t>(width) * 4;
    const auto old = reinterpret_cast<std::uintptr_t>(existing);
    const auto known = images_.by_id.find(old);
    // Same size, not the font: only the clamped rows are copied. With height 100, rows 90 to 120
    // become 90 to 100. The version bump changes the band digests of the commands that use the
    // image, so those bands are redrawn.
    if (old != kFontId && known != images_.by_id.end() && known->second.width == width &&
        known->second.height == height) {
        const int first = std::clamp(row_begin, 0, height);
        const int last = std::clamp(row_end, first, height);
        if (last > first) {
            ++versions_[old];
            std::uint8_t* to =
                known->second.texels.data() + static_cast<std::size_t>(first) * row_bytes;
            const std::size_t bytes = static_cast<std::size_t>(last - first) * row_bytes;
            std::memcpy(to, rgba + static_cast<std::size_t>(first) * row_bytes, bytes);
            reorder_rgba(to, bytes / 4, layout_);
        }
        return existing;
    }
    // A size change drops the old image and gives a new id, so callers must use the returned id.
    if (old != kFontId && known != images_.by_id.end()) {
        images_.by_id.erase(known);
        versions_.erase(old);
    }
    SoftImage image;
    image.width = width;
    image.height = height;
    image.texels.assign(rgba, rgba + row_bytes * static_cast<std::size_t>(height));
    reorder_rgba(image.texels.data(), image.texels.size() / 4, layout_);
    const std::uintptr_t id = next_id_++;
    images_.by_id[id] = std::move(image);
    return texture_id(id);
}

ImVec2 SoftPresenter::drawable_size(const NativeWindow& window) const {
    return window_size(window.window);
}

SoftTarget SoftPresenter::target_for(Canvas& canvas, SDL_Surface& surface) {
    SoftTarget target = layout_;
    target.width = surface.w;
    target.height = surface.h;
    if (direct_) {
        target.pixels = static_cast<std::uint32_t*>(surface.pixels);
        // Pitch is counted in pixels: bytes divided by 4.
        target.pitch = surface.pitch / 4;
        return target;
    }
    canvas.pixels.resize(static_cast<std::size_t>(surface.w) * static_cast<std::size_t>(surface.h));
    target.pixels = canvas.pixels.data();
    // Otherwise the frame is drawn into the canvas's own buffer, with rows exactly one surface
    // width long.
    target.pitch = surface.w;
    return target;
}

SoftPresenter::Outcome SoftPresenter::present(NativeWindow& window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window.window);
    if (surface == nullptr) {
        return Outcome::Unchanged;
    }
    WindowPicture& picture = window.picture;
    // A damaged window, or one whose picture is asked for, is drawn whole.
    const bool whole = picture.damaged_frames > 0 || picture.capture;
    Outcome skipped = Outcome::Unchanged;
    if (!needs_drawing(window, surface->w, surface->h,
                       drawing_digest_of(window, surface->w, surface->h, versions_), skipped)) {
        return skipped;
    }
    ImGui::SetCurrentContext(window.imgui);
    const ImDrawData* data = ImGui::GetDrawData();
    // The bands of rows to draw: all of them unless the picture shown is this window's last
    // one, drawn where it still is.
    soft_band_digests(
        *data, surface->w, surface->h, kBandRows,
        [this](ImTextureID id) {
            const auto it = versions_.find(reinterpret_cast<std::uintptr_t>(id));
            return it != versions_.end() ? it->second : 0;
        },
        bands_);
    // A failed lock returns before the canvas takes the new digests, so the same bands are drawn
    // on the next call.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return Outcome::Unchanged;
    }
    Canvas& canvas = canvases_[window.window_id];
    const SoftTarget target = target_for(canvas, *surface);
    // A kept picture needs the same pixel buffer, size and band count; otherwise every band counts
    // as changed.
    const bool kept = !whole && canvas.drawn_into == surface->pixels &&
                      canvas.width == target.width && canvas.height == target.height &&
                      canvas.bands.size() == bands_.size();
    std::vector<SDL_Rect> rects;
    // Neighbouring changed bands merge: if bands 3 to 5 differ, one rectangle covers rows 24 to
    // 48.
    for (std::size_t b = 0; b < bands_.size();) {
        if (kept && canvas.bands[b] == bands_[b]) {
            ++b;
            continue;
        }
        std::size_t end = b + 1;
        while (end < bands_.size() && !(kept && canvas.bands[end] == bands_[end])) {
            ++end;
        }
        const int y0 = static_cast<int>(b) * kBandRows;
        const int y1 = std::min(static_cast<int>(end) * kBandRows, target.height);
        rects.push_back(SDL_Rect{0, y0, target.width, y1 - y0});
        b = end;
    }
    // The swap gives the canvas this frame's digests and leaves the old vector as scratch, keeping
    // its capacity.
    canvas.bands.swap(bands_);
    canvas.drawn_into = surface->pixels;
    canvas.width = target.width;
    canvas.height = target.height;

    SoftFrame frame;
    frame.data = data;
    frame.target = target;
    frame.clear_colour = clear_color_;
    frame.images = &images_;
    frame.font_texture = texture_id(kFontId);
    frame.white_uv = white_uv_;
    for (const SDL_Rect& r : rects) {
        frame.limit = {r.x, r.y, r.x + r.w, r.y + r.h};
        // The limit restricts clearing and drawing to this rectangle's rows.
        soft_render(frame);
        if (!direct_) {
            auto* to = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(r.y) * surface->pitch;
            // Only this rectangle's rows of the canvas are converted into the surface's format.
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888,
                              target.pixels + static_cast<std::ptrdiff_t>(r.y) * target.pitch,
                              target.pitch * 4, surface->format->format, to, surface->pitch);
        }
    }

    // Capture forces a whole redraw, so every row was just drawn. Each pixel is unpacked into RGBA
    // bytes through the target's shifts.
    if (picture.capture) {
        RgbaImage image;
        image.width = target.width;
        image.height = target.height;
        image.pixels.reserve(static_cast<std::size_t>(target.width) *
                             static_cast<std::size_t>(target.height) * 4);
        for (int y = 0; y < target.height; ++y) {
            const std::uint32_t* row =
                target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
            for (int x = 0; x < target.width; ++x) {
                const std::uint32_t p = row[x];
                image.pixels.insert(image.pixels.end(),
                                    {static_cast<std::uint8_t>(p >> target.red_shift),
                                     static_cast<std::uint8_t>(p >> target.green_shift),
                                     static_cast<std::uint8_t>(p >> target.blue_shift),
                                     static_cast<std::uint8_t>(p >> target.alpha_shift)});
            }
        }
        picture.captured = std::move(image);
        picture.capture = false;
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // When no band changed, nothing is sent, yet the frame still counts as presented.
    if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window.window, rects.data(), static_cast<int>(rects.size()));
    }
    return Outcome::Presented;
}

std::optional<RgbaImage> SoftPresenter::read_image(ImTextureID id) const {
    const auto key = reinterpret_cast<std::uintptr_t>(id);
    const auto it = images_.by_id.find(key);
    // The font atlas holds coverage, not RGBA, so it is never returned.
    if (key == kFontId || it == images_.by_id.end()) {
        return std::nullopt;
    }
    RgbaImage image;
    image.width = it->second.width;
    image.height = it->second.height;
    image.pixels = it->second.texels;
    // Kept in the surfaces' byte order; swapping red and blue again gives RGBA.
    reorder_rgba(image.pixels.data(), image.pixels.size() / 4, layout_);
    return image;
}

// A later present for this window id starts from a fresh canvas and redraws every band.
void SoftPresenter::release(NativeWindow& window) {
    canvases_.erase(window.window_id);
}

void SoftPresenter::delete_images() {
    // Every image but the font goes, and with it every version.
    for (auto it = images_.by_id.begin(); it != images_.by_id.end();) {
        it = it->first == kFontId ? std::next(it) : images_.by_id.erase(it);
    }
    versions_.clear();
}

void SoftPresenter::stop() {
    // The font image goes too, so start is needed before drawing again.
    images_.by_id.clear();
    canvases_.clear();
}

} // namespace talvane::gui
