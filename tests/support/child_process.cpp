/*
 * Runs test work in a forked child, so that process-wide conditions (a file size limit, a dropped
 * user and group, a private full tmpfs) never reach the test process itself. run_in_child carries
 * the text the body returns back through a pipe. The other runners wrap their body in a setup
 * lambda and hand it to run_in_child. When a setup step fails, they answer a text that starts with
 * kChildSkip.
 */
#include "support/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <string_view>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvane::test {

namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string skip_because(std::string_view step) {
    return std::string(kChildSkip) + std::string(step) + ": " + std::strerror(errno);
}

} // namespace

std::string run_in_child(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return "child pipe failed";
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "child fork failed";
    }
    // In the child, the captures by reference stay valid because fork copied the whole address
    // space.
    if (pid == 0) {
        ::close(fds[0]);
        const std::string text = body();
        std::size_t sent = 0;
        // Loops because a pipe write may take only part of the text; a failed write drops the
        // rest.
        while (sent < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + sent, text.size() - sent);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Reads to end of file before waiting, so a text larger than the pipe's buffer cannot block
    // the child while the parent waits for it. End of file comes once the child's write end closes
    // at exit.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal (a crash, or abort after an uncaught exception) or exiting
    // non-zero answers a text starting "child ", followed by whatever it sent before.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child ended abnormally: " + text;
    }
    return text;
}

std::string run_with_file_size_limit(std::uint64_t max_file_bytes,
                                     const std::function<std::string()>& body) {
    return run_in_child([&] {
        // Ignored, so a write past the limit fails with EFBIG instead of the signal killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{max_file_bytes, max_file_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return body();
    });
}

std::string run_as_nobody(const std::function<std::string()>& body) {
    return run_in_child([&] {
        constexpr gid_t kNobody = 65534;
        // Groups are cleared first, while the child may still be privileged. EPERM is tolerated
        // here, and setgid below then decides whether the run skips.
        if (::setgroups(0, nullptr) != 0 && errno != EPERM) {
            return skip_because("setgroups");
        }
        // Group before user: once setuid has dropped privilege, the group could no longer be
        // changed.
        if (::setgid(kNobody) != 0) {
            return skip_because("setgid");
        }
        if (::setuid(kNobody) != 0) {
            return skip_because("setuid");
        }
        return body();
    });
}

std::string run_on_full_tmpfs(const std::string& folder, const std::function<void()>& prepare,
                              const std::function<std::string()>& body) {
    return run_in_child([&] {
        if (::unshare(CLONE_NEWNS) != 0) {
            return skip_because("unshare");
        }
        // Made recursively private so that the tmpfs mounted next is not propagated to the
        // parent's namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return skip_because("private mounts");
        }
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0) {
            return skip_because("mount tmpfs");
        }
        prepare();
        const std::string filler = folder + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // Fills in 4096-byte blocks until a write fails, then byte by byte, so not even one byte
        // of room is left. If the open fails, the tmpfs is left unfilled.
        static const char block[4096] = {};
        while (fd >= 0 && ::write(fd, block, sizeof block) > 0) {
        }
        while (fd >= 0 && ::write(fd, block, 1) > 0) {
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return body();
    });
}

} // namespace talvane::test
