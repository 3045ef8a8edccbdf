// The desktop helpers: the browser started with the address as one argument and reaped, and
// the question box that answers No where none can be shown.
#include "gui/platform/desktop.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace talvane::gui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Milliseconds elapsed since start on the steady clock, used for the 5-second waits below.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(OpenUrl, StartsTheBrowserWithTheAddressAsOneArgumentAndReapsIt) {
    test::TempWorkDir dir;
    const std::filesystem::path log = dir.path() / "args.txt";
    const std::filesystem::path fake = dir.path() / "xdg-open";
    {
        // The fake xdg-open writes its argument count and first argument to a temporary file and
        // then renames it, so the polled log only appears once it is complete.
        std::ofstream script(fake);
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << log.string() << ".tmp'\nmv '"
               << log.string() << ".tmp' '" << log.string() << "'\n";
    }
    // owner_all makes the script executable, and putting its folder first in PATH lets it be found
    // ahead of any other xdg-open; PATH is restored right after the call.
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + old_path).c_str(), 1);
    // The address holds spaces, quotes, $(...) and a semicolon, so a single argument equal to it
    // and the absence of a pwned file show that no shell split or ran it.
    const std::string url =
        "https://example.invalid/search?q=RFI 9.790 kHz&x=\"$(touch pwned)\";ls";
    open_url(url);
    setenv("PATH", old_path.c_str(), 1);

    const Clock::time_point start = Clock::now();
    // open_url can return before the script has run, so the test waits up to 5 seconds for the
    // log.
    while (!std::filesystem::exists(log) && ms_since(start) < 5000) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(log));
    std::ifstream in(log);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, url);
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    // No zombie is left behind once the script has ended.
    bool zombie = true;
    // Scans /proc for children of this process in state Z, rescanning every 20 ms until a scan
    // finds none or 5 seconds have passed since start.
    while (ms_since(start) < 5000) {
        zombie = false;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            std::ifstream stat(entry.path() / "stat");
            std::string line;
            if (!std::getline(stat, line)) {
                continue;
            }
            // pid (comm) state ppid ...
            const auto close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 2));
            char state = 0;
            long ppid = 0;
            rest >> state >> ppid;
            if (ppid == getpid() && state == 'Z') {
                zombie = true;
            }
        }
        if (!zombie) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(zombie);
}

TEST(AskYesNo, AnswersNoWhenNoBoxCanBeShown) {
    // In a child without a display, so this process keeps its own environment.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The exit code carries the answer, 0 for No; _exit ends the child without running the
        // test framework's exit handlers.
        _exit(ask_yes_no("Mise à jour disponible", "Voulez-vous ?") ? 1 : 0);
    }
    int status = 0;
    // The parent waits for that child and requires a normal exit with code 0.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace talvane::gui
