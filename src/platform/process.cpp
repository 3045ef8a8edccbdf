/*
 * Starts helper programs with posix_spawnp from an argument vector, optionally sending their
 * standard output to a given descriptor and their standard error to /dev/null. A pid that
 * spawn_program answers is collected either by wait_for_exit, which blocks, or by
 * reap_in_background, which waits on a detached thread. ignore_file_size_signal makes this process
 * ignore SIGXFSZ, and spawn_program resets that signal to its default in each child.
 */
#include "platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace talvane {

std::optional<pid_t> spawn_program(const std::vector<std::string>& argv,
                                   std::optional<int> stdout_fd, bool quiet_stderr) {
    if (argv.empty()) {
        return std::nullopt;
    }
    // posix_spawnp takes non-const char pointers, so they point into these copies, which must not
    // change until the call returns.
    std::vector<std::string> copies = argv;
    std::vector<char*> pointers;
    for (std::string& a : copies) {
        pointers.push_back(a.data());
    }
    // The argument list must end with a null pointer.
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd) {
        posix_spawn_file_actions_adddup2(&actions, *stdout_fd, STDOUT_FILENO);
    }
    if (quiet_stderr) {
        // Opened in the child only, replacing its inherited standard error.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts clean: no inherited blocked signals, and the signals this program
    // ignores (SIGPIPE, SIGXFSZ) back to their defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]; its result is an error number, not a value set in
    // errno.
    const int rc = posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return std::nullopt;
    }
    return pid;
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    // Retried when a signal interrupts the wait; any other failure, such as a pid already reaped,
    // answers -1.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child killed by signal 9 answers 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void reap_in_background(pid_t pid) {
    // pid is captured by value, so the detached thread needs nothing from this frame.
    std::thread([pid] { (void)wait_for_exit(pid); }).detach();
}

void ignore_file_size_signal() {
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace talvane
