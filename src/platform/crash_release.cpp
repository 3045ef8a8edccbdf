#include "platform/crash_release.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace talvane {

namespace {

// Signals whose default action ends the process: the crashes, the terminal's end (hang-up,
// quit key), timers and limits, and the user's signals. The real-time signals join them.
constexpr int kEndingSignals[] = {SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,    SIGHUP,  SIGQUIT,
                                  SIGTRAP, SIGSYS,  SIGXCPU, SIGALRM,   SIGVTALRM, SIGPROF, SIGUSR1,
                                  SIGUSR2, SIGIO,   SIGPWR,  SIGSTKFLT, SIGINT,    SIGTERM};
// Taken over from any handler found there (a sanitizer's report ends the process too). Any
// other signal keeps a handler that someone installed for it on purpose: SDL's orderly exit
// on SIGINT and SIGTERM, which releases on its own way out, or a profiler's SIGPROF.
constexpr int kTakenOverSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGHUP, SIGQUIT};
// The terminal's stop keys and background reads and writes: released, then stopped.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// A failed write is reported where it happens; it must not end the program.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Enough for the handlers (a loop of write calls) and a sanitizer's report on top.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

// One connection at a time has a radio; a few places cover an old link still ending while a
// new one starts.
constexpr std::size_t kPlaces = 8;

struct Place {
    std::atomic<bool> taken{false};
    std::atomic<int> fd{-1}; // armed while >= 0; published after the bytes
    std::array<std::uint8_t, CrashRelease::kMaxBytes> bytes{};
    std::size_t size = 0;
};

Place g_places[kPlaces];
std::once_flag g_guarded;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handlers rely on lock-free atomics");

extern "C" void release_then_end(int signal_number) {
    write_armed_releases();
    // SA_RESETHAND has put the default action back; the signal raised again is delivered with
    // it as soon as this handler returns.
    (void)std::raise(signal_number);
}

extern "C" void release_then_stop(int signal_number);

struct sigaction handler_action(void (*handler)(int), bool once) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND is the sign bit of the int field; the conversion keeps the bit.
    action.sa_flags = static_cast<int>(SA_ONSTACK | (once ? SA_RESETHAND : 0u));
    return action;
}

extern "C" void release_then_stop(int signal_number) {
    const int saved_errno = errno;
    write_armed_releases();
    // Stop with the default action, here and now: the signal is blocked while this handler
    // runs, so it waits until it is unblocked below.
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    (void)::sigaction(signal_number, &stop, nullptr);
    (void)std::raise(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    (void)::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    // Continued (SIGCONT): the radio is already released; the next stop releases again.
    const struct sigaction again = handler_action(release_then_stop, false);
    (void)::sigaction(signal_number, &again, nullptr);
    errno = saved_errno;
}

extern "C" void release_at_exit() {
    write_armed_releases();
}

bool keeps_its_handler(int signal_number) {
    return std::find(std::begin(kTakenOverSignals), std::end(kTakenOverSignals), signal_number) ==
           std::end(kTakenOverSignals);
}

void take_signal(int signal_number, void (*handler)(int), bool once) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) != 0) {
        return;
    }
    const bool has_plain_handler = !(previous.sa_flags & SA_SIGINFO);
    if (has_plain_handler && previous.sa_handler == SIG_IGN) {
        return;
    }
    const bool default_action = has_plain_handler && previous.sa_handler == SIG_DFL;
    if (!default_action && keeps_its_handler(signal_number)) {
        return;
    }
    const struct sigaction action = handler_action(handler, once);
    (void)::sigaction(signal_number, &action, nullptr);
}

void install_guards() {
    for (int signal_number : kIgnoredSignals) {
        (void)std::signal(signal_number, SIG_IGN);
    }
    for (int signal_number : kEndingSignals) {
        take_signal(signal_number, release_then_end, true);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        take_signal(signal_number, release_then_end, true);
    }
    for (int signal_number : kStopSignals) {
        take_signal(signal_number, release_then_stop, false);
    }
    (void)std::atexit(release_at_exit);
    (void)std::at_quick_exit(release_at_exit);
}

// The calling thread's alternate signal stack, while it has none of its own (a sanitizer may
// have given it one already).
class AlternateStack {
public:
    AlternateStack() {
        stack_t current{};
        if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) {
            return;
        }
        const long least = ::sysconf(_SC_SIGSTKSZ);
        const std::size_t size =
            std::max(kAlternateStackBytes, least > 0 ? static_cast<std::size_t>(least) : 0);
        memory_ = std::make_unique<char[]>(size);
        stack_t stack{};
        stack.ss_sp = memory_.get();
        stack.ss_size = size;
        if (::sigaltstack(&stack, nullptr) != 0) {
            memory_.reset();
        }
    }
    ~AlternateStack() {
        if (memory_) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            (void)::sigaltstack(&off, nullptr);
        }
    }
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;

private:
    std::unique_ptr<char[]> memory_;
};

void give_this_thread_an_alternate_stack() {
    thread_local AlternateStack stack;
}

// A port whose output queue is full (a radio that stopped reading) takes nothing: what waits
// there is dropped, since the release supersedes it, and the release is written whole after
// it. tcflush and poll are async-signal-safe.
void write_release(int fd, const Place& place) {
    constexpr int kRoomWaitMs = 50;
    bool flushed = false;
    std::size_t done = 0;
    while (done < place.size) {
        const ssize_t n = ::write(fd, place.bytes.data() + done, place.size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && !flushed) {
            // A release cut short would be read with the bytes before it: start it again.
            flushed = true;
            done = 0;
            (void)::tcflush(fd, TCOFLUSH);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, kRoomWaitMs) <= 0) {
                return;
            }
        } else {
            return; // a hung-up port: nothing more can be done for it
        }
    }
}

} // namespace

void write_armed_releases() noexcept {
    const int saved_errno = errno;
    for (Place& place : g_places) {
        const int fd = place.fd.load(std::memory_order_acquire);
        if (fd >= 0) {
            write_release(fd, place);
        }
    }
    errno = saved_errno;
}

void guard_process_endings() {
    std::call_once(g_guarded, install_guards);
    give_this_thread_an_alternate_stack();
}

CrashRelease::CrashRelease(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < kPlaces; ++i) {
        bool expected = false;
        if (g_places[i].taken.compare_exchange_strong(expected, true)) {
            Place& place = g_places[i];
            place.size = std::min(bytes.size(), kMaxBytes);
            std::copy_n(bytes.begin(), place.size, place.bytes.begin());
            place_ = static_cast<int>(i);
            return;
        }
    }
}

CrashRelease::~CrashRelease() {
    disarm();
    if (place_ >= 0) {
        g_places[place_].taken.store(false, std::memory_order_release);
    }
}

void CrashRelease::arm(int fd) {
    if (place_ < 0 || fd < 0) {
        return;
    }
    guard_process_endings();
    g_places[place_].fd.store(fd, std::memory_order_release);
    armed_ = true;
}

void CrashRelease::disarm() {
    if (place_ >= 0) {
        g_places[place_].fd.store(-1, std::memory_order_release);
    }
    armed_ = false;
}

} // namespace talvane
