// The file is this machine's own (native byte order and ImGui's glyph layout, both in the key):
//
//   magic, layout version, key
//   texture width, height, white texel's coordinates, the 64 baked lines' coordinates
//   font count; per font: size, ascent, descent, fallback, ellipsis and dot characters,
//   glyph count, glyphs as ImGui keeps them
//   entry count; per entry: its font's index
//   the texture's coverage, one byte per texel
//   a digest of everything before it
#include "gui/platform/font_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "gui/platform/digest.hpp"
#include "gui/platform/fonts.hpp"

namespace talvane::gui {

namespace {

constexpr char kMagic[16] = "talvane-atlas";
constexpr std::uint32_t kLayoutVersion = 1;
// Far beyond any atlas of the program's: what a damaged file cannot make us allocate.
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint32_t kMaxFonts = 256;
constexpr std::uint32_t kMaxGlyphs = 1u << 20;
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

std::uint64_t digest_of(const unsigned char* data, std::size_t size) {
    Digest digest;
    digest.add(data, size);
    return digest.value();
}

std::uint64_t file_stamp(std::uint64_t state, const std::string& path) {
    for (const char c : path) {
        state = digest_step(state, static_cast<unsigned char>(c));
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return digest_step(state, 0x6D697373696E67ull); // missing
    }
    state = digest_step(state, static_cast<std::uint64_t>(info.st_size));
    state = digest_step(state, static_cast<std::uint64_t>(info.st_mtim.tv_sec));
    return digest_step(state, static_cast<std::uint64_t>(info.st_mtim.tv_nsec));
}

std::string executable_path() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.string();
}

class Writer {
public:
    explicit Writer(std::size_t expected) { out_.reserve(expected); }

    template <typename T>
    void put(const T& value) {
        bytes(&value, sizeof value);
    }
    void bytes(const void* data, std::size_t size) {
        const std::size_t at = out_.size();
        out_.resize(at + size);
        std::memcpy(out_.data() + at, data, size);
    }
    std::vector<unsigned char>& data() { return out_; }

private:
    std::vector<unsigned char> out_;
};

class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    bool get(T& value) {
        return bytes(&value, sizeof value);
    }
    bool bytes(void* out, std::size_t size) {
        if (size > size_ - at_) {
            return false;
        }
        std::memcpy(out, data_ + at_, size);
        at_ += size;
        return true;
    }
    std::size_t left() const { return size_ - at_; }
    const unsigned char* here() const { return data_ + at_; }
    void skip(std::size_t size) { at_ += size; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool finite(float f) {
    return std::isfinite(f);
}

bool in_unit(float f) {
    return f >= 0.0f && f <= 1.0f;
}

bool sound(const ImFontGlyph& g) {
    return g.Codepoint <= IM_UNICODE_CODEPOINT_MAX && finite(g.AdvanceX) && finite(g.X0) &&
           finite(g.Y0) && finite(g.X1) && finite(g.Y1) && in_unit(g.U0) && in_unit(g.V0) &&
           in_unit(g.U1) && in_unit(g.V1);
}

bool read_file(const std::filesystem::path& file, std::vector<unsigned char>& out) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileBytes) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    out.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<std::size_t>(in.gcount()) == out.size();
}

} // namespace

std::filesystem::path font_cache_file() {
    std::filesystem::path base;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".cache";
    } else {
        return {};
    }
    const std::string exe = executable_path();
    std::uint64_t which = 0;
    for (const char c : exe) {
        which = digest_step(which, static_cast<unsigned char>(c));
    }
    char name[48];
    std::snprintf(name, sizeof name, "font-atlas-%016llx.bin",
                  static_cast<unsigned long long>(which));
    return base / "talvane" / name;
}

std::uint64_t font_cache_key(const FontFiles& files) {
    std::uint64_t key = digest_step(kLayoutVersion, IMGUI_VERSION_NUM);
    key = digest_step(key, sizeof(ImFontGlyph));
    key = digest_step(key, sizeof(ImWchar));
    for (const std::string* path : {&files.regular, &files.bold, &files.italic, &files.mono,
                                    &files.mono_bold, &files.pictograms}) {
        key = file_stamp(key, *path);
    }
    key = file_stamp(key, executable_path());
    for (const char32_t c : ui_code_points()) {
        key = digest_step(key, c);
    }
    return key;
}

bool save_font_atlas(const std::filesystem::path& file, std::uint64_t key, const ImFontAtlas& atlas,
                     std::span<ImFont* const> fonts) {
    if (file.empty() || atlas.TexPixelsAlpha8 == nullptr || atlas.TexWidth <= 0 ||
        atlas.TexHeight <= 0) {
        return false;
    }
    std::size_t glyphs = 0;
    for (const ImFont* font : atlas.Fonts) {
        glyphs += static_cast<std::size_t>(font->Glyphs.size_in_bytes()) + 64;
    }
    Writer w(static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight) +
             glyphs + sizeof atlas.TexUvLines + 4 * fonts.size() + 256);
    w.bytes(kMagic, sizeof kMagic);
    w.put(kLayoutVersion);
    w.put(key);
    w.put(static_cast<std::uint32_t>(atlas.TexWidth));
    w.put(static_cast<std::uint32_t>(atlas.TexHeight));
    w.put(atlas.TexUvWhitePixel);
    w.bytes(atlas.TexUvLines, sizeof atlas.TexUvLines);
    w.put(static_cast<std::uint32_t>(atlas.Fonts.Size));
    for (const ImFont* font : atlas.Fonts) {
        w.put(font->FontSize);
        w.put(font->Ascent);
        w.put(font->Descent);
        w.put(font->FallbackChar);
        w.put(font->EllipsisChar);
        w.put(font->DotChar);
        w.put(static_cast<std::uint32_t>(font->Glyphs.Size));
        w.bytes(font->Glyphs.Data, static_cast<std::size_t>(font->Glyphs.size_in_bytes()));
    }
    w.put(static_cast<std::uint32_t>(fonts.size()));
    for (const ImFont* font : fonts) {
        const int index =
            atlas.Fonts.index_from_ptr(std::find(atlas.Fonts.begin(), atlas.Fonts.end(), font));
        if (index < 0 || index >= atlas.Fonts.Size) {
            return false;
        }
        w.put(static_cast<std::uint32_t>(index));
    }
    w.bytes(atlas.TexPixelsAlpha8,
            static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight));
    w.put(digest_of(w.data().data(), w.data().size()));

    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    // Written aside and renamed over: another start reads the old file or the new, whole.
    std::filesystem::path part = file;
    part += ".part" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.data().data()),
                  static_cast<std::streamsize>(w.data().size()));
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(part, error);
            return false;
        }
    }
    std::filesystem::rename(part, file, error);
    if (error) {
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

bool load_font_atlas(const std::filesystem::path& file, std::uint64_t key, std::size_t count,
                     ImFontAtlas& atlas, std::vector<ImFont*>& fonts) {
    atlas.Clear();
    fonts.clear();
    std::vector<unsigned char> data;
    if (file.empty() || !read_file(file, data) || data.size() < sizeof(std::uint64_t)) {
        return false;
    }
    std::uint64_t stored_digest = 0;
    std::memcpy(&stored_digest, data.data() + data.size() - sizeof stored_digest,
                sizeof stored_digest);
    if (digest_of(data.data(), data.size() - sizeof stored_digest) != stored_digest) {
        return false;
    }
    Reader r(data.data(), data.size() - sizeof stored_digest);
    char magic[sizeof kMagic] = {};
    std::uint32_t version = 0, width = 0, height = 0, font_count = 0;
    std::uint64_t stored_key = 0;
    ImVec2 white;
    ImVec4 lines[IM_DRAWLIST_TEX_LINES_WIDTH_MAX + 1];
    if (!r.bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0 ||
        !r.get(version) || version != kLayoutVersion || !r.get(stored_key) || stored_key != key ||
        !r.get(width) || !r.get(height) || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide || !r.get(white) || !r.bytes(lines, sizeof lines) || !r.get(font_count) ||
        font_count == 0 || font_count > kMaxFonts || !in_unit(white.x) || !in_unit(white.y)) {
        return false;
    }
    for (const ImVec4& line : lines) {
        if (!in_unit(line.x) || !in_unit(line.y) || !in_unit(line.z) || !in_unit(line.w)) {
            return false;
        }
    }
    const auto fail = [&] {
        atlas.Clear();
        fonts.clear();
        return false;
    };
    for (std::uint32_t f = 0; f < font_count; ++f) {
        ImFont* font = IM_NEW(ImFont);
        atlas.Fonts.push_back(font);
        std::uint32_t glyph_count = 0;
        if (!r.get(font->FontSize) || !r.get(font->Ascent) || !r.get(font->Descent) ||
            !r.get(font->FallbackChar) || !r.get(font->EllipsisChar) || !r.get(font->DotChar) ||
            !r.get(glyph_count) || glyph_count == 0 || glyph_count > kMaxGlyphs ||
            r.left() / sizeof(ImFontGlyph) < glyph_count || !finite(font->FontSize) ||
            !finite(font->Ascent) || !finite(font->Descent)) {
            return fail();
        }
        font->Glyphs.resize(static_cast<int>(glyph_count));
        r.bytes(font->Glyphs.Data, glyph_count * sizeof(ImFontGlyph));
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (!sound(glyph)) {
                return fail();
            }
        }
        font->ContainerAtlas = &atlas;
        font->BuildLookupTable();
    }
    std::uint32_t entries = 0;
    if (!r.get(entries) || entries != count) {
        return fail();
    }
    for (std::uint32_t e = 0; e < entries; ++e) {
        std::uint32_t index = 0;
        if (!r.get(index) || index >= font_count) {
            return fail();
        }
        fonts.push_back(atlas.Fonts[static_cast<int>(index)]);
    }
    const std::size_t texels = static_cast<std::size_t>(width) * height;
    if (r.left() != texels) {
        return fail();
    }
    atlas.TexPixelsAlpha8 = static_cast<unsigned char*>(IM_ALLOC(texels));
    std::memcpy(atlas.TexPixelsAlpha8, r.here(), texels);
    atlas.TexWidth = static_cast<int>(width);
    atlas.TexHeight = static_cast<int>(height);
    atlas.TexUvScale = ImVec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    atlas.TexUvWhitePixel = white;
    std::memcpy(atlas.TexUvLines, lines, sizeof lines);
    atlas.TexReady = true;
    return true;
}

} // namespace talvane::gui
