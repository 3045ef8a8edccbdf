// The last word of an ending process to a device it drives: a few bytes prepared in advance
// and written to an open descriptor, while the owner has armed them, by whatever ends the
// process first.
//
// The CAT link arms the push-to-talk release of its radio while it has keyed the transmitter,
// so that no way of ending the program leaves the radio transmitting: a crash or any signal
// whose default action ends or stops the process, exit() from anywhere (Xlib's error handlers
// among them), quick_exit, a return from main, or an exit whose wait for the link ran out.
// The writer only reads atomics and calls write(): it is async-signal-safe and allocates
// nothing. After the write a signal takes its default action (the process ends, with a core
// dump where that is the default, or stops). Signals that were ignored when the handlers were
// installed (SIGHUP under nohup) stay ignored.
//
// What no process can catch is left to the radio's own time-out timer: SIGKILL (the OOM
// killer among its senders), SIGSTOP, and _exit() called by a library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace talvane {

class CrashRelease {
public:
    // Room for one CI-V frame and then some.
    static constexpr std::size_t kMaxBytes = 16;

    // Takes one of a few process-wide places for `bytes` (cut to kMaxBytes). When every
    // place is taken this guard does nothing.
    explicit CrashRelease(std::span<const std::uint8_t> bytes);
    ~CrashRelease();
    CrashRelease(const CrashRelease&) = delete;
    CrashRelease& operator=(const CrashRelease&) = delete;

    // From now on an ending writes the bytes to `fd` (guarding the process's endings on first
    // use, and giving the calling thread an alternate signal stack).
    void arm(int fd);
    void disarm();
    bool armed() const { return armed_; }

private:
    int place_ = -1;
    bool armed_ = false;
};

// Writes the bytes of every armed guard now. For an exit that cannot wait any longer for the
// owners to write them; async-signal-safe.
void write_armed_releases() noexcept;

// Once per process (later calls only give the calling thread its alternate stack): SIGPIPE
// and SIGXFSZ are ignored, so that a write to a closed pipe or past the file-size limit fails
// with EPIPE or EFBIG instead of ending the process; every other signal whose default action
// ends or stops the process writes the armed bytes first, on an alternate stack so that a
// stack overflow does too; exit() and quick_exit() write them as well. Apart from the
// crashes, a signal that already has a handler keeps it (SDL's orderly exit on SIGINT and
// SIGTERM, which releases on its own way out).
void guard_process_endings();

} // namespace talvane
