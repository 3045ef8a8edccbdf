#include "platform/gui/fonts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <stb/stb_truetype.h>

namespace talvane::gui {

namespace {

// Every text of the program that carries a character beyond Basic Latin. The atlas bakes
// exactly these non-ASCII characters from the pictogram font; the accents and punctuation
// also come from the text faces' own ranges below.
constexpr std::string_view kUiTexts[] = {
    "📂 Menu Principal",
    "Recentrer 🚨",
    "🎛 Double VFO & Modes",
    "📊 Réception & Métrologie",
    "📋 Bandes, Mémoires & Base EiBi",
    "📈 Analyseur de Spectre & Waterfall",
    "🎙 Lanceur d'Appel / Balise",
    "⏰ Horloge Station",
    "📚 Gestionnaire des Mémoires SQL",
    "🎚 Réglages Gains & Niveaux",
    "⚙ Configuration COM",
    "📕 Gérer les Mémoires SQL",
    "📥 Import/Export CSV",
    "ℹ Mini-Wiki / Info",
    "📖 Tutoriel Général",
    "🛠 Tutoriel Compilation",
    "🔌 Connexion com0com",
    "💻 Bureau Flottant",
    "🎨 Style & Thème d'IHM",
    "🔴 URGENCE & SÉCURITÉ HF",
    "✈️ AVIATION & VOLMET",
    "📻 RADIODIFFUSION (SWL)",
    "⏰ SIGNAUX HORAIRES",
    "▼",
    "★ MEM",
    "●",
    "○",
    "±",
    "⚠️",
    "■ ARRÊTER LA BOUCLE",
    "▶ DÉMARRER LA BOUCLE",
    "🔴 ÉMISSION EN COURS :",
    "🔄",
    "⏱",
    "📁",
    "🔍",
    "🗑",
    "✏",
    "➕",
    "➖",
    "▾",
    "·",
    "…",
    "—",
    "’",
    "«",
    "»",
    "é è ê ë à â ç ô î ï ù û É È À Ç Œ œ",
    "FRÉQ",
    "Réglages Cascade & Couleurs",
    "Durée d'émission",
};

// Characters that modify the one before them and have nothing to draw of their own.
constexpr char32_t kZeroWidth[] = {0x200D, 0xFE0E, 0xFE0F};

// The text faces' own ranges: Latin, Greek letters for units, dashes and quotes, the euro,
// a few letterlike symbols, arrows and operators, geometric shapes, check marks, U+FFFD.
// Each range is baked 50 times (5 faces, 10 sizes): keep them to what texts may show.
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x0391, 0x03C9, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC,
    0x20AC, 0x2103, 0x2103, 0x2116, 0x2116, 0x2122, 0x2122, 0x2190, 0x2199, 0x21C4, 0x21C6,
    0x2212, 0x2212, 0x221A, 0x221A, 0x221E, 0x221E, 0x2248, 0x2248, 0x2260, 0x2260, 0x2264,
    0x2265, 0x25A0, 0x25FF, 0x2713, 0x2718, 0xFFFD, 0xFFFD, 0,
};

// Symbola's pictograms at the text's pixel height come out smaller than its capitals: they
// are baked this much larger, on the same baseline.
constexpr float kPictogramScale = 1.25f;

constexpr char32_t kSupplementaryFirst = 0x1F000;
constexpr char32_t kSupplementaryLast = 0x1FFFF;
constexpr char32_t kStandInFirst = 0xE000;

bool has_stand_in(char32_t c) {
    return c >= kSupplementaryFirst && c <= kSupplementaryLast;
}

bool is_stand_in(char32_t c) {
    return c >= kStandInFirst && c <= kStandInFirst + (kSupplementaryLast - kSupplementaryFirst);
}

bool is_zero_width(char32_t c) {
    return std::find(std::begin(kZeroWidth), std::end(kZeroWidth), c) != std::end(kZeroWidth);
}

// Decodes one UTF-8 sequence at `i`; a malformed byte decodes as U+FFFD and is skipped.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int len = 1;
    char32_t c = b0;
    if (b0 >= 0xF0 && b0 < 0xF8) {
        len = 4;
        c = b0 & 0x07;
    } else if (b0 >= 0xE0) {
        len = 3;
        c = b0 & 0x0F;
    } else if (b0 >= 0xC0) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0x80) {
        ++i;
        return 0xFFFD;
    }
    if (len > 1) {
        if (i + len > s.size()) {
            ++i;
            return 0xFFFD;
        }
        for (int k = 1; k < len; ++k) {
            const unsigned char b = byte(i + k);
            if ((b & 0xC0) != 0x80) {
                ++i;
                return 0xFFFD;
            }
            c = (c << 6) | (b & 0x3F);
        }
    }
    i += len;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool read_file(const std::string& path, std::vector<unsigned char>& out) {
    if (path.empty()) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

// Pairs of [first, last] for sorted code points, closed by 0 as ImGui expects.
std::vector<ImWchar> ranges_of(const std::vector<char32_t>& sorted) {
    std::vector<ImWchar> ranges;
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1) {
            ++j;
        }
        ranges.push_back(static_cast<ImWchar>(sorted[i]));
        ranges.push_back(static_cast<ImWchar>(sorted[j]));
        i = j + 1;
    }
    ranges.push_back(0);
    return ranges;
}

// A pictogram beyond U+FFFF, drawn by us into the atlas after ImGui packed its rectangle.
struct PendingGlyph {
    int rect = -1;
    int glyph = 0;
    float scale = 1.0f;
};

} // namespace

FontFiles FontFiles::system() {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    FontFiles files;
    files.regular = dejavu + "DejaVuSans.ttf";
    files.bold = dejavu + "DejaVuSans-Bold.ttf";
    files.italic = dejavu + "DejaVuSans-Oblique.ttf";
    files.mono = dejavu + "DejaVuSansMono.ttf";
    files.mono_bold = dejavu + "DejaVuSansMono-Bold.ttf";
    files.pictograms = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
    return files;
}

std::span<const std::string_view> ui_texts() {
    return kUiTexts;
}

const std::vector<char32_t>& ui_code_points() {
    static const std::vector<char32_t> points = [] {
        std::vector<char32_t> out;
        for (std::string_view text : kUiTexts) {
            for (std::size_t i = 0; i < text.size();) {
                const char32_t c = next_code_point(text, i);
                if (c >= 0x80) {
                    out.push_back(c);
                }
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return points;
}

ImWchar glyph_code(char32_t c) {
    if (has_stand_in(c)) {
        return static_cast<ImWchar>(kStandInFirst + (c - kSupplementaryFirst));
    }
    return c <= 0xFFFF ? static_cast<ImWchar>(c) : static_cast<ImWchar>(0xFFFD);
}

std::string imgui_text(std::string_view utf8) {
    // Only a four-byte sequence can hold a code point beyond U+FFFF.
    if (std::none_of(utf8.begin(), utf8.end(),
                     [](char b) { return static_cast<unsigned char>(b) >= 0xF0; })) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = next_code_point(utf8, i);
        if (has_stand_in(c)) {
            append_utf8(out, glyph_code(c));
        } else {
            out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

std::string native_text(std::string_view imgui_utf8) {
    std::string out;
    out.reserve(imgui_utf8.size());
    for (std::size_t i = 0; i < imgui_utf8.size();) {
        const std::size_t start = i;
        const char32_t c = next_code_point(imgui_utf8, i);
        if (is_stand_in(c)) {
            append_utf8(out, kSupplementaryFirst + (c - kStandInFirst));
        } else {
            out.append(imgui_utf8.substr(start, i - start));
        }
    }
    return out;
}

bool Fonts::build(const FontFiles& files) {
    atlas_.Clear();
    for (auto& row : fonts_) {
        std::fill(std::begin(row), std::end(row), nullptr);
    }
    file_data_.clear();
    // Heights need not be powers of two for GL 3; this keeps the shared texture smaller.
    atlas_.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;

    const std::string* face_paths[kFaceCount] = {&files.regular, &files.bold, &files.italic,
                                                 &files.mono, &files.mono_bold};
    bool complete = true;
    file_data_.resize(kFaceCount + 1);
    for (int f = 0; f < kFaceCount; ++f) {
        if (!read_file(*face_paths[f], file_data_[f])) {
            std::fprintf(stderr, "Police introuvable : %s\n", face_paths[f]->c_str());
            complete = false;
        }
    }
    std::vector<unsigned char>& symbols = file_data_[kFaceCount];
    if (!read_file(files.pictograms, symbols)) {
        std::fprintf(stderr, "Police introuvable : %s\n", files.pictograms.c_str());
        complete = false;
    }

    if (file_data_[0].empty()) {
        ImFont* builtin = atlas_.AddFontDefault();
        for (auto& row : fonts_) {
            std::fill(std::begin(row), std::end(row), builtin);
        }
        atlas_.Build();
        return false;
    }

    // The pictogram font supplies every listed character that a text face lacks; the ones
    // beyond U+FFFF cannot be asked of ImGui's 16-bit ranges and are drawn by hand below.
    std::vector<char32_t> bmp_points;
    std::vector<char32_t> supplementary_points;
    for (char32_t c : ui_code_points()) {
        if (is_zero_width(c)) {
            continue;
        }
        (has_stand_in(c) ? supplementary_points : bmp_points).push_back(c);
    }
    text_ranges_.assign(std::begin(kTextRanges), std::end(kTextRanges));
    pictogram_ranges_ = ranges_of(bmp_points);

    stbtt_fontinfo symbol_info{};
    const bool have_symbols =
        !symbols.empty() && stbtt_InitFont(&symbol_info, symbols.data(),
                                           stbtt_GetFontOffsetForIndex(symbols.data(), 0));

    std::vector<PendingGlyph> pending;
    for (int f = 0; f < kFaceCount; ++f) {
        std::vector<unsigned char>& data = file_data_[f].empty() ? file_data_[0] : file_data_[f];
        for (int s = 0; s < kSizeCount; ++s) {
            const float size = kSizes[s];
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false;
            // Horizontal oversampling would triple the texture; snapping keeps text crisp.
            cfg.OversampleH = 1;
            cfg.OversampleV = 1;
            cfg.PixelSnapH = true;
            std::snprintf(cfg.Name, sizeof(cfg.Name), "face%d-%gpt", f, size);
            ImFont* font = atlas_.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()),
                                                       size, &cfg, text_ranges_.data());
            fonts_[f][s] = font;
            if (!have_symbols) {
                continue;
            }
            ImFontConfig merge = cfg;
            merge.MergeMode = true;
            std::snprintf(merge.Name, sizeof(merge.Name), "symbols-%gpt", size);
            if (pictogram_ranges_.size() > 1) {
                atlas_.AddFontFromMemoryTTF(symbols.data(), static_cast<int>(symbols.size()),
                                            size * kPictogramScale, &merge,
                                            pictogram_ranges_.data());
            }
            // Same scale as ImGui uses for the merged pictograms of that size.
            const float scale = stbtt_ScaleForPixelHeight(&symbol_info, size * kPictogramScale);
            for (char32_t c : supplementary_points) {
                const int glyph = stbtt_FindGlyphIndex(&symbol_info, static_cast<int>(c));
                if (glyph == 0) {
                    continue;
                }
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                stbtt_GetGlyphBitmapBox(&symbol_info, glyph, scale, scale, &x0, &y0, &x1, &y1);
                int advance = 0, bearing = 0;
                stbtt_GetGlyphHMetrics(&symbol_info, glyph, &advance, &bearing);
                if (x1 <= x0 || y1 <= y0) {
                    continue;
                }
                // y is relative to the baseline here; moved under the line's top after Build.
                const int rect = atlas_.AddCustomRectFontGlyph(
                    font, glyph_code(c), x1 - x0, y1 - y0, std::floor(advance * scale + 0.5f),
                    ImVec2(static_cast<float>(x0), static_cast<float>(y0)));
                pending.push_back(PendingGlyph{rect, glyph, scale});
            }
        }
    }

    if (!atlas_.Build()) {
        std::fprintf(stderr, "Échec de la construction de l'atlas des polices\n");
        atlas_.Clear();
        ImFont* builtin = atlas_.AddFontDefault();
        for (auto& row : fonts_) {
            std::fill(std::begin(row), std::end(row), builtin);
        }
        atlas_.Build();
        return false;
    }

    unsigned char* alpha = nullptr;
    int tex_width = 0, tex_height = 0;
    atlas_.GetTexDataAsAlpha8(&alpha, &tex_width, &tex_height);
    for (const PendingGlyph& p : pending) {
        const ImFontAtlasCustomRect* r = atlas_.GetCustomRectByIndex(p.rect);
        if (!r->IsPacked()) {
            continue;
        }
        stbtt_MakeGlyphBitmap(&symbol_info, alpha + r->Y * tex_width + r->X, r->Width, r->Height,
                              tex_width, p.scale, p.scale, p.glyph);
        // ImGui puts glyph tops relative to the line's top, the baseline sitting at Ascent.
        ImFont* font = r->Font;
        auto* glyph = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(r->GlyphID));
        if (glyph != nullptr) {
            const float baseline = std::round(font->Ascent);
            glyph->Y0 += baseline;
            glyph->Y1 += baseline;
        }
    }

    // Variation selectors and joiners: known, empty, zero-width (no fallback box).
    for (int f = 0; f < kFaceCount; ++f) {
        for (int s = 0; s < kSizeCount; ++s) {
            ImFont* font = fonts_[f][s];
            for (char32_t c : kZeroWidth) {
                font->AddGlyph(nullptr, static_cast<ImWchar>(c), 0, 0, 0, 0, 0, 0, 0, 0, 0.0f);
            }
            font->BuildLookupTable();
        }
    }
    return complete;
}

ImFont* Fonts::get(FontFace face, float size) const {
    const int f = static_cast<int>(face);
    if (f < 0 || f >= kFaceCount) {
        return fonts_[0][0];
    }
    int best = 0;
    for (int s = 1; s < kSizeCount; ++s) {
        // Ties go to the larger size: the later index wins with <=.
        if (std::fabs(kSizes[s] - size) <= std::fabs(kSizes[best] - size)) {
            best = s;
        }
    }
    return fonts_[f][best];
}

Fonts& shared_fonts() {
    static Fonts* fonts = [] {
        // Never destroyed: ImGui contexts of a host that outlives main() may still point at it.
        auto* built = new Fonts();
        built->build();
        return built;
    }();
    return *fonts;
}

} // namespace talvane::gui
