// The mini-wiki window: the text of info.txt, which the user edits outside the program, and a
// button that reads the file again.
#pragma once

#include "gui/app/station_app.hpp"

namespace talvane::gui {

inline constexpr float kWikiMaxHeight = 350.0f;

// The content of the window for this frame, at the cursor of the current ImGui window.
void draw_wiki_window(StationApp& app);

// Reads info.txt again into app.wiki_text. Any failure (missing, unreadable, not UTF-8)
// keeps the text shown; the file is never written. True when the text was replaced.
bool reload_wiki_text(StationApp& app);

} // namespace talvane::gui
