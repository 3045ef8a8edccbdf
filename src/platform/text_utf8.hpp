// UTF-8 checks, decoding and encoding, and the white-space trimming used on imported and typed
// texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvane {

// True for well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Well-formed UTF-8 with every ill-formed sequence (each maximal invalid subpart) replaced by
// U+FFFD, the usual lossy decoding.
std::string decode_utf8_lossy(std::string_view bytes);

// One sequence decoded. An ill-formed sequence is its maximal invalid subpart (at least one
// byte, so that each such subpart stands for one replacement character) and decodes as U+FFFD.
struct Utf8Sequence {
    char32_t code_point = 0;
    std::size_t length = 0; // bytes taken; never 0
    bool valid = false;
};

// The sequence that starts at byte `at` (< bytes.size()).
Utf8Sequence decode_utf8_at(std::string_view bytes, std::size_t at);

// Appends the UTF-8 form of the code point `c` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// The longest start of the text that holds at most `max_bytes` bytes and ends between two
// sequences, never inside one (for UTF-8 text; a byte outside a valid sequence counts alone).
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// The text without leading and trailing Unicode white space (ASCII blanks, NBSP, U+2000-U+200A,
// U+3000 and the like). The input is expected to be UTF-8.
std::string_view trim_white_space(std::string_view text);

} // namespace talvane
