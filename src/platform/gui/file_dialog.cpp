#include "platform/gui/file_dialog.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
    std::vector<char*> argv;
    for (std::string& a : arguments) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // GTK's warnings are no concern of ours.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts clean: no inherited blocked signals, SIGPIPE back to its default.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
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
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // zenity exits with 0 for a choice and 1 for Cancel or a closed dialog.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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
