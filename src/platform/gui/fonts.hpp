// The fonts of every window, baked once into one atlas shared by all ImGui contexts.
//
// Faces: proportional regular, bold and italic, monospace regular and bold (DejaVu), each
// merged with the pictograms the program shows (Symbola), at the sizes the windows use.
#pragma once

#include <imgui.h>

namespace talvane::gui {

enum class FontFace { Regular, Bold, Italic, Mono, MonoBold };

inline constexpr float kBodyFontSize = 13.0f;

class Fonts {
public:
    // Builds the atlas (texture data included). False when a font file is missing; the atlas
    // then falls back to ImGui's built-in font for every face and size.
    bool build();

    ImFontAtlas* atlas() { return &atlas_; }

    // The font of that face closest to `size` points (every size used is baked).
    ImFont* get(FontFace face, float size = kBodyFontSize) const;

private:
    ImFontAtlas atlas_;
    static constexpr int kFaceCount = 5;
    static constexpr int kSizeCount = 10;
    static constexpr float kSizes[kSizeCount] = {9, 10, 11, 12, 13, 14, 16, 18, 22, 36};
    ImFont* fonts_[kFaceCount][kSizeCount] = {};
};

// The process-wide fonts, built on first use.
Fonts& shared_fonts();

} // namespace talvane::gui
