// UTF-8 checks and the white-space trimming used on imported and typed texts.
#pragma once

#include <string>
#include <string_view>

namespace talvane {

// True for well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Well-formed UTF-8 with every ill-formed sequence (each maximal invalid subpart) replaced by
// U+FFFD, the usual lossy decoding.
std::string decode_utf8_lossy(std::string_view bytes);

// The text without leading and trailing Unicode white space (ASCII blanks, NBSP, U+2000-U+200A,
// U+3000 and the like). The input is expected to be UTF-8.
std::string_view trim_white_space(std::string_view text);

} // namespace talvane
