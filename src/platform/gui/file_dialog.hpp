// The native open-file dialog, as the system's zenity shows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talvane::gui {

// One entry of the dialog's file-type list: "Audio MP3" for {"mp3"}.
struct FileTypeFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

// Shows the dialog and waits for it: the picked file's path, or none when the user cancels or
// the dialog cannot be shown. Like any native dialog it holds the calling (GUI) thread until it
// closes; the program's windows do not repaint meanwhile.
std::optional<std::string> pick_file_to_open(const std::string& title,
                                             const FileTypeFilter& filter);

} // namespace talvane::gui
