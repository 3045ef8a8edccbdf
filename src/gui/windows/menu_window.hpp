// The main menu window: the check boxes that open and close every tool and floating window,
// the colour theme, and the local HTML guides.
#pragma once

#include <vector>

#include <string_view>

#include <string>

#include "station/station_app.hpp"

namespace talvane::gui {

// The content of the window for this frame, at the cursor of the current ImGui window.
void draw_menu_window(StationApp& app);

// The file: address of `file_name` in the directory `directory`: joined as a path, ill-formed
// UTF-8 replaced by U+FFFD, every '\' turned into '/', nothing percent-encoded.
// ("/home/op/station", "Tutoriel géneral.html") -> "file:///home/op/station/Tutoriel géneral.html"
std::string local_file_url(const std::string& directory, const std::string& file_name);

// Opens a file of the working directory in the system's browser; does nothing when the
// working directory cannot be read. Whether the file exists is left to the browser.
void open_local_file_url(const std::string& file_name);

// Adds the texts with pictograms that the main menu draws (for the font atlas).
void collect_menu_window_texts(std::vector<std::string_view>& texts);

} // namespace talvane::gui
