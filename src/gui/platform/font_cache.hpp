// The baked font atlas kept between starts. Baking the program's faces and sizes (some 42,000
// glyphs) is most of its start-up CPU, and the result depends only on the font files and on the
// program itself: a start that finds the atlas of the same files and the same executable reads
// it back instead, in a few milliseconds. The atlas is kept in $XDG_CACHE_HOME/talvane (else
// ~/.cache/talvane), one file per executable, and only when that folder is the user's own
// directory that no one else may write (else the atlas is baked, as where nothing can be
// written): a folder others can write is one where they could plant an atlas or a link. A file
// that does not read back whole and consistent is ignored, and the atlas baked and written anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include <imgui.h>

namespace talvane::gui {

struct FontFiles;

// Where this executable's atlas is kept; empty when there is no home to keep it in.
std::filesystem::path font_cache_file();

// What a kept atlas must have been baked from: the font files (path, size, modification time),
// the executable (size, modification time), the program's texts, ImGui's version and the file
// layout's.
std::uint64_t font_cache_key(const FontFiles& files);

// Writes a built atlas (its texture data included) and which of its fonts each entry of
// `fonts` is; false when it could not be written whole (nothing is left half-written, no
// temporary left behind) or the folder is not the user's own.
bool save_font_atlas(const std::filesystem::path& file, std::uint64_t key, const ImFontAtlas& atlas,
                     std::span<ImFont* const> fonts);

// Reads an atlas written by save_font_atlas with that key into `atlas`, cleared first, and
// sets `fonts` to its fonts, `count` of them; false, with `atlas` cleared, when the file is
// absent, not the user's own regular file in the user's own folder, of another key or count,
// or not whole and consistent.
bool load_font_atlas(const std::filesystem::path& file, std::uint64_t key, std::size_t count,
                     ImFontAtlas& atlas, std::vector<ImFont*>& fonts);

// The same for the file's bytes. Every count and value is held to what a bake of `count`
// fonts can make before anything is sized or built from it: as many fonts as entries, fewer
// than 65,535 glyphs a font (ImGui's limit), sizes, metrics and glyph corners finite and
// within a few font sizes, texture coordinates within the texture.
bool read_font_atlas(std::span<const unsigned char> bytes, std::uint64_t key, std::size_t count,
                     ImFontAtlas& atlas, std::vector<ImFont*>& fonts);

} // namespace talvane::gui
