/*
 * Runs socat in a child process to join two pty links inside the given directory, then waits up to
 * 5 seconds for both links to appear before marking the cable ready. If socat is not on PATH, no
 * child is started and ready_ stays false. cut, which the destructor also calls, sends SIGTERM,
 * reaps the child and clears pid_, so a second call does nothing.
 */
#include "support/socat_cable.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace talvane::test {

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty PATH entry is skipped here rather than taken as the current directory.
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

SocatCable::SocatCable(const std::filesystem::path& dir)
    : path_a_((dir / "cable-a").string()), path_b_((dir / "cable-b").string()) {
    if (!on_path("socat")) {
        return;
    }
    const std::string a = "pty,raw,echo=0,link=" + path_a_;
    const std::string b = "pty,raw,echo=0,link=" + path_b_;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execlp("socat", "socat", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A failed fork leaves pid_ negative, so the wait is skipped and ready_ stays false.
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path_a_) && std::filesystem::exists(path_b_)) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

SocatCable::~SocatCable() {
    cut();
}

void SocatCable::cut() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

} // namespace talvane::test
