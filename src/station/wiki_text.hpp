// info.txt: the editable text the mini-wiki window shows.
#pragma once

#include <string>
#include <string_view>

namespace talvane {

inline constexpr const char* kWikiFile = "info.txt";

// The text written to a new info.txt: ten lines, each ending with a line feed.
std::string_view default_wiki_text();

// The content of info.txt; the default text when the file is missing (then written to a new
// info.txt) or unreadable as UTF-8 (then left untouched).
std::string load_wiki_text();

} // namespace talvane
