// The fonts of every window, baked once into one atlas shared by all ImGui contexts.
//
// Faces: proportional regular, bold and italic, monospace regular and bold (DejaVu), each
// merged with the pictograms the program shows (Symbola), at the sizes the windows use (the
// table in fonts.cpp; a size that is not baked gets the face's nearest baked size). The fonts
// that show what users type or download (Fonts::user_text()) also carry Latin with its
// extensions, Greek, Cyrillic, Hebrew and Arabic letters (unshaped, in stored order), the
// common symbol blocks and the common pictographs beyond U+FFFF; CJK is not baked (it draws as
// U+FFFD). The font files are read once and freed when the atlas is built.
//
// This ImGui build decodes text into 16-bit code points: a pictogram beyond U+FFFF (📂, 🔴,
// …) would reach the font as U+FFFD. Such pictograms are baked under their stand-in code
// points (text_stand_ins.hpp), and `imgui_text` rewrites a text to them before it is handed
// to ImGui. Variation selectors and the zero-width joiner have an empty,
// zero-width glyph, so "⚠️" draws as "⚠". The program's own pictographs, the variation
// selectors and U+FFFD (every font's fallback) stand in low code points, so that ImGui's
// per-font index, one entry per code point up to the highest, stays short.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "gui/platform/text_stand_ins.hpp"

namespace talvane::gui {

enum class FontFace { Regular, Bold, Italic, Mono, MonoBold };

inline constexpr float kBodyFontSize = 13.0f;

// Where the faces are read from; `system()` names the Debian font packages' files.
struct FontFiles {
    std::string regular;
    std::string bold;
    std::string italic;
    std::string mono;
    std::string mono_bold;
    std::string pictograms;

    static FontFiles system();
};

// One baked font: a face at a size in points.
struct FontKey {
    FontFace face;
    float size;
    friend bool operator==(const FontKey&, const FontKey&) = default;
};

// The mini-wiki's text font.
inline constexpr FontKey kWikiFont{FontFace::Mono, 13.0f};

class Fonts {
public:
    static constexpr int kFaceCount = 5;

    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Builds the atlas (texture data included), replacing an earlier build. False when a font
    // file is missing: a missing face is baked from the regular face instead, a missing
    // regular face leaves ImGui's built-in font for every face and size, and a missing
    // pictogram font leaves the pictograms out. Never fails to leave a usable atlas.
    bool build(const FontFiles& files = FontFiles::system());

    // How build_cached came by the atlas.
    enum class Source { Baked, BakedIncomplete, Cache };
    // As build(), but reads the atlas from `cache` when it holds one baked from these very
    // files by this very executable (font_cache.hpp); after a complete bake, writes it there.
    // An empty path bakes.
    Source build_cached(const FontFiles& files, const std::filesystem::path& cache);

    ImFontAtlas* atlas() { return &atlas_; }

    // Frees the atlas's own copies of its texture (4 MB of coverage, and the 16 MB RGBA copy
    // that ImGui's OpenGL backend uploads) once the program's one window host has it. A host
    // opened after that finds nothing to upload.
    void drop_texture_pixels() { atlas_.ClearTexData(); }

    // Every face and size that is baked, in the order of the atlas's fonts.
    static std::span<const FontKey> baked();
    // Those that show what users type or download, with their scripts and the pictographs.
    static std::span<const FontKey> user_text();

    // The font of that face at `size` points when it is baked, else the face's nearest baked
    // size (halfway between two takes the larger); such a request is remembered.
    ImFont* get(FontFace face, float size = kBodyFontSize) const;

    // The requests of get() that found no font baked at their size, without repeats.
    const std::vector<FontKey>& unbaked_requests() const { return unbaked_; }

private:
    ImFontAtlas atlas_;
    std::vector<ImFont*> fonts_; // parallel to baked()
    mutable std::vector<FontKey> unbaked_;
};

// The process-wide fonts, built on first use.
Fonts& shared_fonts();

// The program's texts with pictograms, read from where they live: the window registry's
// titles and menu labels and each window's own table of the pictogram texts it draws. Every
// non-ASCII character of these has a glyph in every face. Defined above this layer, by the
// view (gui/view/ui_texts.cpp), which knows the windows; a window that shows a new pictogram
// lists its text in its own table (the font tests read every literal of the sources and name
// any character that no font carries).
std::span<const std::string_view> ui_texts();

// Every non-ASCII code point of ui_texts(), sorted, without repeats.
const std::vector<char32_t>& ui_code_points();

} // namespace talvane::gui
