// The mini-wiki window: the text of info.txt, which the user edits outside the program, and a
// button that reads the file again.
#pragma once

#include <string>

namespace talvane::gui {

inline constexpr float kWikiMaxHeight = 350.0f;

// The content of the window for this frame, at the cursor of the current ImGui window: the
// app's wiki text, which the reload button replaces.
void draw_wiki_window(std::string& wiki_text);

// Reads info.txt again into `wiki_text`. Any failure (missing, unreadable, not UTF-8)
// keeps the text shown; the file is never written. True when the text was replaced.
bool reload_wiki_text(std::string& wiki_text);

} // namespace talvane::gui
