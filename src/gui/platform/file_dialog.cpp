#include "gui/platform/file_dialog.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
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

FileDialog::~FileDialog() {
    if (pid_) {
        ::kill(*pid_, SIGTERM);
        int status = 0;
        while (::waitpid(*pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close_pipe();
}

bool FileDialog::start(const std::string& title, const FileTypeFilter& filter) {
    if (pid_) {
        return false;
    }
    // An argument vector, never a shell: titles and names reach zenity as they are.
    const std::vector<std::string> arguments = {"zenity", "--file-selection", "--title=" + title,
                                                filter_argument(filter)};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return false;
    }
    // GTK's warnings are no concern of ours.
    const auto pid = spawn_program(arguments, out[1], true);
    ::close(out[1]);
    if (!pid) {
        ::close(out[0]);
        return false;
    }
    // The frame loop reads only what is there.
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    out_ = out[0];
    written_.clear();
    return true;
}

void FileDialog::read_available() {
    char buffer[4096];
    while (out_ >= 0) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n > 0) {
            written_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            close_pipe();
        } else if (errno != EINTR) {
            return; // EAGAIN: nothing more for now
        }
    }
}

void FileDialog::close_pipe() {
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
}

std::optional<FilePick> FileDialog::poll() {
    if (!pid_) {
        return std::nullopt;
    }
    read_available();
    int status = 0;
    pid_t ended = 0;
    do {
        ended = ::waitpid(*pid_, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) {
        return std::nullopt;
    }
    pid_.reset();
    read_available(); // what it wrote just before it ended
    close_pipe();
    std::string picked = std::move(written_);
    written_.clear();
    // zenity exits with 0 for a choice and 1 for Cancel or a closed dialog.
    if (ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return FilePick{};
    }
    if (!picked.empty() && picked.back() == '\n') {
        picked.pop_back();
    }
    if (picked.empty()) {
        return FilePick{};
    }
    return FilePick{std::move(picked)};
}

} // namespace talvane::gui
