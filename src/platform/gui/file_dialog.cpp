#include "platform/gui/file_dialog.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/process.hpp"

namespace talvane::gui {

namespace {

// zenity's filter syntax: "NAME | PATTERN PATTERN ...".
std::string filter_argument(const FileTypeFilter& filter) {
    std::string text = "--file-filter=" + filter.name + " |";
    for (const std::string& extension : filter.extensions) {
        text += " *." + extension;
    }
    return text;
}

} // namespace

std::optional<std::string> pick_file_to_open(const std::string& title,
                                             const FileTypeFilter& filter) {
    // An argument vector, never a shell: titles and names reach zenity as they are.
    std::vector<std::string> arguments = {"zenity", "--file-selection", "--title=" + title,
                                          filter_argument(filter)};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    // GTK's warnings are no concern of ours.
    const auto pid = spawn_program(arguments, out[1], true);
    ::close(out[1]);
    if (!pid) {
        ::close(out[0]);
        return std::nullopt;
    }

    std::string picked;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            picked.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    // zenity exits with 0 for a choice and 1 for Cancel or a closed dialog.
    if (wait_for_exit(*pid) != 0) {
        return std::nullopt;
    }
    if (!picked.empty() && picked.back() == '\n') {
        picked.pop_back();
    }
    if (picked.empty()) {
        return std::nullopt;
    }
    return picked;
}

} // namespace talvane::gui
