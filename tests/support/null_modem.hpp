// A virtual null-modem cable, like a com0com pair: two pseudo-terminals whose master sides a
// relay thread joins, so that what one program writes on `path_a()` another reads on
// `path_b()`, and back. Each side is a real tty that the programs open and configure as they
// like (baud rates are ignored).
//
// The cable holds a descriptor of each slave itself, so either program may close and reopen
// its end without hanging the other side up; bytes sent while nobody has an end open wait in
// its tty. Everything relayed is also recorded per direction, for test diagnostics.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvane::test {

class NullModem {
public:
    NullModem();
    ~NullModem();
    NullModem(const NullModem&) = delete;
    NullModem& operator=(const NullModem&) = delete;

    const std::string& path_a() const { return ends_[0].path; }
    const std::string& path_b() const { return ends_[1].path; }

    // Everything relayed so far from A to B, and from B to A.
    std::vector<std::uint8_t> a_to_b() const;
    std::vector<std::uint8_t> b_to_a() const;

private:
    struct End {
        int master = -1;
        int slave = -1;
        std::string path;
    };
    void run();

    End ends_[2];
    mutable std::mutex traffic_mutex_;
    std::vector<std::uint8_t> traffic_[2];
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace talvane::test
