// The crash guard in a forked child that dies by a signal: what reaches the pipe it armed, and
// how the child ends. The parent reads until the child's end of the pipe closes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/crash_release.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::PrintTo;

const std::vector<std::uint8_t> kRelease = {0xFE, 0xFE, 0x94, 0xE0, 0x1C, 0x00, 0x00, 0xFD};

struct CrashCase {
    const char* name;
    int signal_number;
    bool armed_at_the_crash; // else armed once, then disarmed
    bool ignored_before;     // the signal was ignored when the guard was armed
    std::vector<std::uint8_t> written;
    int ended_by; // the signal that ends the child; 0: it lives on and exits
};
class CrashReleaseOnSignal : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReleaseOnSignal, WritesOnlyWhileArmedThenTakesTheDefaultAction) {
    const CrashCase& c = GetParam();
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipe_ends[0]);
        const rlimit no_core{0, 0};
        (void)::setrlimit(RLIMIT_CORE, &no_core);
        if (c.ignored_before) {
            std::signal(c.signal_number, SIG_IGN);
        }
        CrashRelease guard(kRelease);
        guard.arm(pipe_ends[1]);
        if (!c.armed_at_the_crash) {
            guard.disarm();
        }
        if (c.signal_number == SIGABRT) {
            std::abort();
        }
        std::raise(c.signal_number);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::vector<std::uint8_t> read_back;
    std::uint8_t block[64];
    for (ssize_t n; (n = ::read(pipe_ends[0], block, sizeof block)) != 0;) {
        if (n > 0) {
            read_back.insert(read_back.end(), block, block + n);
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    EXPECT_EQ(read_back, c.written);
    if (c.ended_by == 0) {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.ended_by);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrashReleaseOnSignal,
    ::testing::Values(CrashCase{"ArmedAbort", SIGABRT, true, false, kRelease, SIGABRT},
                      CrashCase{"ArmedSegfault", SIGSEGV, true, false, kRelease, SIGSEGV},
                      CrashCase{"ArmedHangUp", SIGHUP, true, false, kRelease, SIGHUP},
                      CrashCase{"DisarmedSegfault", SIGSEGV, false, false, {}, SIGSEGV},
                      CrashCase{"IgnoredHangUpStaysIgnored", SIGHUP, true, true, {}, 0},
                      CrashCase{"ArmedAlarm", SIGALRM, true, false, kRelease, SIGALRM},
                      CrashCase{"PipeSignalIsIgnored", SIGPIPE, true, false, {}, 0},
                      CrashCase{"FileSizeSignalIsIgnored", SIGXFSZ, true, false, {}, 0}),
    test::ByLabel());

} // namespace
} // namespace talvane
