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
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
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
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
// ImGui's lookup keeps a glyph's index in 16 bits, 0xFFFF meaning none: it refuses a font of
// that many glyphs, so no bake makes one.
constexpr std::uint32_t kMaxGlyphs = 0xFFFF - 1;
// Font sizes are pixels; the program's run from 9 to 36. Ascent, descent, advances and glyph
// corners stay within a few sizes of the pen (pictograms are drawn a quarter larger, a tab is
// four spaces); far beyond that no bake goes.
constexpr float kMaxFontSize = 1024.0f;
constexpr float kMaxExtentInSizes = 16.0f;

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

bool in_unit(float f) {
    return f >= 0.0f && f <= 1.0f;
}

// Within `extent` of zero, either way; false for NaN and infinities.
bool within(float f, float extent) {
    return f >= -extent && f <= extent;
}

bool sound_font(const ImFont& font) {
    const float extent = font.FontSize * kMaxExtentInSizes;
    return font.FontSize > 0.0f && font.FontSize <= kMaxFontSize && within(font.Ascent, extent) &&
           within(font.Descent, extent);
}

bool sound(const ImFontGlyph& g, float font_size) {
    const float extent = font_size * kMaxExtentInSizes;
    return g.Codepoint <= IM_UNICODE_CODEPOINT_MAX && g.AdvanceX >= 0.0f && g.AdvanceX <= extent &&
           within(g.X0, extent) && within(g.Y0, extent) && within(g.X1, extent) &&
           within(g.Y1, extent) && g.X0 <= g.X1 && g.Y0 <= g.Y1 && in_unit(g.U0) && in_unit(g.V0) &&
           in_unit(g.U1) && in_unit(g.V1) && g.U0 <= g.U1 && g.V0 <= g.V1;
}

// The cache's folder, open while it is a directory of the running user's that no one else may
// write: another user, or anyone where the folder is 0777, could plant a link there (to have
// our write land on their target) or an atlas of their own making. Files in it are reached
// relative to it, never through a link.
class CacheFolder {
public:
    // `create`: make the folder (mode 0700) and the ones above it when missing.
    CacheFolder(const std::filesystem::path& folder, bool create) {
        if (folder.empty()) {
            return;
        }
        if (create) {
            std::error_code error;
            std::filesystem::create_directories(folder.parent_path(), error);
            (void)::mkdir(folder.c_str(), 0700);
        }
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISDIR(info.st_mode) ||
                         info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~CacheFolder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

    bool usable() const { return fd_ >= 0; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// The whole file, when it is the user's own regular file of a bounded size.
bool read_file(const std::filesystem::path& file, std::vector<unsigned char>& out) {
    const CacheFolder folder(file.parent_path(), false);
    if (!folder.usable()) {
        return false;
    }
    const int fd = ::openat(folder.fd(), file.filename().c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                 static_cast<std::uintmax_t>(info.st_size) <= kMaxFileBytes;
    if (whole) {
        out.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        whole = done == out.size();
    }
    ::close(fd);
    return whole;
}

bool write_all(int fd, const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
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

    const CacheFolder folder(file.parent_path(), true);
    if (!folder.usable()) {
        return false;
    }
    // Written aside and renamed over: another start reads the old file or the new, whole. The
    // part is a new file of our own (a leftover of an earlier run of this pid is ours too).
    const std::string name = file.filename().string();
    const std::string part = name + ".part" + std::to_string(::getpid());
    constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(folder.fd(), part.c_str(), kNewFile, 0600);
    if (fd < 0 && errno == EEXIST && ::unlinkat(folder.fd(), part.c_str(), 0) == 0) {
        fd = ::openat(folder.fd(), part.c_str(), kNewFile, 0600);
    }
    if (fd < 0) {
        return false;
    }
    // A write past a file-size limit or the disk's end fails here (SIGXFSZ is ignored from the
    // program's start); the part goes with it.
    const bool written = write_all(fd, w.data());
    if (::close(fd) != 0 || !written ||
        ::renameat(folder.fd(), part.c_str(), folder.fd(), name.c_str()) != 0) {
        ::unlinkat(folder.fd(), part.c_str(), 0);
        return false;
    }
    return true;
}

bool load_font_atlas(const std::filesystem::path& file, std::uint64_t key, std::size_t count,
                     ImFontAtlas& atlas, std::vector<ImFont*>& fonts) {
    atlas.Clear();
    fonts.clear();
    std::vector<unsigned char> data;
    if (file.empty() || !read_file(file, data)) {
        return false;
    }
    return read_font_atlas(data, key, count, atlas, fonts);
}

bool read_font_atlas(std::span<const unsigned char> data, std::uint64_t key, std::size_t count,
                     ImFontAtlas& atlas, std::vector<ImFont*>& fonts) {
    atlas.Clear();
    fonts.clear();
    if (data.size() < sizeof(std::uint64_t)) {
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
        font_count == 0 || font_count > kMaxFonts || font_count != count || !in_unit(white.x) ||
        !in_unit(white.y)) {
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
            r.left() / sizeof(ImFontGlyph) < glyph_count || !sound_font(*font)) {
            return fail();
        }
        font->Glyphs.resize(static_cast<int>(glyph_count));
        r.bytes(font->Glyphs.Data, glyph_count * sizeof(ImFontGlyph));
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (!sound(glyph, font->FontSize)) {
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
