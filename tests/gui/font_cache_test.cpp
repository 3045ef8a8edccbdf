// The font atlas kept between starts: read back, it is the atlas the bake made (texture, glyphs,
// lookups, the layout of text); a file that is damaged, of other fonts or of another layout is
// baked over and written anew; a place that cannot be written leaves the bake as it is.

#include "gui/platform/font_cache.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include "gui/platform/fonts.hpp"
#include "support/child_process.hpp"
#include "support/temp_dir.hpp"

namespace talvane::gui {
namespace {

namespace fs = std::filesystem;

// The glyphs of every font, their lookups and the texture, side by side.
void expect_same_atlas(Fonts& a, Fonts& b) {
    ImFontAtlas& x = *a.atlas();
    ImFontAtlas& y = *b.atlas();
    ASSERT_EQ(x.Fonts.Size, y.Fonts.Size);
    ASSERT_EQ(x.TexWidth, y.TexWidth);
    ASSERT_EQ(x.TexHeight, y.TexHeight);
    ASSERT_NE(x.TexPixelsAlpha8, nullptr);
    ASSERT_NE(y.TexPixelsAlpha8, nullptr);
    EXPECT_EQ(std::memcmp(x.TexPixelsAlpha8, y.TexPixelsAlpha8,
                          static_cast<std::size_t>(x.TexWidth) * x.TexHeight),
              0);
    EXPECT_EQ(x.TexUvWhitePixel.x, y.TexUvWhitePixel.x);
    EXPECT_EQ(x.TexUvWhitePixel.y, y.TexUvWhitePixel.y);
    EXPECT_EQ(std::memcmp(x.TexUvLines, y.TexUvLines, sizeof x.TexUvLines), 0);
    for (int f = 0; f < x.Fonts.Size; ++f) {
        const ImFont& p = *x.Fonts[f];
        const ImFont& q = *y.Fonts[f];
        ASSERT_EQ(p.Glyphs.Size, q.Glyphs.Size) << f;
        EXPECT_EQ(std::memcmp(p.Glyphs.Data, q.Glyphs.Data,
                              static_cast<std::size_t>(p.Glyphs.size_in_bytes())),
                  0)
            << f;
        ASSERT_EQ(p.IndexLookup.Size, q.IndexLookup.Size) << f;
        EXPECT_EQ(std::memcmp(p.IndexLookup.Data, q.IndexLookup.Data,
                              static_cast<std::size_t>(p.IndexLookup.size_in_bytes())),
                  0)
            << f;
        EXPECT_EQ(std::memcmp(p.IndexAdvanceX.Data, q.IndexAdvanceX.Data,
                              static_cast<std::size_t>(p.IndexAdvanceX.size_in_bytes())),
                  0)
            << f;
        EXPECT_EQ(p.FallbackChar, q.FallbackChar) << f;
        EXPECT_EQ(p.FallbackAdvanceX, q.FallbackAdvanceX) << f;
        EXPECT_EQ(p.FontSize, q.FontSize) << f;
        EXPECT_EQ(p.Ascent, q.Ascent) << f;
        ASSERT_NE(q.FallbackGlyph, nullptr) << f;
        EXPECT_EQ(q.FallbackGlyph->Codepoint, p.FallbackGlyph->Codepoint) << f;
    }
    for (const FontKey key : Fonts::baked()) {
        const ImFont* p = a.get(key.face, key.size);
        const ImFont* q = b.get(key.face, key.size);
        EXPECT_EQ(x.Fonts.index_from_ptr(std::find(x.Fonts.begin(), x.Fonts.end(), p)),
                  y.Fonts.index_from_ptr(std::find(y.Fonts.begin(), y.Fonts.end(), q)));
        // The same text lays out the same.
        const char* text = "Réception 14.074 MHz — Ωμέγα Привет ✓ ▼ \xEF\xBF\xBD";
        const ImVec2 pa = p->CalcTextSizeA(key.size, 1e9f, 0.0f, text);
        const ImVec2 qa = q->CalcTextSizeA(key.size, 1e9f, 0.0f, text);
        EXPECT_EQ(pa.x, qa.x);
        EXPECT_EQ(pa.y, qa.y);
    }
}

class FontCacheTest : public ::testing::Test {
protected:
    void SetUp() override { file_ = work_.path() / "cache" / "font-atlas.bin"; }

    test::TempWorkDir work_;
    fs::path file_;
};

TEST_F(FontCacheTest, AnAtlasReadBackIsTheAtlasTheBakeMade) {
    Fonts baked;
    ASSERT_EQ(baked.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    ASSERT_TRUE(fs::is_regular_file(file_));
    Fonts read;
    ASSERT_EQ(read.build_cached(FontFiles::system(), file_), Fonts::Source::Cache);
    expect_same_atlas(baked, read);
    // The folder is the user's own.
    EXPECT_EQ(fs::status(file_.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

struct Damage {
    const char* name;
    void (*apply)(const fs::path& file);
};

void truncate_to(const fs::path& file, std::uintmax_t size) {
    fs::resize_file(file, size);
}

void flip_byte_at(const fs::path& file, std::uintmax_t at) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(at));
    char c = 0;
    f.read(&c, 1);
    c = static_cast<char>(c ^ 0x5A);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(&c, 1);
}

const Damage kDamages[] = {
    {"empty", [](const fs::path& f) { truncate_to(f, 0); }},
    {"header_only", [](const fs::path& f) { truncate_to(f, 20); }},
    {"cut_in_the_glyphs", [](const fs::path& f) { truncate_to(f, 100000); }},
    {"cut_before_the_digest", [](const fs::path& f) { truncate_to(f, fs::file_size(f) - 4); }},
    {"byte_changed_in_the_texture",
     [](const fs::path& f) { flip_byte_at(f, fs::file_size(f) - 100000); }},
    {"byte_changed_in_the_key", [](const fs::path& f) { flip_byte_at(f, 21); }},
    {"another_layout", [](const fs::path& f) { flip_byte_at(f, 16); }},
    {"longer",
     [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "more"; }},
    {"a_folder",
     [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
     }},
};

class DamagedFontCache : public FontCacheTest, public ::testing::WithParamInterface<Damage> {};

// Whatever became of the file, it is not taken: the atlas is baked (and, where the place can
// be written, written anew and read back at the next start).
TEST_P(DamagedFontCache, IsBakedOverAndWrittenAnew) {
    {
        Fonts first;
        ASSERT_EQ(first.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    }
    GetParam().apply(file_);
    Fonts baked;
    ASSERT_EQ(baked.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    ASSERT_NE(baked.atlas()->TexPixelsAlpha8, nullptr);
    EXPECT_GT(baked.atlas()->Fonts.Size, 1);
    if (fs::is_directory(file_)) {
        return; // nothing may be written over a folder
    }
    Fonts read;
    ASSERT_EQ(read.build_cached(FontFiles::system(), file_), Fonts::Source::Cache);
    expect_same_atlas(baked, read);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFontCache, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& p) {
                             return std::string(p.param.name);
                         });

struct Nonsense {
    const char* name;
    void (*apply)(ImFontAtlas& atlas);
};

const Nonsense kNonsense[] = {
    // A code point far beyond 16 bits would have the lookup table take gigabytes.
    {"code_point_beyond_the_index",
     [](ImFontAtlas& a) { a.Fonts[0]->Glyphs[5].Codepoint = (1u << 30) - 1; }},
    {"texture_coordinate_outside", [](ImFontAtlas& a) { a.Fonts[1]->Glyphs[3].U1 = 7.0f; }},
    {"advance_not_a_number", [](ImFontAtlas& a) { a.Fonts[2]->Glyphs[0].AdvanceX = NAN; }},
    {"white_texel_outside", [](ImFontAtlas& a) { a.TexUvWhitePixel = ImVec2(-1.0f, 0.5f); }},
    {"font_size_infinite", [](ImFontAtlas& a) { a.Fonts[0]->FontSize = INFINITY; }},
    {"font_size_zero", [](ImFontAtlas& a) { a.Fonts[0]->FontSize = 0.0f; }},
    {"font_size_negative", [](ImFontAtlas& a) { a.Fonts[3]->FontSize = -50.0f; }},
    {"font_size_beyond_any_bake", [](ImFontAtlas& a) { a.Fonts[1]->FontSize = 3e38f; }},
    {"ascent_beyond_the_size", [](ImFontAtlas& a) { a.Fonts[2]->Ascent = 1e30f; }},
    {"advance_beyond_the_size", [](ImFontAtlas& a) { a.Fonts[2]->Glyphs[7].AdvanceX = 1e30f; }},
    {"advance_negative", [](ImFontAtlas& a) { a.Fonts[2]->Glyphs[7].AdvanceX = -1e30f; }},
    {"corner_beyond_the_size", [](ImFontAtlas& a) { a.Fonts[4]->Glyphs[2].Y1 = -1e30f; }},
    // ImGui keeps glyph indices in 16 bits and aborts on a font of 65,535 glyphs.
    {"a_font_of_65535_glyphs",
     [](ImFontAtlas& a) {
         const ImFontGlyph sound_glyph = a.Fonts[0]->Glyphs[0]; // not a reference: resize moves it
         a.Fonts[0]->Glyphs.resize(0xFFFF, sound_glyph);
     }},
};

class NonsenseFontCache : public FontCacheTest, public ::testing::WithParamInterface<Nonsense> {};

// A file that reads back whole (its digest right) but holds values no bake makes is refused
// all the same, before anything is sized from it.
TEST_P(NonsenseFontCache, IsRefused) {
    Fonts fonts;
    ASSERT_EQ(fonts.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    const std::uint64_t key = font_cache_key(FontFiles::system());
    std::vector<ImFont*> entries;
    for (const FontKey k : Fonts::baked()) {
        entries.push_back(fonts.get(k.face, k.size));
    }
    GetParam().apply(*fonts.atlas());
    ASSERT_TRUE(save_font_atlas(file_, key, *fonts.atlas(), entries));
    ImFontAtlas atlas;
    std::vector<ImFont*> read;
    EXPECT_FALSE(load_font_atlas(file_, key, entries.size(), atlas, read));
    EXPECT_EQ(atlas.Fonts.Size, 0);
    EXPECT_TRUE(read.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NonsenseFontCache, ::testing::ValuesIn(kNonsense),
                         [](const ::testing::TestParamInfo<Nonsense>& p) {
                             return std::string(p.param.name);
                         });

// The entries of another table of faces and sizes (another count) are not taken.
TEST_F(FontCacheTest, AnotherTableOfFontsIsNotTaken) {
    Fonts fonts;
    ASSERT_EQ(fonts.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    ImFontAtlas atlas;
    std::vector<ImFont*> read;
    const std::uint64_t key = font_cache_key(FontFiles::system());
    EXPECT_TRUE(load_font_atlas(file_, key, Fonts::baked().size(), atlas, read));
    EXPECT_EQ(read.size(), Fonts::baked().size());
    EXPECT_FALSE(load_font_atlas(file_, key, Fonts::baked().size() + 1, atlas, read));
    EXPECT_FALSE(load_font_atlas(file_, key + 1, Fonts::baked().size(), atlas, read));
}

// An atlas of other font files is not taken: a font file that changed (a package update)
// brings a bake.
TEST_F(FontCacheTest, AFontFileThatChangedBringsABake) {
    FontFiles files = FontFiles::system();
    const fs::path copy = work_.path() / "regular.ttf";
    fs::copy_file(files.regular, copy);
    files.regular = copy.string();
    {
        Fonts first;
        ASSERT_EQ(first.build_cached(files, file_), Fonts::Source::Baked);
    }
    fs::last_write_time(copy, fs::last_write_time(copy) + std::chrono::seconds(5));
    Fonts after;
    EXPECT_EQ(after.build_cached(files, file_), Fonts::Source::Baked);
    Fonts again;
    EXPECT_EQ(again.build_cached(files, file_), Fonts::Source::Cache);
}

// A place that cannot be written (a file where its folder should be) keeps the bake.
TEST_F(FontCacheTest, APlaceThatCannotBeWrittenKeepsTheBake) {
    test::write_file(work_.path() / "cache", "not a folder");
    Fonts fonts;
    EXPECT_EQ(fonts.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    EXPECT_NE(fonts.atlas()->TexPixelsAlpha8, nullptr);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(fonts.build_cached(FontFiles::system(), fs::path()), Fonts::Source::Baked);
}

// An incomplete bake (a font file missing) is not kept.
TEST_F(FontCacheTest, AnIncompleteBakeIsNotKept) {
    FontFiles files = FontFiles::system();
    files.italic = (work_.path() / "missing.ttf").string();
    Fonts fonts;
    EXPECT_EQ(fonts.build_cached(files, file_), Fonts::Source::BakedIncomplete);
    EXPECT_FALSE(fs::exists(file_));
}

// --- a cache folder that is not the user's own ----------------------------------------------

struct FolderCase {
    const char* name;
    uid_t owner;
    fs::perms mode;
};

class ForeignCacheFolder : public FontCacheTest,
                           public ::testing::WithParamInterface<FolderCase> {};

// In a folder another user owns, or that anyone may write, someone else could have planted
// the atlas, or a link where the atlas or its temporary goes: nothing there is read or
// written, and the atlas is baked as where nothing can be kept.
TEST_P(ForeignCacheFolder, IsNeitherReadNorWritten) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the folder to another user";
    }
    const FolderCase& c = GetParam();
    // An atlas that would be taken, and another user's file that a link points at.
    const fs::path good = work_.path() / "good" / "font-atlas.bin";
    {
        Fonts fonts;
        ASSERT_EQ(fonts.build_cached(FontFiles::system(), good), Fonts::Source::Baked);
    }
    const fs::path victim = work_.path() / "victim";
    test::write_file(victim, "another user's 21 b.\n");
    fs::create_directory(file_.parent_path());
    fs::copy_file(good, file_);
    fs::path part = file_;
    part += ".part" + std::to_string(::getpid());
    fs::create_symlink(victim, part);
    ASSERT_EQ(::chown(file_.parent_path().c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chown(file_.c_str(), c.owner, c.owner), 0);
    fs::permissions(file_.parent_path(), c.mode);

    Fonts fonts;
    EXPECT_EQ(fonts.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    EXPECT_NE(fonts.atlas()->TexPixelsAlpha8, nullptr);
    EXPECT_EQ(test::read_file(victim), "another user's 21 b.\n");
    EXPECT_TRUE(fs::is_symlink(part));
    EXPECT_EQ(test::read_file(file_), test::read_file(good)) << "the planted atlas is not replaced";
}

INSTANTIATE_TEST_SUITE_P(Folders, ForeignCacheFolder,
                         ::testing::Values(FolderCase{"another_users", 65534, fs::perms(0755)},
                                           FolderCase{"anyones_to_write", 0, fs::perms::all},
                                           FolderCase{"the_groups_to_write", 0, fs::perms(0770)}),
                         [](const ::testing::TestParamInfo<FolderCase>& p) {
                             return std::string(p.param.name);
                         });

// In the user's own folder, a link in the atlas's place is not followed: the atlas it points
// at is not taken, and the new one replaces the link rather than what it points at.
TEST_F(FontCacheTest, ALinkInTheAtlassPlaceIsNotFollowed) {
    const fs::path elsewhere = work_.path() / "elsewhere" / "font-atlas.bin";
    {
        Fonts fonts;
        ASSERT_EQ(fonts.build_cached(FontFiles::system(), elsewhere), Fonts::Source::Baked);
    }
    const std::string planted = test::read_file(elsewhere);
    fs::create_directory(file_.parent_path());
    fs::permissions(file_.parent_path(), fs::perms::owner_all);
    fs::create_symlink(elsewhere, file_);
    Fonts fonts;
    EXPECT_EQ(fonts.build_cached(FontFiles::system(), file_), Fonts::Source::Baked);
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(test::read_file(elsewhere), planted);
}

// A write that the file-size limit stops (SIGXFSZ ignored, as the program does from its start)
// leaves the bake as it is and no temporary behind.
TEST_F(FontCacheTest, AWriteThatFailsLeavesNoTemporary) {
    const std::string answer = test::run_with_file_size_limit(2'000'000, [&] {
        Fonts fonts;
        const bool baked = fonts.build_cached(FontFiles::system(), file_) == Fonts::Source::Baked;
        std::string files;
        for (const auto& e : fs::directory_iterator(file_.parent_path())) {
            files += " " + e.path().filename().string();
        }
        return std::string(baked ? "baked;" : "not baked;") + files;
    });
    EXPECT_EQ(answer, "baked;");
}

// Sets or clears an environment variable for the test's life.
class Variable {
public:
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~Variable() { previous_ ? setenv(name_, previous_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(FontCacheFile, IsInTheUsersCacheFolder) {
    {
        const Variable cache("XDG_CACHE_HOME", "/var/tmp/someone/cache");
        const Variable home("HOME", "/home/someone");
        EXPECT_EQ(font_cache_file().parent_path(), fs::path("/var/tmp/someone/cache/talvane"));
        EXPECT_EQ(font_cache_file().extension(), ".bin");
    }
    {
        // A relative XDG_CACHE_HOME is to be ignored.
        const Variable cache("XDG_CACHE_HOME", "relative/cache");
        const Variable home("HOME", "/home/someone");
        EXPECT_EQ(font_cache_file().parent_path(), fs::path("/home/someone/.cache/talvane"));
    }
    {
        const Variable cache("XDG_CACHE_HOME", nullptr);
        const Variable home("HOME", nullptr);
        EXPECT_TRUE(font_cache_file().empty());
    }
}

} // namespace
} // namespace talvane::gui
