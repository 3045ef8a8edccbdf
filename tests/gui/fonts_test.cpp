#include "gui/platform/fonts.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "gui/platform/window_host.hpp"
#include "gui/view/station_frame.hpp"
#include "gui/x11_session.hpp"
#include "platform/text_utf8.hpp"
#include "station/app_fixture.hpp"

namespace talvane::gui {
namespace {

constexpr FontFace kFaces[] = {FontFace::Regular, FontFace::Bold, FontFace::Italic, FontFace::Mono,
                               FontFace::MonoBold};

bool is_zero_width(char32_t c) {
    return c == 0xFE0F || c == 0xFE0E || c == 0x200D;
}

// Fraction of the glyph's atlas cell that carries ink.
int inked_texels(ImFontAtlas* atlas, const ImFontGlyph& g) {
    unsigned char* alpha = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsAlpha8(&alpha, &w, &h);
    const auto texel = [](float uv, int size) {
        return static_cast<int>(uv * static_cast<float>(size) + 0.5f);
    };
    const int x0 = texel(g.U0, w), x1 = texel(g.U1, w);
    const int y0 = texel(g.V0, h), y1 = texel(g.V1, h);
    int inked = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            inked += alpha[y * w + x] > 64 ? 1 : 0;
        }
    }
    return inked;
}

// Resolves the escape after a backslash at `at` into `text`; answers where the literal goes on.
// Hexadecimal escapes are read as the sources write them: one byte each, two digits.
std::size_t unescape(std::string_view code, std::size_t at, std::string& text) {
    const auto digits = [&](std::size_t from, std::size_t most, int base) {
        std::size_t end = from;
        while (end < code.size() && end - from < most &&
               (base == 16 ? std::isxdigit(static_cast<unsigned char>(code[end])) != 0
                           : code[end] >= '0' && code[end] <= '7')) {
            ++end;
        }
        const auto value = std::stoul(std::string(code.substr(from, end - from)), nullptr, base);
        return std::pair{static_cast<char32_t>(value), end};
    };
    const char c = code[at];
    if (c == 'x') {
        const auto [value, end] = digits(at + 1, 2, 16);
        text += static_cast<char>(value);
        return end;
    }
    if (c == 'u' || c == 'U') {
        const auto [value, end] = digits(at + 1, c == 'u' ? 4 : 8, 16);
        append_utf8(text, value);
        return end;
    }
    if (c >= '0' && c <= '7') {
        const auto [value, end] = digits(at, 3, 8);
        text += static_cast<char>(value);
        return end;
    }
    // Any other escape stands for one ASCII character (\n, \", \\, …): its letter will do.
    text += c;
    return at + 1;
}

// The text of every string and character literal of a C++ source, escapes resolved, comments
// left out.
std::vector<std::string> literals_of(std::string_view code) {
    const auto is_word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    std::vector<std::string> literals;
    std::size_t i = 0;
    while (i < code.size()) {
        if (code.substr(i, 2) == "//") {
            i = std::min(code.find('\n', i), code.size());
            continue;
        }
        if (code.substr(i, 2) == "/*") {
            i = std::min(code.find("*/", i + 2), code.size() - 2) + 2;
            continue;
        }
        const char quote = code[i];
        if (quote != '"' && quote != '\'') {
            ++i;
            continue;
        }
        // The word right before the quote: a literal's prefix, or the digits of a number
        // before a digit separator.
        std::size_t word = i;
        while (word > 0 && is_word(code[word - 1])) {
            --word;
        }
        const std::string_view prefix = code.substr(word, i - word);
        if (quote == '\'' && !prefix.empty() && prefix != "u8" && prefix != "u" && prefix != "U" &&
            prefix != "L") {
            ++i;
            continue;
        }
        if (quote == '"' && !prefix.empty() && prefix.back() == 'R') {
            const std::size_t open = code.find('(', i);
            // )delimiter"
            std::string close(1, ')');
            close.append(code.substr(i + 1, open - i - 1)).push_back('"');
            const std::size_t end = code.find(close, open);
            literals.emplace_back(code.substr(open + 1, end - open - 1));
            i = end + close.size();
            continue;
        }
        std::string text;
        std::size_t k = i + 1;
        while (k < code.size() && code[k] != quote) {
            if (code[k] == '\\') {
                k = unescape(code, k + 1, text);
            } else {
                text += code[k++];
            }
        }
        literals.push_back(std::move(text));
        i = k + 1;
    }
    return literals;
}

// Every character beyond ASCII in the literals of the program's sources (src/), with the
// first file that has it.
std::map<char32_t, std::string> characters_of_the_sources(const std::filesystem::path& root) {
    std::map<char32_t, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "src")) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream code;
        code << in.rdbuf();
        for (const std::string& literal : literals_of(code.str())) {
            for (std::size_t i = 0; i < literal.size();) {
                const Utf8Sequence sequence = decode_utf8_at(literal, i);
                if (sequence.valid && sequence.code_point >= 0x80) {
                    found.emplace(sequence.code_point,
                                  std::filesystem::relative(entry.path(), root).string());
                }
                i += sequence.length;
            }
        }
    }
    return found;
}

TEST(Fonts, SourceLiteralsAreReadWithTheirEscapesAndWithoutComments) {
    const std::string code = "// « commentaire » é\n"
                             "const char* a = \"📂 Menu\"; /* ★ \"faux\" */\n"
                             "char32_t b = U'●'; int n = 1'000'000; char q = '\\'';\n"
                             "auto c = \"\\u2708\\uFE0F AVIATION \\xC3\\xA9 \\\"x\\\"\";\n"
                             "auto d = R\"x(brut \"é\" )x\"; auto e = u8\"ç\";\n";
    const std::vector<std::string> expected{
        "📂 Menu", "●", "'", "✈️ AVIATION é \"x\"", "brut \"é\" ", "ç",
    };
    EXPECT_EQ(literals_of(code), expected);
}

// Every character the program draws is written in a literal of its sources: each one has a
// glyph of its own in every baked font (U+FFFD, ImGui's fallback, included).
TEST(Fonts, EveryCharacterOfTheSourcesLiteralsHasAGlyphInEveryBakedFont) {
    const char* root = std::getenv("TALVANE_SOURCE_DIR");
    if (root == nullptr || *root == '\0') {
        GTEST_SKIP() << "TALVANE_SOURCE_DIR unset";
    }
    const std::map<char32_t, std::string> characters = characters_of_the_sources(root);
    // The scan reads what it should: the program's listed texts are literals too.
    for (char32_t c : ui_code_points()) {
        EXPECT_TRUE(characters.contains(c)) << "U+" << std::hex << static_cast<unsigned>(c);
    }
    std::printf("%zu characters beyond ASCII in the sources' literals\n", characters.size());
    Fonts& fonts = shared_fonts();
    for (const FontKey& key : Fonts::baked()) {
        const ImFont* font = fonts.get(key.face, key.size);
        ASSERT_NE(font, nullptr);
        for (const auto& [c, file] : characters) {
            const ImWchar code = glyph_code(c);
            const ImFontGlyph* g = font->FindGlyphNoFallback(code);
            EXPECT_TRUE(g != nullptr && g->Codepoint == code)
                << "U+" << std::hex << static_cast<unsigned>(c) << " of " << file << " in face "
                << std::dec << static_cast<int>(key.face) << " at " << key.size;
            if (g != nullptr && !is_zero_width(c) && c != 0xA0) {
                EXPECT_TRUE(g->Visible)
                    << "U+" << std::hex << static_cast<unsigned>(c) << " of " << file;
            }
        }
    }
}

// The texts whose characters the atlas was first made to hold: every one of their characters
// stays baked in every font, now that the texts are read from where they live.
TEST(Fonts, TheCharactersOfTheFirstListedTextsStayBakedInEveryFont) {
    constexpr std::string_view kFirstListedTexts[] = {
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
    const std::vector<char32_t>& listed = ui_code_points();
    Fonts& fonts = shared_fonts();
    for (std::string_view text : kFirstListedTexts) {
        for (std::size_t i = 0; i < text.size();) {
            const Utf8Sequence sequence = decode_utf8_at(text, i);
            i += sequence.length;
            const char32_t c = sequence.code_point;
            if (c < 0x80) {
                continue;
            }
            // Beyond U+FFFF only the listed characters are drawn into the atlas.
            if (c > 0xFFFF) {
                EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), c))
                    << text << " U+" << std::hex << static_cast<unsigned>(c);
            }
            const ImWchar code = glyph_code(c);
            for (const FontKey& key : Fonts::baked()) {
                const ImFontGlyph* g = fonts.get(key.face, key.size)->FindGlyphNoFallback(code);
                EXPECT_TRUE(g != nullptr && g->Codepoint == code)
                    << text << " U+" << std::hex << static_cast<unsigned>(c) << " in face "
                    << std::dec << static_cast<int>(key.face) << " at " << key.size;
            }
        }
    }
}

TEST(Fonts, ListedCodePointsAreSortedDistinctAndBeyondAscii) {
    const auto& points = ui_code_points();
    ASSERT_TRUE(std::is_sorted(points.begin(), points.end()));
    EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
    EXPECT_TRUE(std::none_of(points.begin(), points.end(), [](char32_t c) { return c < 0x80; }));
}

TEST(Fonts, EveryListedCodePointHasAGlyphInEveryBakedFont) {
    Fonts& fonts = shared_fonts();
    for (const FontKey& key : Fonts::baked()) {
        const FontFace face = key.face;
        const float size = key.size;
        {
            const ImFont* font = fonts.get(face, size);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(font->FontSize, size);
            for (char32_t c : ui_code_points()) {
                const ImWchar code = glyph_code(c);
                const ImFontGlyph* g = font->FindGlyphNoFallback(code);
                ASSERT_NE(g, nullptr) << "face " << static_cast<int>(face) << " size " << size
                                      << " U+" << std::hex << static_cast<unsigned>(c);
                EXPECT_NE(g, font->FallbackGlyph);
                EXPECT_EQ(g->Codepoint, code);
                if (is_zero_width(c)) {
                    EXPECT_FALSE(g->Visible);
                    EXPECT_EQ(g->AdvanceX, 0.0f);
                } else if (c != 0xA0) {
                    EXPECT_TRUE(g->Visible) << std::hex << static_cast<unsigned>(c);
                    EXPECT_GT(g->AdvanceX, 0.0f);
                }
            }
        }
    }
}

TEST(Fonts, PictogramsBeyondTheBmpAreDrawnInkedAndSitOnTheLine) {
    Fonts& fonts = shared_fonts();
    ImFontAtlas* atlas = fonts.atlas();
    int checked = 0;
    for (const FontKey& key : Fonts::baked()) {
        {
            const ImFont* font = fonts.get(key.face, key.size);
            for (char32_t c : ui_code_points()) {
                if (c < 0x10000) {
                    continue;
                }
                const ImFontGlyph* g = font->FindGlyphNoFallback(glyph_code(c));
                ASSERT_NE(g, nullptr);
                EXPECT_GT(inked_texels(atlas, *g), 0) << std::hex << static_cast<unsigned>(c);
                // Within the line box give or take the pictogram font's taller design.
                EXPECT_GT(g->Y1, 0.0f);
                EXPECT_LT(g->Y0, font->FontSize);
                EXPECT_GT(g->Y1, g->Y0);
                EXPECT_LE(g->Y1, font->FontSize * 1.4f);
                EXPECT_GE(g->Y0, -font->FontSize * 0.4f);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20 * 6);
}

TEST(Fonts, ConvertedTextsDecodeOnlyToBakedGlyphs) {
    const ImFont* font = shared_fonts().get(FontFace::Bold, 16);
    for (std::string_view text : ui_texts()) {
        const std::string converted = imgui_text(text);
        const char* s = converted.c_str();
        const char* end = s + converted.size();
        while (s < end) {
            unsigned int c = 0;
            s += ImTextCharFromUtf8(&c, s, end);
            ASSERT_NE(c, 0xFFFDu) << text;
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << text << " U+" << std::hex << c;
        }
    }
}

TEST(Fonts, TextConversionRoundTripsAndLeavesOrdinaryTextAlone) {
    EXPECT_EQ(imgui_text("Réglages Cascade & Couleurs"), "Réglages Cascade & Couleurs");
    EXPECT_EQ(imgui_text(""), "");
    // The program's pictograms, the replacement mark and the variation selectors stand in
    // the C1 controls; other pictographs in the Private Use Area.
    const std::string menu = imgui_text("📂 Menu Principal");
    ASSERT_EQ(menu.size(), std::string_view(" Menu Principal").size() + 2);
    EXPECT_EQ(menu.substr(2), " Menu Principal");
    EXPECT_EQ(native_text(menu), "📂 Menu Principal");
    for (char32_t c : {U'📂', U'🔴', U'\uFFFD', U'\uFE0F', U'\uFE0E'}) {
        EXPECT_GE(glyph_code(c), 0x80) << std::hex << static_cast<unsigned>(c);
        EXPECT_LE(glyph_code(c), 0x9F) << std::hex << static_cast<unsigned>(c);
        EXPECT_NE(glyph_code(c), 0x85) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_NE(glyph_code(U'📂'), glyph_code(U'🔴'));
    EXPECT_EQ(glyph_code(U'🚀'), 0xE680);
    const std::string warning = imgui_text("⚠️ É \uFFFD 🚀");
    EXPECT_EQ(warning, imgui_text(warning));
    EXPECT_EQ(native_text(warning), "⚠️ É \uFFFD 🚀");
    EXPECT_EQ(glyph_code(U'é'), 0xE9);
    // Malformed input is carried through rather than lost.
    const std::string broken = "a\xF0\x9F"
                               "b";
    EXPECT_EQ(imgui_text(broken), broken);
}

TEST(Fonts, GetPicksTheNearestBakedSize) {
    Fonts fonts;
    ASSERT_TRUE(fonts.build());
    EXPECT_EQ(fonts.get(FontFace::Regular, 13)->FontSize, 13.0f);
    EXPECT_EQ(fonts.get(FontFace::Regular)->FontSize, kBodyFontSize);
    EXPECT_EQ(fonts.get(FontFace::Bold, 36)->FontSize, 36.0f);
    EXPECT_TRUE(fonts.unbaked_requests().empty());
    // Another size takes the face's nearest baked one: Mono has 9, 10 and 13.
    EXPECT_EQ(fonts.get(FontFace::Mono, 12.4f)->FontSize, 13.0f);
    EXPECT_EQ(fonts.get(FontFace::Mono, 10.4f)->FontSize, 10.0f);
    EXPECT_EQ(fonts.get(FontFace::Mono, 11.5f)->FontSize, 13.0f); // halfway: the larger
    EXPECT_EQ(fonts.get(FontFace::Bold, 14.0f)->FontSize, 13.0f);
    EXPECT_EQ(fonts.get(FontFace::Italic, 100.0f)->FontSize, 13.0f);
    EXPECT_EQ(fonts.get(FontFace::Italic, 1.0f)->FontSize, 10.0f);
    EXPECT_EQ(fonts.get(FontFace::Mono, 12.4f)->FontSize, 13.0f); // asked twice, noted once
    const std::vector<FontKey> unbaked{{FontFace::Mono, 12.4f},    {FontFace::Mono, 10.4f},
                                       {FontFace::Mono, 11.5f},    {FontFace::Bold, 14.0f},
                                       {FontFace::Italic, 100.0f}, {FontFace::Italic, 1.0f}};
    EXPECT_EQ(fonts.unbaked_requests(), unbaked);
    // Faces are distinct fonts of the same size.
    EXPECT_NE(fonts.get(FontFace::Regular, 13), fonts.get(FontFace::Bold, 13));
    EXPECT_NE(fonts.get(FontFace::Mono, 13), fonts.get(FontFace::MonoBold, 13));
    EXPECT_NE(fonts.get(FontFace::Regular, 13), fonts.get(FontFace::Regular, 22));
    // Monospace is monospace, proportional is not.
    const ImFont* mono = fonts.get(FontFace::Mono, 13);
    EXPECT_EQ(mono->FindGlyph('i')->AdvanceX, mono->FindGlyph('W')->AdvanceX);
    const ImFont* regular = fonts.get(FontFace::Regular, 13);
    EXPECT_LT(regular->FindGlyph('i')->AdvanceX, regular->FindGlyph('W')->AdvanceX);
}

// What users write in info.txt: pictograms of the common blocks, Cyrillic, box drawing.
TEST(Fonts, TheWikiFontDrawsTheCommonPictogramsAndTextBlocks) {
    Fonts& fonts = shared_fonts();
    const ImFont* wiki = fonts.get(kWikiFont.face, kWikiFont.size);
    for (char32_t c : {U'📡', U'🙂', U'🚀', U'🥇', U'☀', U'⚡', U'✅', U'Ж', U'┼', U'€'}) {
        const ImFontGlyph* g = wiki->FindGlyphNoFallback(glyph_code(c));
        ASSERT_NE(g, nullptr) << std::hex << static_cast<unsigned>(c);
        EXPECT_TRUE(g->Visible) << std::hex << static_cast<unsigned>(c);
        EXPECT_GT(inked_texels(fonts.atlas(), *g), 0) << std::hex << static_cast<unsigned>(c);
    }
    // The fonts of the program's own texts keep to its own pictograms.
    const ImFont* digits = fonts.get(FontFace::Bold, 36);
    EXPECT_EQ(digits->FindGlyphNoFallback(glyph_code(U'📡')), nullptr);
    EXPECT_NE(digits->FindGlyphNoFallback(glyph_code(U'📂')), nullptr);
}

// The glyphs ImGui finds for a text as it reaches ImGui, the fallback counted as none.
std::vector<const ImFontGlyph*> drawn_glyphs(const ImFont* font, std::string_view text) {
    const std::string converted = imgui_text(text);
    std::vector<const ImFontGlyph*> glyphs;
    const char* s = converted.c_str();
    const char* end = s + converted.size();
    while (s < end) {
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(c));
        glyphs.push_back(g == font->FallbackGlyph ? nullptr : g);
    }
    return glyphs;
}

TEST(Fonts, TheReplacementMarkTypedPictographsAndCyrillicDrawWithTheirOwnGlyphs) {
    Fonts& fonts = shared_fonts();
    const auto inked = [&](const ImFontGlyph* g) {
        return g != nullptr && g->Visible && inked_texels(fonts.atlas(), *g) > 0;
    };
    for (const FontKey& key : Fonts::baked()) {
        const ImFont* font = fonts.get(key.face, key.size);
        const std::string name = std::to_string(static_cast<int>(key.face)) + "/" +
                                 std::to_string(static_cast<int>(key.size));
        // The replacement mark is the fallback, whether a text holds it or ImGui makes it of
        // broken bytes, and the index stops short of the top of the BMP.
        const ImFontGlyph* mark = font->FindGlyphNoFallback(glyph_code(0xFFFD));
        EXPECT_TRUE(inked(mark)) << name;
        EXPECT_EQ(font->FallbackGlyph, mark) << name;
        EXPECT_EQ(font->FindGlyph(0xFFFD), mark) << name;
        EXPECT_GT(font->FallbackAdvanceX, 0.0f) << name;
        const bool pictographs = std::find(Fonts::user_text().begin(), Fonts::user_text().end(),
                                           key) != Fonts::user_text().end();
        if (!pictographs) {
            EXPECT_LE(font->IndexLookup.Size, 0x2C00) << name;
        }
        // A selector after a pictogram adds nothing.
        const std::vector<const ImFontGlyph*> warning = drawn_glyphs(font, "⚠️");
        ASSERT_EQ(warning.size(), 2u) << name;
        EXPECT_TRUE(inked(warning[0])) << name;
        ASSERT_NE(warning[1], nullptr) << name;
        EXPECT_EQ(warning[1]->AdvanceX, 0.0f) << name;
        EXPECT_TRUE(inked(drawn_glyphs(font, "📂")[0])) << name;
    }
    // What users type: Cyrillic and Greek in every face at the body size, a typed pictograph
    // in the fonts of the fields.
    for (FontFace face : kFaces) {
        const ImFont* font = fonts.get(face, kBodyFontSize);
        for (const ImFontGlyph* g : drawn_glyphs(font, "МоскваΩλ")) {
            EXPECT_TRUE(inked(g)) << static_cast<int>(face);
        }
    }
    for (const FontKey& key : {kWikiFont, FontKey{FontFace::Regular, kBodyFontSize},
                               FontKey{FontFace::Bold, kBodyFontSize}}) {
        EXPECT_TRUE(inked(drawn_glyphs(fonts.get(key.face, key.size), "🚀")[0]))
            << static_cast<int>(key.face);
    }
}

// Names as users type them and schedules as they are downloaded, in every font that shows
// them: letters of other scripts (in stored order, unshaped) and pictographs draw as
// themselves, each glyph inked and on the line.
TEST(Fonts, EveryUserTextFontDrawsHebrewArabicAndPictographs) {
    Fonts& fonts = shared_fonts();
    ASSERT_FALSE(Fonts::user_text().empty());
    for (const FontKey& key : Fonts::user_text()) {
        const ImFont* font = fonts.get(key.face, key.size);
        ASSERT_EQ(font->FontSize, key.size);
        for (std::string_view text : {"שלום", "مرحبا", "🚀", "Москва🚀QSL", "📻🛰🥇"}) {
            for (const ImFontGlyph* g : drawn_glyphs(font, text)) {
                EXPECT_TRUE(g != nullptr && g->Visible && inked_texels(fonts.atlas(), *g) > 0)
                    << text << " in face " << static_cast<int>(key.face) << " at " << key.size;
                if (g != nullptr) {
                    EXPECT_GT(g->AdvanceX, 0.0f) << text;
                    EXPECT_GT(g->Y1, 0.0f) << text;
                    EXPECT_LE(g->Y1, font->FontSize * 1.4f) << text;
                }
            }
        }
    }
    // The fonts of a size draw a pictograph with the same pixels, each on its own line.
    const ImFont* regular = fonts.get(FontFace::Regular, 13);
    const ImFont* mono = fonts.get(FontFace::Mono, 13);
    const ImFontGlyph* a = regular->FindGlyphNoFallback(glyph_code(U'🚀'));
    const ImFontGlyph* b = mono->FindGlyphNoFallback(glyph_code(U'🚀'));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(a->U0, b->U0);
    EXPECT_EQ(a->V0, b->V0);
    EXPECT_EQ(a->Y1 - a->Y0, b->Y1 - b->Y0);
    EXPECT_EQ(a->Y0 - std::round(regular->Ascent), b->Y0 - std::round(mono->Ascent));
}

TEST(Fonts, AtlasStaysAReasonableSize) {
    ImFontAtlas* atlas = shared_fonts().atlas();
    ASSERT_TRUE(atlas->IsBuilt());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_LE(w, 4096);
    EXPECT_LE(static_cast<long>(w) * h, 2048L * 2048L);
    EXPECT_EQ(atlas->Fonts.Size, static_cast<int>(Fonts::baked().size()));
    // The font files' bytes and the sources went once the glyphs were in the texture.
    EXPECT_TRUE(atlas->ConfigData.empty());
}

// Every window, in every theme, connected and with the beacon running, draws only with fonts
// that are baked: any other size would show at the nearest baked one.
TEST(Fonts, EveryWindowDrawsWithBakedFontsOnly) {
    if (!test::has_x_display()) {
        GTEST_SKIP() << "no X display";
    }
    test::PrivateDisplay own_display;
    auto host = WindowHost::create({"Talvane polices", {0, 0}, {900, 45}});
    ASSERT_TRUE(host.ok()) << host.error();
    test::AppFixture fixture;
    StationApp app = fixture.build();
    test::TestLink link = test::TestLink::attach(app, true);
    app.windows.show_vfo_window = app.windows.show_mid_window = app.windows.show_right_window =
        true;
    app.scope.scope_show_window = app.keyer.window_open = app.windows.show_clock_window = true;
    app.windows.show_menu_window = app.windows.show_mem_window = app.windows.show_config_window =
        true;
    app.windows.show_wiki_window = app.windows.show_csv_window = app.windows.show_gains_window =
        true;
    app.scope.scope_enabled = true;
    push_scope_line(app.scope, std::vector<std::uint8_t>(475, 90));
    for (Theme theme : {Theme::Dark, Theme::MediumDark, Theme::Colorful, Theme::Light}) {
        app.selected_theme = theme;
        app.keyer.running = theme == Theme::Colorful || theme == Theme::Light;
        for (int frame = 0; frame < 3; ++frame) {
            fixture.clock.advance(std::chrono::milliseconds(400));
            host.value()->begin_frame();
            update_frame(app, *host.value());
            host.value()->end_frame();
            link.drain();
        }
    }
    std::string unbaked;
    for (const FontKey& key : shared_fonts().unbaked_requests()) {
        unbaked += " face " + std::to_string(static_cast<int>(key.face)) + " at " +
                   std::to_string(key.size);
    }
    EXPECT_TRUE(unbaked.empty()) << unbaked;
}

TEST(Fonts, MissingFilesFallBackWithoutCrashing) {
    const std::string nowhere = "/nonexistent/font.ttf";
    FontFiles files = FontFiles::system();
    files.bold = nowhere;
    files.pictograms = nowhere;
    Fonts partial;
    EXPECT_FALSE(partial.build(files));
    ASSERT_TRUE(partial.atlas()->IsBuilt());
    // The missing bold face is the regular face's glyphs; pictograms are absent, not boxes.
    const ImFont* bold = partial.get(FontFace::Bold, 13);
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(bold->FindGlyphNoFallback(U'é'), nullptr);
    EXPECT_EQ(bold->FindGlyphNoFallback(glyph_code(U'📂')), nullptr);
    EXPECT_FALSE(bold->FindGlyphNoFallback(glyph_code(0xFE0F))->Visible);

    files = FontFiles::system();
    files.regular = nowhere;
    Fonts builtin;
    EXPECT_FALSE(builtin.build(files));
    ASSERT_TRUE(builtin.atlas()->IsBuilt());
    for (FontFace face : kFaces) {
        ImFont* f = builtin.get(face, 22);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->FindGlyph('A'), nullptr);
    }

    Fonts complete;
    EXPECT_TRUE(complete.build());
}

} // namespace
} // namespace talvane::gui
