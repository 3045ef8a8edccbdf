// The last word of a crashing process to a device it drives: a few bytes prepared in advance
// and written to an open descriptor from the signal handler, while the owner has armed them.
//
// The CAT link arms the push-to-talk release of its radio while it has keyed the transmitter,
// so that an abort, a segfault or a closed terminal does not leave the radio transmitting.
// The handler only reads atomics and calls write(): it is async-signal-safe and allocates
// nothing. After the write the signal takes its default action (the process ends, with a core
// dump where that is the default). Signals that were ignored when the handler was installed
// (SIGHUP under nohup) stay ignored.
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

    // From now on a crash writes the bytes to `fd` (installing the handlers on first use).
    void arm(int fd);
    void disarm();
    bool armed() const { return armed_; }

private:
    int place_ = -1;
    bool armed_ = false;
};

} // namespace talvane
