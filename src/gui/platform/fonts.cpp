// The shared font atlas: what it holds, how it is baked (the pictograms beyond U+FFFF drawn
// in by hand under their stand-ins) and how a face and size are looked up.
//
// Index of this file:
// [SECTION] What the atlas holds: texts, faces and sizes, ranges
// [SECTION] Baking helpers: stand-ins, mapped font files, ranges
// [SECTION] Font files and the code points of the program's texts
// [SECTION] Baking the atlas
// [SECTION] Looking fonts up

#include "gui/platform/fonts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

#include <fcntl.h>
#include <stb/stb_truetype.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/platform/font_cache.hpp"
#include "platform/text_utf8.hpp"

namespace talvane::gui {

namespace {

//-------------------------------------------------------------------------------------------
// [SECTION] What the atlas holds: texts, faces and sizes, ranges
//-------------------------------------------------------------------------------------------

// Characters that modify the one before them and have nothing to draw of their own.
constexpr char32_t kZeroWidth[] = {0x200D, 0xFE0E, 0xFE0F};

// The faces and sizes the windows draw with (Regular 13 is ImGui's own font for its widgets).
// Every entry costs start-up time and memory: add one only with a window that uses it.
constexpr FontKey kBakedFonts[] = {
    {FontFace::Regular, 10},  {FontFace::Regular, 11},  {FontFace::Regular, 13},
    {FontFace::Regular, 22},  {FontFace::Bold, 10},     {FontFace::Bold, 11},
    {FontFace::Bold, 12},     {FontFace::Bold, 13},     {FontFace::Bold, 16},
    {FontFace::Bold, 36},     {FontFace::Italic, 10},   {FontFace::Italic, 11},
    {FontFace::Italic, 13},   {FontFace::Mono, 9},      {FontFace::Mono, 10},
    {FontFace::Mono, 13},     {FontFace::MonoBold, 13}, {FontFace::MonoBold, 18},
    {FontFace::MonoBold, 22},
};

// The fonts that show what users type or download (names, categories, ports, file names,
// schedule lines, status lines, info.txt), and every face at the body size; the others draw
// only the program's own texts (digits, units, the clock, the VFO names, axis labels, hints)
// and keep to the program's characters.
constexpr FontKey kUserTextFonts[] = {
    {FontFace::Regular, 10}, {FontFace::Regular, 11},  {FontFace::Regular, 13},
    {FontFace::Bold, 11},    {FontFace::Bold, 13},     {FontFace::Italic, 13},
    {FontFace::Mono, 13},    {FontFace::MonoBold, 13},
};

// The program's own texts: Latin, Greek letters for units, dashes and quotes, the euro, a few
// letterlike symbols, arrows and operators, geometric shapes, check marks, U+FFFD.
constexpr ImWchar kProgramTextRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x0391, 0x03C9, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC,
    0x20AC, 0x2103, 0x2103, 0x2116, 0x2116, 0x2122, 0x2122, 0x2190, 0x2199, 0x21C4, 0x21C6,
    0x2212, 0x2212, 0x221A, 0x221A, 0x221E, 0x221E, 0x2248, 0x2248, 0x2260, 0x2260, 0x2264,
    0x2265, 0x25A0, 0x25FF, 0x2713, 0x2718, 0xFFFD, 0xFFFD, 0,
};

// What the user-text fonts hold, for what users type and download: Latin with its extensions,
// Greek, Cyrillic, Hebrew and Arabic (their letters in stored order, unshaped), punctuation,
// super- and subscripts, currency, letterlike symbols, number forms, arrows, operators,
// technical symbols, enclosed numbers, box drawing, blocks, geometric shapes, symbols, dingbats
// and U+FFFD. Each character comes from the font's face where it has one, else (Hebrew and
// Arabic) from the proportional face of its weight, else from the pictogram font; characters
// none has draw as the replacement mark.
constexpr ImWchar kUserTextRanges[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x0590, 0x05FF, 0x0600, 0x06FF, 0x1E00,
    0x1EFF, 0x1F00, 0x1FFF, 0x2000, 0x206F, 0x2070, 0x209F, 0x20A0, 0x20CF, 0x2100, 0x218F,
    0x2190, 0x21FF, 0x2200, 0x22FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x2500, 0x25FF, 0x2600,
    0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0xFFFD, 0xFFFD, 0,
};
// The scripts that the italic and monospace faces lack in part; the proportional face of the
// same weight has them.
constexpr ImWchar kBorrowedScriptRanges[] = {0x0590, 0x06FF, 0};
// The symbol blocks that the text faces carry only in part: the pictogram font fills them in
// for the user-text fonts.
constexpr char32_t kPictogramBlocks[][2] = {
    {0x2190, 0x21FF}, {0x2300, 0x23FF}, {0x2460, 0x24FF}, {0x25A0, 0x25FF},
    {0x2600, 0x26FF}, {0x2700, 0x27BF}, {0x2B00, 0x2BFF},
};
// The user-text fonts also carry the common pictograph blocks beyond U+FFFF (pictographs,
// emoticons, transport, the supplemental pictographs), so that a typed or downloaded 🚀 shows
// as itself wherever it is shown. Drawn from the one pictogram font, these glyphs are the same
// in every face of a size: the atlas holds them once per size.
constexpr char32_t kPictographBlocks[][2] = {
    {0x1F300, 0x1F5FF},
    {0x1F600, 0x1F64F},
    {0x1F680, 0x1F6FF},
    {0x1F900, 0x1F9FF},
};

// Symbola's pictograms at the text's pixel height come out smaller than its capitals: they
// are baked this much larger, on the same baseline.
constexpr float kPictogramScale = 1.25f;

constexpr char32_t kSupplementaryFirst = 0x1F000;
constexpr char32_t kSupplementaryLast = 0x1FFFF;

//-------------------------------------------------------------------------------------------
// [SECTION] Baking helpers: stand-ins, mapped font files, ranges
//-------------------------------------------------------------------------------------------

bool has_stand_in(char32_t c) {
    return c >= kSupplementaryFirst && c <= kSupplementaryLast;
}

bool is_zero_width(char32_t c) {
    return std::find(std::begin(kZeroWidth), std::end(kZeroWidth), c) != std::end(kZeroWidth);
}

// A font file mapped read-only: the baking reads the tables and the glyphs it needs, not the
// whole file (the pictogram font alone is 3 MB).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() { unmap(); }

    bool map(const std::string& path) {
        unmap();
        if (path.empty()) {
            return false;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_size > 0) {
            void* at = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                              MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED) {
                data_ = static_cast<unsigned char*>(at);
                size_ = static_cast<std::size_t>(info.st_size);
            }
        }
        ::close(fd);
        return data_ != nullptr;
    }
    bool empty() const { return data_ == nullptr; }
    // ImGui and stb_truetype take the bytes as non-const and only read them.
    unsigned char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void unmap() {
        if (data_ != nullptr) {
            ::munmap(data_, size_);
        }
        data_ = nullptr;
        size_ = 0;
    }
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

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

// A font that shows a pictogram drawn for another font of its size.
struct SharedGlyph {
    ImFont* font = nullptr;
    const ImFont* owner = nullptr;
    ImWchar code = 0;
};

} // namespace

//-------------------------------------------------------------------------------------------
// [SECTION] Font files and the code points of the program's texts
//-------------------------------------------------------------------------------------------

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

const std::vector<char32_t>& ui_code_points() {
    static const std::vector<char32_t> points = [] {
        std::vector<char32_t> out;
        for (std::string_view text : ui_texts()) {
            for (std::size_t i = 0; i < text.size();) {
                const Utf8Sequence sequence = decode_utf8_at(text, i);
                if (sequence.code_point >= 0x80) {
                    out.push_back(sequence.code_point);
                }
                i += sequence.length;
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return points;
}

//-------------------------------------------------------------------------------------------
// [SECTION] Baking the atlas
//-------------------------------------------------------------------------------------------

std::span<const FontKey> Fonts::baked() {
    return kBakedFonts;
}

std::span<const FontKey> Fonts::user_text() {
    return kUserTextFonts;
}

namespace {

using SourceFiles = std::array<MappedFile, Fonts::kFaceCount + 1>; // the faces, then pictograms

// Maps every font file; false when one is missing (each is named on stderr).
bool map_font_files(const FontFiles& files, SourceFiles& data) {
    const std::string* paths[Fonts::kFaceCount + 1] = {&files.regular,   &files.bold,
                                                       &files.italic,    &files.mono,
                                                       &files.mono_bold, &files.pictograms};
    bool complete = true;
    for (std::size_t f = 0; f < data.size(); ++f) {
        if (!data[f].map(*paths[f])) {
            std::fprintf(stderr, "Police introuvable : %s\n", paths[f]->c_str());
            complete = false;
        }
    }
    return complete;
}

void sort_unique(std::vector<char32_t>& points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

bool in_ranges(const ImWchar* ranges, char32_t c) {
    for (; ranges[0] != 0; ranges += 2) {
        if (c >= ranges[0] && c <= ranges[1]) {
            return true;
        }
    }
    return false;
}

// What each kind of font asks of the pictogram font and of its face. ImGui reads the ranges
// until the atlas is built.
struct BakeLists {
    std::vector<char32_t> supplementary;            // drawn by hand, every font
    std::vector<char32_t> pictograph_supplementary; // drawn by hand, the user-text fonts
    std::vector<ImWchar> pictogram_ranges;
    std::vector<ImWchar> user_pictogram_ranges;
    std::vector<ImWchar> user_text_ranges;
};

// The pictogram font supplies every listed character that a text face lacks; the ones beyond
// U+FFFF cannot be asked of ImGui's 16-bit ranges and are drawn by hand.
BakeLists bake_lists(const stbtt_fontinfo* symbols) {
    BakeLists lists;
    std::vector<char32_t> bmp_points;
    for (char32_t c : ui_code_points()) {
        if (is_zero_width(c)) {
            continue;
        }
        (has_stand_in(c) ? lists.supplementary : bmp_points).push_back(c);
    }
    std::vector<char32_t> user_bmp_points = bmp_points;
    for (const auto& block : kPictogramBlocks) {
        for (char32_t c = block[0]; c <= block[1]; ++c) {
            user_bmp_points.push_back(c);
        }
    }
    sort_unique(user_bmp_points);
    lists.pictograph_supplementary = lists.supplementary;
    for (const auto& block : kPictographBlocks) {
        for (char32_t c = block[0]; c <= block[1]; ++c) {
            if (symbols != nullptr && stbtt_FindGlyphIndex(symbols, static_cast<int>(c))) {
                lists.pictograph_supplementary.push_back(c);
            }
        }
    }
    sort_unique(lists.pictograph_supplementary);
    lists.pictogram_ranges = ranges_of(bmp_points);
    lists.user_pictogram_ranges = ranges_of(user_bmp_points);
    // The program's pictograms keep their look in every font: the text faces' own glyphs of
    // them are left out of the user-text ranges, so the pictogram font draws them as before.
    std::vector<char32_t> user_text_points;
    for (const ImWchar* r = kUserTextRanges; r[0] != 0; r += 2) {
        for (char32_t c = r[0]; c <= r[1]; ++c) {
            const bool program_pictogram =
                !in_ranges(kProgramTextRanges, c) &&
                std::binary_search(bmp_points.begin(), bmp_points.end(), c);
            if (!program_pictogram && !is_zero_width(c)) {
                user_text_points.push_back(c);
            }
        }
    }
    lists.user_text_ranges = ranges_of(user_text_points);
    return lists;
}

// Each font refers to its file's bytes: ImGui would copy the whole file for every font it does
// not own, so it is handed them as its own and told otherwise right after.
ImFont* add_font(ImFontAtlas& atlas, const MappedFile& data, float size, const ImFontConfig& cfg,
                 const ImWchar* ranges) {
    ImFontConfig own = cfg;
    own.FontDataOwnedByAtlas = true;
    ImFont* font =
        atlas.AddFontFromMemoryTTF(data.data(), static_cast<int>(data.size()), size, &own, ranges);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
}

// The pictograms beyond U+FFFF of each size, drawn once into the atlas: the first font of a
// size to ask for one gets its rectangle, the others of that size share its pixels.
class SupplementaryGlyphs {
public:
    explicit SupplementaryGlyphs(const stbtt_fontinfo& symbols) : symbols_(symbols) {}

    // Rectangles for the pictograms `points` of `font`, to be drawn once the atlas is packed.
    void ask(ImFontAtlas& atlas, ImFont* font, float size, const std::vector<char32_t>& points) {
        // Same scale as ImGui uses for the merged pictograms of that size.
        const float scale = stbtt_ScaleForPixelHeight(&symbols_, size * kPictogramScale);
        for (char32_t c : points) {
            const ImWchar code = glyph_code(c);
            const auto drawn = owners_.find({size, code});
            if (drawn != owners_.end()) {
                shared_.push_back(SharedGlyph{font, drawn->second, code});
                continue;
            }
            const int glyph = stbtt_FindGlyphIndex(&symbols_, static_cast<int>(c));
            if (glyph == 0) {
                continue;
            }
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            stbtt_GetGlyphBitmapBox(&symbols_, glyph, scale, scale, &x0, &y0, &x1, &y1);
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&symbols_, glyph, &advance, &bearing);
            if (x1 <= x0 || y1 <= y0) {
                continue;
            }
            // One texel more each way, left empty: ImGui packs these rectangles without the
            // padding of its own glyphs, and a glyph drawn half a pixel over (a bold label's
            // second pass) would sample its neighbour's pixels. y is relative to the baseline
            // here; moved under the line's top after Build.
            const int rect = atlas.AddCustomRectFontGlyph(
                font, code, x1 - x0 + 1, y1 - y0 + 1,
                std::floor(static_cast<float>(advance) * scale + 0.5f),
                ImVec2(static_cast<float>(x0), static_cast<float>(y0)));
            pending_.push_back(PendingGlyph{rect, glyph, scale});
            owners_.emplace(std::pair{size, code}, font);
        }
    }

    // Draws them into the built atlas's texture data, then gives the sharing fonts theirs.
    void draw(ImFontAtlas& atlas) const {
        unsigned char* alpha = nullptr;
        int tex_width = 0, tex_height = 0;
        atlas.GetTexDataAsAlpha8(&alpha, &tex_width, &tex_height);
        for (const PendingGlyph& p : pending_) {
            const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(p.rect);
            if (!r->IsPacked()) {
                continue;
            }
            stbtt_MakeGlyphBitmap(&symbols_, alpha + r->Y * tex_width + r->X, r->Width - 1,
                                  r->Height - 1, tex_width, p.scale, p.scale, p.glyph);
            // ImGui puts glyph tops relative to the line's top, the baseline sitting at Ascent;
            // the glyph itself leaves out the empty texels.
            ImFont* font = r->Font;
            auto* glyph = const_cast<ImFontGlyph*>(
                font->FindGlyphNoFallback(static_cast<ImWchar>(r->GlyphID)));
            if (glyph != nullptr) {
                const float baseline = std::round(font->Ascent);
                glyph->Y0 += baseline;
                glyph->Y1 += baseline - 1.0f;
                glyph->X1 -= 1.0f;
                glyph->U1 -= atlas.TexUvScale.x;
                glyph->V1 -= atlas.TexUvScale.y;
            }
        }
        for (const SharedGlyph& s : shared_) {
            const ImFontGlyph* g = s.owner->FindGlyphNoFallback(s.code);
            if (g == nullptr || g->Codepoint != s.code) {
                continue;
            }
            // The same pixels, on this font's baseline.
            const float shift = std::round(s.font->Ascent) - std::round(s.owner->Ascent);
            s.font->AddGlyph(nullptr, s.code, g->X0, g->Y0 + shift, g->X1, g->Y1 + shift, g->U0,
                             g->V0, g->U1, g->V1, g->AdvanceX);
        }
    }

private:
    const stbtt_fontinfo& symbols_;
    std::vector<PendingGlyph> pending_;
    std::map<std::pair<float, ImWchar>, ImFont*> owners_; // by size and code
    std::vector<SharedGlyph> shared_;
};

// Empties the zero-width glyphs and moves the replacement mark to its low stand-in, where it
// stays the fallback, so that the index ends at the font's highest ordinary character.
void finish_font(ImFont* font) {
    for (char32_t c : kZeroWidth) {
        auto* glyph = const_cast<ImFontGlyph*>(font->FindGlyphNoFallback(glyph_code(c)));
        if (glyph != nullptr) {
            glyph->Visible = 0;
            glyph->X0 = glyph->X1 = glyph->Y0 = glyph->Y1 = 0.0f;
            glyph->AdvanceX = 0.0f;
        }
    }
    const ImWchar replacement = glyph_code(0xFFFD);
    for (ImFontGlyph& glyph : font->Glyphs) {
        if (glyph.Codepoint == 0xFFFD) {
            glyph.Codepoint = replacement;
            font->FallbackChar = replacement;
        }
    }
    font->BuildLookupTable();
}

bool listed(std::span<const FontKey> keys, FontKey key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

} // namespace

bool Fonts::build(const FontFiles& files) {
    atlas_.Clear();
    fonts_.assign(std::size(kBakedFonts), nullptr);
    unbaked_.clear();
    // Heights need not be powers of two for GL 3; this keeps the shared texture smaller.
    atlas_.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;

    // The files' bytes, shared by every size of a face and let go once the atlas is built.
    SourceFiles file_data;
    const bool complete = map_font_files(files, file_data);
    const MappedFile& symbols = file_data[kFaceCount];

    const auto use_builtin = [this] {
        atlas_.Clear();
        ImFont* builtin = atlas_.AddFontDefault();
        std::fill(fonts_.begin(), fonts_.end(), builtin);
        atlas_.Build();
    };
    if (file_data[0].empty()) {
        use_builtin();
        return false;
    }

    stbtt_fontinfo symbol_info{};
    const bool have_symbols =
        !symbols.empty() && stbtt_InitFont(&symbol_info, symbols.data(),
                                           stbtt_GetFontOffsetForIndex(symbols.data(), 0));
    const BakeLists lists = bake_lists(have_symbols ? &symbol_info : nullptr);

    SupplementaryGlyphs supplementary(symbol_info);
    for (std::size_t i = 0; i < std::size(kBakedFonts); ++i) {
        const FontKey key = kBakedFonts[i];
        const bool user_text = listed(kUserTextFonts, key);
        const int f = static_cast<int>(key.face);
        const MappedFile& data = file_data[f].empty() ? file_data[0] : file_data[f];
        ImFontConfig cfg;
        // Horizontal oversampling would triple the texture; snapping keeps text crisp.
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        std::snprintf(cfg.Name, sizeof(cfg.Name), "face%d-%gpt", f, key.size);
        ImFont* font = add_font(atlas_, data, key.size, cfg,
                                user_text ? lists.user_text_ranges.data() : kProgramTextRanges);
        fonts_[i] = font;
        // Variation selectors and joiners: known glyphs, emptied after the build (no fallback
        // box), in the lookup table that the build makes anyway.
        for (char32_t c : kZeroWidth) {
            atlas_.AddCustomRectFontGlyph(font, glyph_code(c), 1, 1, 0.0f);
        }
        const bool bold = key.face == FontFace::Bold || key.face == FontFace::MonoBold;
        const MappedFile& lender = file_data[bold ? 1 : 0];
        if (user_text && &data != &lender && !lender.empty()) {
            ImFontConfig borrow = cfg;
            borrow.MergeMode = true;
            std::snprintf(borrow.Name, sizeof(borrow.Name), "scripts%d-%gpt", f, key.size);
            add_font(atlas_, lender, key.size, borrow, kBorrowedScriptRanges);
        }
        if (!have_symbols) {
            continue;
        }
        ImFontConfig merge = cfg;
        merge.MergeMode = true;
        std::snprintf(merge.Name, sizeof(merge.Name), "symbols-%gpt", key.size);
        const std::vector<ImWchar>& merged =
            user_text ? lists.user_pictogram_ranges : lists.pictogram_ranges;
        if (merged.size() > 1) {
            add_font(atlas_, symbols, key.size * kPictogramScale, merge, merged.data());
        }
        supplementary.ask(atlas_, font, key.size,
                          user_text ? lists.pictograph_supplementary : lists.supplementary);
    }

    if (!atlas_.Build()) {
        std::fprintf(stderr, "Échec de la construction de l'atlas des polices\n");
        use_builtin();
        return false;
    }
    if (have_symbols) {
        supplementary.draw(atlas_);
    }
    for (ImFont* font : fonts_) {
        finish_font(font);
    }
    // The glyphs are in the texture data now: the sources and the files' bytes can go.
    atlas_.ClearInputData();
    return complete;
}

//-------------------------------------------------------------------------------------------
// [SECTION] Looking fonts up
//-------------------------------------------------------------------------------------------

ImFont* Fonts::get(FontFace face, float size) const {
    int best = -1;
    for (std::size_t i = 0; i < std::size(kBakedFonts); ++i) {
        const FontKey& key = kBakedFonts[i];
        if (key.face != face) {
            continue;
        }
        // Ties go to the larger size: the later entry of a face wins with <=.
        if (best < 0 || std::fabs(key.size - size) <= std::fabs(kBakedFonts[best].size - size)) {
            best = static_cast<int>(i);
        }
    }
    if (best < 0) {
        return fonts_.empty() ? nullptr : fonts_.front();
    }
    if (kBakedFonts[best].size != size) {
        const FontKey asked{face, size};
        if (std::find(unbaked_.begin(), unbaked_.end(), asked) == unbaked_.end()) {
            unbaked_.push_back(asked);
        }
    }
    return fonts_[static_cast<std::size_t>(best)];
}

Fonts::Source Fonts::build_cached(const FontFiles& files, const std::filesystem::path& cache) {
    const std::uint64_t key = font_cache_key(files);
    unbaked_.clear();
    if (!cache.empty() && load_font_atlas(cache, key, std::size(kBakedFonts), atlas_, fonts_)) {
        return Source::Cache;
    }
    if (!build(files)) {
        return Source::BakedIncomplete;
    }
    if (!cache.empty()) {
        save_font_atlas(cache, key, atlas_, fonts_);
    }
    return Source::Baked;
}

Fonts& shared_fonts() {
    static Fonts* fonts = [] {
        // Never destroyed: ImGui contexts of a host that outlives main() may still point at it.
        auto* built = new Fonts();
        built->build_cached(FontFiles::system(), font_cache_file());
        return built;
    }();
    return *fonts;
}

} // namespace talvane::gui
