/*
 * Builds two raw pty pairs and starts one relay thread that copies each block read from either
 * master to the other master. Each block is also appended to its direction's record under
 * traffic_mutex_, and a_to_b and b_to_a return copies of those records. Both masters are
 * non-blocking, so a side that stops reading cannot stall the relay. The destructor stops and
 * joins the thread before closing any descriptor.
 */
#include "support/null_modem.hpp"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace talvane::test {

namespace {

void write_all(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // EAGAIN comes from the non-blocking master when the far tty's input buffer is full.
            // Each stall gets one 50 ms wait for room.
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 50) <= 0) {
                return; // the far side does not read: drop, as a full UART would
            }
        } else {
            return;
        }
    }
}

} // namespace

NullModem::NullModem() {
    termios tio{};
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    for (End& end : ends_) {
        // Passing the raw termios to openpty makes each slave start without echo or line editing.
        if (::openpty(&end.master, &end.slave, nullptr, &tio, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        char name[PATH_MAX] = {};
        if (::ttyname_r(end.slave, name, sizeof name) != 0) {
            throw std::runtime_error("ttyname_r failed");
        }
        end.path = name;
        ::fcntl(end.master, F_SETFL, ::fcntl(end.master, F_GETFL) | O_NONBLOCK);
        ::fcntl(end.master, F_SETFD, FD_CLOEXEC);
        ::fcntl(end.slave, F_SETFD, FD_CLOEXEC);
    }
    thread_ = std::thread([this] { run(); });
}

NullModem::~NullModem() {
    stopping_ = true;
    thread_.join();
    for (End& end : ends_) {
        ::close(end.master);
        ::close(end.slave);
    }
}

std::vector<std::uint8_t> NullModem::a_to_b() const {
    std::lock_guard lock(traffic_mutex_);
    return traffic_[0];
}

std::vector<std::uint8_t> NullModem::b_to_a() const {
    std::lock_guard lock(traffic_mutex_);
    return traffic_[1];
}

void NullModem::run() {
    std::uint8_t block[4096];
    while (!stopping_) {
        // The 2 ms timeout bounds how long stopping_ can go unchecked while no bytes flow.
        pollfd pfds[2] = {{ends_[0].master, POLLIN, 0}, {ends_[1].master, POLLIN, 0}};
        if (::poll(pfds, 2, 2) <= 0) {
            continue;
        }
        bool idle = true;
        for (int from = 0; from < 2; ++from) {
            if (!(pfds[from].revents & POLLIN)) {
                continue;
            }
            const ssize_t n = ::read(ends_[from].master, block, sizeof block);
            if (n <= 0) {
                continue;
            }
            idle = false;
            write_all(ends_[1 - from].master, block, static_cast<std::size_t>(n));
            std::lock_guard lock(traffic_mutex_);
            // The record is appended after the write and takes all n bytes, including any that
            // write_all dropped.
            traffic_[from].insert(traffic_[from].end(), block, block + n);
        }
        if (idle) {
            // Only hang-up or error conditions: do not spin on them.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

} // namespace talvane::test
