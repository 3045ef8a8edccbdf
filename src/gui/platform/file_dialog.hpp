// The native open-file dialog, as the system's zenity shows it, running beside the frame loop.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace talvane::gui {

// One entry of the dialog's file-type list: "Audio MP3" for {"mp3"}.
struct FileTypeFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot
};

// How a dialog ended: the picked file's path, or none when the user cancelled or the dialog
// could not be shown.
struct FilePick {
    std::optional<std::string> path;
};

// The dialog as a child process: start() opens it and returns at once; poll(), once per
// frame, takes what it has written so far without waiting and answers when it has ended. The
// windows keep painting meanwhile. A dialog still open when this goes is closed.
class FileDialog {
public:
    FileDialog() = default;
    ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // False when a dialog is already open or zenity cannot be started.
    bool start(const std::string& title, const FileTypeFilter& filter);
    bool is_open() const { return pid_.has_value(); }
    // None while the dialog is open or when none was started; its answer once it has ended.
    std::optional<FilePick> poll();

private:
    void read_available();
    void close_pipe();

    std::optional<pid_t> pid_;
    int out_ = -1;
    std::string written_;
};

} // namespace talvane::gui
