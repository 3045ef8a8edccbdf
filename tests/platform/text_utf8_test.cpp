#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/text_utf8.hpp"

namespace talvane {
namespace {

TEST(Utf8Text, OnlyWellFormedTextIsValidAndLossyDecodingReplacesEachBadSequence) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        bool valid;
        std::string lossy;
    };
    const Case cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"é📻\xE2\x9C\x88\xEF\xB8\x8F", true, "é📻\xE2\x9C\x88\xEF\xB8\x8F"},
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"}, // U+10FFFF
        {"caf\xE9", false, "caf" + fffd},               // Latin-1
        {"a\x80"
         "b",
         false, "a" + fffd + "b"},                              // lone continuation byte
        {"\xC0\xAF", false, fffd + fffd},                       // overlong: neither byte can start
        {"\xE0\x80\x80", false, fffd + fffd + fffd},            // overlong three-byte form
        {"\xED\xA0\x80", false, fffd + fffd + fffd},            // surrogate
        {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xE2\x82"
         "A",
         false, fffd + "A"},           // truncated sequence: one replacement
        {"\xF0\x9F\x93", false, fffd}, // truncated at the end
        {"\xFF\xFE", false, fffd + fffd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(decode_utf8_lossy(c.bytes), c.lossy) << c.bytes;
    }
}

TEST(Utf8Text, DecodesOneSequenceAtATime) {
    struct Case {
        std::string bytes;
        std::size_t at;
        char32_t code_point;
        std::size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"a", 0, U'a', 1, true},
        {"xé", 1, U'é', 2, true},
        {"📂 Menu", 0, U'📂', 4, true},
        {"\xEE\x93\x82", 0, 0xE4C2, 3, true}, // a Private Use stand-in
        {"\xF0\x9F"
         "b",
         0, 0xFFFD, 2, false},                     // truncated: its valid prefix only
        {"\x80", 0, 0xFFFD, 1, false},             // lone continuation byte
        {"\xF4\x90\x80\x80", 0, 0xFFFD, 1, false}, // above U+10FFFF
    };
    for (const Case& c : cases) {
        const Utf8Sequence sequence = decode_utf8_at(c.bytes, c.at);
        EXPECT_EQ(sequence.code_point, c.code_point) << c.bytes;
        EXPECT_EQ(sequence.length, c.length) << c.bytes;
        EXPECT_EQ(sequence.valid, c.valid) << c.bytes;
    }
}

TEST(Utf8Text, EncodesEveryCodePointInItsShortestFormAndDecodesItBack) {
    // The first and last code point of each length.
    const std::pair<char32_t, std::size_t> cases[] = {
        {0x00, 1},   {0x7F, 1},    {0x80, 2},    {0x7FF, 2},    {0x800, 3},
        {0xFFFF, 3}, {0x10000, 4}, {0x1F4C2, 4}, {0x10FFFF, 4},
    };
    for (const auto& [code_point, length] : cases) {
        std::string out = "<";
        append_utf8(out, code_point);
        ASSERT_EQ(out.size(), 1 + length) << std::hex << static_cast<unsigned>(code_point);
        EXPECT_TRUE(is_valid_utf8(out));
        const Utf8Sequence back = decode_utf8_at(out, 1);
        EXPECT_EQ(back.code_point, code_point);
        EXPECT_EQ(back.length, length);
    }
    std::string folder;
    append_utf8(folder, U'📂');
    EXPECT_EQ(folder, "📂");
}

TEST(Utf8Text, TrimRemovesUnicodeWhiteSpaceOnly) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  a b  ", "a b"},
        {"\xC2\xA0"
         "9400\xE3\x80\x80",
         "9400"},                           // no-break space, ideographic space
        {"\xE2\x80\x89x\xE2\x80\xAF", "x"}, // thin space, narrow no-break space
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"}, // zero-width space is not white space
        {"é ", "é"},
        {" \xFF ", "\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
    }
}

// A cut never splits a sequence: it falls before one that would not fit whole.
TEST(Utf8Text, PrefixEndsBetweenSequences) {
    struct Case {
        const char* text;
        std::size_t max_bytes;
        const char* prefix;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"abcd", 3, "abc"},
        {"abcd", 0, ""},
        {"a\xC3\xA9z", 2, "a"},         // inside é
        {"a\xC3\xA9z", 3, "a\xC3\xA9"}, // right after é
        {"\xF0\x9F\x93\x82!", 3, ""},   // inside a four-byte pictogram
        {"\xF0\x9F\x93\x82!", 4, "\xF0\x9F\x93\x82"},
        {"\xE2\x80\x89x", 1, ""},
        {"a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80"}, // no sequence: cut at the bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8_prefix(c.text, c.max_bytes), c.prefix) << c.text << " at " << c.max_bytes;
    }
}

} // namespace
} // namespace talvane
