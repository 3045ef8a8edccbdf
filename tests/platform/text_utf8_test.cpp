#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace talvane
