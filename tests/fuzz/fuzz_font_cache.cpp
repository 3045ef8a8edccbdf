// The font cache's reader: a file of any content behind a sound digest is refused, leaving the
// atlas empty, or read into an atlas within what a bake of that many fonts makes (ImGui's
// glyph limit, bounded sizes and coordinates) whose text lays out; it never aborts, ImGui's
// asserts included, and allocates no more than the file holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <imgui.h>

#include "fuzz_check.hpp"
#include "gui/platform/digest.hpp"
#include "gui/platform/font_cache.hpp"
#include "gui/platform/fonts.hpp"

namespace talvane::gui {
// The cache's key reads the program's texts, which live with the windows; the reader fuzzed
// here never asks for them.
const std::vector<char32_t>& ui_code_points() {
    static const std::vector<char32_t> none;
    return none;
}
} // namespace talvane::gui

using namespace talvane::gui;

namespace {

constexpr std::size_t kKeyAt = 16 + 4; // after the magic and the layout version

} // namespace

// Byte 0: the number of fonts the table asks for (1 to 4); then the file without its digest,
// which is added here so that every input reaches the reader's checks. Its key is taken as the
// one asked for.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t count = data[0] % 4 + 1;
    std::vector<unsigned char> file(data + 1, data + size);
    file.reserve(file.size() + sizeof(std::uint64_t)); // never a null start, even when empty
    std::uint64_t key = 0;
    if (file.size() >= kKeyAt + sizeof key) {
        std::memcpy(&key, file.data() + kKeyAt, sizeof key);
    }
    Digest digest;
    digest.add(file.data(), file.size());
    const std::uint64_t value = digest.value();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    file.insert(file.end(), bytes, bytes + sizeof value);

    ImFontAtlas atlas;
    std::vector<ImFont*> fonts;
    if (!read_font_atlas(file, key, count, atlas, fonts)) {
        FUZZ_CHECK(atlas.Fonts.Size == 0 && fonts.empty());
        return 0;
    }
    FUZZ_CHECK(fonts.size() == count && atlas.Fonts.Size == static_cast<int>(count));
    FUZZ_CHECK(atlas.TexPixelsAlpha8 != nullptr && atlas.TexWidth > 0 && atlas.TexHeight > 0);
    for (const ImFont* font : fonts) {
        FUZZ_CHECK(font->FontSize > 0.0f && font->FontSize <= 1024.0f);
        FUZZ_CHECK(font->Glyphs.Size > 0 && font->Glyphs.Size <= 0xFFFF);
        FUZZ_CHECK(font->FallbackGlyph != nullptr);
        const ImVec2 extent = font->CalcTextSizeA(font->FontSize, 1e9f, 200.0f,
                                                  "R\xC3\xA9"
                                                  "ception\t14.074 \xE2\x80\xA6 ?");
        FUZZ_CHECK(std::isfinite(extent.x) && std::isfinite(extent.y));
    }
    return 0;
}
