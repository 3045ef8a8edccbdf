// Whole-file text reads that insist on UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace talvane {

// The whole content of a file, or the system's text for a file that cannot be opened or read,
// or a text saying it is not UTF-8.
Result<std::string> read_utf8_file(const std::string& path);

} // namespace talvane
