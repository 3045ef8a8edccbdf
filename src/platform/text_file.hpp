// Whole-file reads with the operating system's text for every failure (a directory, a file
// that cannot be opened, a read error), and the UTF-8 check of the text files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace talvane {

// Hands the file's content to `take` piece by piece, in order. Fails with the system's text
// when the file cannot be opened or a read fails (also partway: the pieces handed over so far
// are then all the caller got).
Status read_file_pieces(const std::string& path, const std::function<void(std::string_view)>& take);

// The whole content of a file, or the system's text.
Result<std::string> read_file_bytes(const std::string& path);

// The whole content of a file, or the system's text for a file that cannot be opened or read,
// or a text saying it is not UTF-8.
Result<std::string> read_utf8_file(const std::string& path);

} // namespace talvane
