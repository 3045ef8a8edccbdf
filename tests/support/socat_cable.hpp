// A virtual cable made by socat between two pseudo-terminals, as a user sets one up for a
// CI-V client. Unlike NullModem it drops nothing: when the client does not read, socat's own
// buffer fills, then the program's side of the cable stops taking bytes. Ending socat hangs
// both ends up.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace talvane::test {

class SocatCable {
public:
    // Starts socat with its two ends linked in `dir`; `ready()` tells whether it runs.
    explicit SocatCable(const std::filesystem::path& dir);
    ~SocatCable();
    SocatCable(const SocatCable&) = delete;
    SocatCable& operator=(const SocatCable&) = delete;

    bool ready() const { return ready_; }
    const std::string& path_a() const { return path_a_; }
    const std::string& path_b() const { return path_b_; }

    // Ends socat and waits for it: both ends hang up.
    void cut();

private:
    std::string path_a_;
    std::string path_b_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Whether a program is found on PATH.
bool on_path(const std::string& program);

} // namespace talvane::test
