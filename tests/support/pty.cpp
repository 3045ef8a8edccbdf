#include "support/pty.hpp"

#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace talvane::test {

std::string open_silent_pty(int& master) {
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Keep the slave open here too, so that the line does not hang up between connections.
    (void)slave;
    return name;
}

void close_pty(int master) {
    if (master >= 0) {
        ::close(master);
    }
}

} // namespace talvane::test
