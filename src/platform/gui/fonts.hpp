// The fonts of every window, baked once into one atlas shared by all ImGui contexts.
//
// Faces: proportional regular, bold and italic, monospace regular and bold (DejaVu), each
// merged with the pictograms the program shows (Symbola), at the sizes the windows use.
//
// This ImGui build decodes text into 16-bit code points: a pictogram beyond U+FFFF (📂, 🔴,
// …) would reach the font as U+FFFD. Such pictograms are baked under stand-in code points of
// the Private Use Area (U+E000 + (c − U+1F000)), and `imgui_text` rewrites a text to them
// before it is handed to ImGui. Variation selectors and the zero-width joiner have an empty,
// zero-width glyph, so "⚠️" draws as "⚠".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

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

class Fonts {
public:
    static constexpr int kFaceCount = 5;
    static constexpr int kSizeCount = 10;
    static constexpr float kSizes[kSizeCount] = {9, 10, 11, 12, 13, 14, 16, 18, 22, 36};

    Fonts() = default;
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Builds the atlas (texture data included), replacing an earlier build. False when a font
    // file is missing: a missing face is baked from the regular face instead, a missing
    // regular face leaves ImGui's built-in font for every face and size, and a missing
    // pictogram font leaves the pictograms out. Never fails to leave a usable atlas.
    bool build(const FontFiles& files = FontFiles::system());

    ImFontAtlas* atlas() { return &atlas_; }

    // The font of that face closest to `size` points (every size used is baked; halfway
    // between two sizes takes the larger).
    ImFont* get(FontFace face, float size = kBodyFontSize) const;

private:
    ImFontAtlas atlas_;
    ImFont* fonts_[kFaceCount][kSizeCount] = {};
    std::vector<std::vector<unsigned char>> file_data_; // TTF bytes, shared by every size
    std::vector<ImWchar> text_ranges_;
    std::vector<ImWchar> pictogram_ranges_;
};

// The process-wide fonts, built on first use.
Fonts& shared_fonts();

// The program's UI texts whose characters the atlas must hold: every non-ASCII character of
// these has a glyph in every face. Add a text here when a window shows a new symbol.
std::span<const std::string_view> ui_texts();

// Every non-ASCII code point of ui_texts(), sorted, without repeats.
const std::vector<char32_t>& ui_code_points();

// The code point under which the atlas holds `c` (its stand-in beyond U+FFFF, else `c`).
ImWchar glyph_code(char32_t c);

// `utf8` with every pictogram beyond U+FFFF replaced by its stand-in, ready for ImGui. Texts
// without such pictograms come back unchanged.
std::string imgui_text(std::string_view utf8);

// The inverse, for texts that leave ImGui (native window titles).
std::string native_text(std::string_view imgui_utf8);

} // namespace talvane::gui
