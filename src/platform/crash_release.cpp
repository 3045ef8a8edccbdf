#include "platform/crash_release.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <mutex>
#include <unistd.h>

namespace talvane {

namespace {

// The crashes, and the terminal's end (hang-up, quit key), whose default action ends the
// process on the spot. SIGINT and SIGTERM are not here: SDL turns them into an orderly exit.
constexpr int kSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGHUP, SIGQUIT};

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
std::once_flag g_installed;

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler relies on lock-free atomics");

extern "C" void write_armed_bytes(int signal_number) {
    for (Place& place : g_places) {
        const int fd = place.fd.load(std::memory_order_acquire);
        if (fd >= 0) {
            (void)!::write(fd, place.bytes.data(), place.size);
        }
    }
    // SA_RESETHAND has put the default action back; the signal raised again is delivered with
    // it as soon as this handler returns.
    (void)std::raise(signal_number);
}

void install_handlers() {
    for (int signal_number : kSignals) {
        struct sigaction previous {};
        if (::sigaction(signal_number, nullptr, &previous) != 0) {
            continue;
        }
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = write_armed_bytes;
        sigemptyset(&action.sa_mask);
        // The flag is the sign bit of the int field; the conversion keeps the bit.
        action.sa_flags = static_cast<int>(SA_RESETHAND);
        (void)::sigaction(signal_number, &action, nullptr);
    }
}

} // namespace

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
    std::call_once(g_installed, install_handlers);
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
