/*
 * Opens a POSIX serial device as a non-blocking descriptor and drives it. open checks the rate,
 * sets raw 8-bit termios with no flow control and drops the modem lines before wrapping the
 * descriptor in a SerialPort. Reads wait in poll for at most a timeout and report Data, Timeout or
 * Error through ReadOutcome. Both write methods share write_bytes, which either waits for room
 * with poll or stops at the first full queue. The descriptor is the only state: a move hands it
 * over and leaves -1 behind, and close and the destructor release it once.
 */
#include "platform/serial_port.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace talvane {

namespace {

std::string system_text(int err) {
    return std::strerror(err);
}

// Maps only the listed numeric rates to termios speed constants. Any other rate, such as 250000,
// returns false and leaves out untouched, and open reports that as EINVAL.
bool speed_for(std::uint32_t baud, speed_t& out) {
    switch (baud) {
    case 1200:
        out = B1200;
        return true;
    case 2400:
        out = B2400;
        return true;
    case 4800:
        out = B4800;
        return true;
    case 9600:
        out = B9600;
        return true;
    case 19200:
        out = B19200;
        return true;
    case 38400:
        out = B38400;
        return true;
    case 57600:
        out = B57600;
        return true;
    case 115200:
        out = B115200;
        return true;
    case 230400:
        out = B230400;
        return true;
    case 460800:
        out = B460800;
        return true;
    case 921600:
        out = B921600;
        return true;
    default:
        return false;
    }
}

} // namespace

Result<SerialPort> SerialPort::open(const std::string& name, std::uint32_t baud_rate,
                                    int read_timeout_ms) {
    speed_t speed{};
    // Checked before the device is opened, so an unsupported rate leaves no descriptor to close.
    if (!speed_for(baud_rate, speed)) {
        return make_error(system_text(EINVAL));
    }
    // O_NONBLOCK keeps open from waiting on the modem lines and leaves all waiting to poll in read
    // and write_bytes. O_NOCTTY keeps the port from becoming the process's controlling terminal.
    int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return make_error(system_text(errno));
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        // errno is saved first because close may overwrite it.
        int err = errno;
        ::close(fd);
        return make_error(system_text(err));
    }
    ::cfmakeraw(&tio);
    // After cfmakeraw the frame is forced to 8 data bits, no parity, one stop bit and no hardware
    // flow control. Clearing HUPCL keeps the modem lines from being lowered on close.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    // CLOCAL ignores the modem status lines and CREAD enables the receiver.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With VMIN and VTIME at zero, read returns at once with whatever is queued; the waiting is
    // done by poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        int err = errno;
        ::close(fd);
        return make_error(system_text(err));
    }
    // Opening raised DTR and RTS; drop them. Pseudo-terminals refuse this, which is harmless.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIC, &lines);
    // From here the SerialPort owns the descriptor and is the one to close it.
    return SerialPort(fd, read_timeout_ms);
}

SerialPort::SerialPort(SerialPort&& other) noexcept
    : fd_(other.fd_), read_timeout_ms_(other.read_timeout_ms_) {
    // The moved-from object keeps -1, so its destructor does not close the descriptor this object
    // now owns.
    other.fd_ = -1;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        // The descriptor held before is closed before the other's is taken. The self-check keeps a
        // port from closing its own descriptor.
        close();
        fd_ = other.fd_;
        read_timeout_ms_ = other.read_timeout_ms_;
        other.fd_ = -1;
    }
    return *this;
}

SerialPort::~SerialPort() {
    close();
}

void SerialPort::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Reset to -1 so that a second close, or the destructor after an explicit close, does
        // nothing.
        fd_ = -1;
    }
}

ReadOutcome SerialPort::read(std::span<std::uint8_t> buffer, std::optional<int> timeout_ms) {
    ReadOutcome out;
    // ReadOutcome defaults to Timeout with count 0, so each early return that sets no kind reports
    // a timeout.
    if (fd_ < 0) {
        out.kind = ReadOutcome::Kind::Error;
        out.error = system_text(EBADF);
        return out;
    }
    pollfd pfd{fd_, POLLIN, 0};
    // A given timeout_ms overrides the port's default; 0 polls without waiting.
    int ready = ::poll(&pfd, 1, timeout_ms.value_or(read_timeout_ms_));
    if (ready < 0) {
        if (errno == EINTR) {
            // A signal during poll is reported as a Timeout, so the caller simply reads again.
            return out;
        }
        out.kind = ReadOutcome::Kind::Error;
        out.error = system_text(errno);
        return out;
    }
    if (ready == 0) {
        return out;
    }
    if (pfd.revents & POLLIN) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            out.kind = ReadOutcome::Kind::Data;
            out.count = static_cast<std::size_t>(n);
            return out;
        }
        // On a non-blocking descriptor, EAGAIN after POLLIN is also treated as a Timeout.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return out;
        }
        // Readable but nothing to read: the line hung up.
        out.kind = ReadOutcome::Kind::Error;
        out.error = system_text(n < 0 ? errno : EIO);
        return out;
    }
    // Reached only when POLLIN is absent. POLLNVAL maps to EBADF; hang-up and error map to EIO.
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        out.kind = ReadOutcome::Kind::Error;
        out.error = system_text((pfd.revents & POLLNVAL) ? EBADF : EIO);
        return out;
    }
    return out;
}

std::size_t SerialPort::bytes_waiting() const {
    int count = 0;
    // Any failure, including a closed port, yields 0.
    if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0 || count < 0) {
        return 0;
    }
    return static_cast<std::size_t>(count);
}

Status SerialPort::write_all(std::span<const std::uint8_t> bytes, int wait_for_room_ms) {
    // The output queue may be full: wait for room, but never forever.
    Result<std::size_t> written = write_bytes(bytes, wait_for_room_ms);
    // The partial count is dropped; the caller sees only success or the error text.
    if (!written) {
        return make_error(written.error());
    }
    return {};
}

Result<std::size_t> SerialPort::write_what_fits(std::span<const std::uint8_t> bytes) {
    // Passing no wait makes write_bytes return the count written so far at the first EAGAIN.
    return write_bytes(bytes, std::nullopt);
}

Result<std::size_t> SerialPort::write_bytes(std::span<const std::uint8_t> bytes,
                                            std::optional<int> wait_for_room_ms) {
    if (fd_ < 0) {
        return make_error(system_text(EBADF));
    }
    std::size_t done = 0;
    // A non-blocking write may accept only part of the bytes. For example, with 100 bytes of which
    // 64 are taken, the loop continues at offset 64 with 36 bytes.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // With no wait given, stops and returns the partial count, which is 0 when the queue
            // is full from the start.
            if (!wait_for_room_ms) {
                break;
            }
            pollfd pfd{fd_, POLLOUT, 0};
            // Each full queue gets its own wait of up to wait_for_room_ms, so several waits can
            // add up to more than that in total.
            int ready = ::poll(&pfd, 1, *wait_for_room_ms);
            if (ready > 0 && !(pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
                continue;
            }
            // A poll result of 0 is a time-out. A negative result, or the hang-up and error bits,
            // gives EIO. Bytes already written stay queued.
            return make_error(system_text(ready == 0 ? ETIMEDOUT : EIO));
        }
        // Also reached when write returns 0.
        return make_error(system_text(n < 0 ? errno : EIO));
    }
    return done;
}

Status SerialPort::discard_output() {
    if (fd_ < 0) {
        return make_error(system_text(EBADF));
    }
    // TCOFLUSH drops only the output queue; received bytes are kept.
    if (::tcflush(fd_, TCOFLUSH) != 0) {
        return make_error(system_text(errno));
    }
    return {};
}

Status SerialPort::flush(int timeout_ms) {
    if (fd_ < 0) {
        return make_error(system_text(EBADF));
    }
    // tcdrain has no time-out; the output queue's length is watched instead where the
    // driver tells it (pseudo-terminals keep no queue of their own and answer 0 at once).
    constexpr int kStepMs = 2;
    // waited counts sleeps, not measured time. With timeout_ms 1000 and 2 ms steps, the queue is
    // checked about 500 times before ETIMEDOUT.
    for (int waited = 0;; waited += kStepMs) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) {
            // When the driver cannot report the queue length, this falls back to tcdrain, which
            // blocks until the output has drained.
            return ::tcdrain(fd_) == 0 ? Status{} : make_error(system_text(errno));
        }
        if (queued <= 0) {
            return {};
        }
        // Tested after the queue check, so a timeout of 0 still succeeds when the queue is empty.
        if (waited >= timeout_ms) {
            return make_error(system_text(ETIMEDOUT));
        }
        ::usleep(kStepMs * 1000);
    }
}

Result<std::vector<std::string>> list_serial_ports() {
    sp_port** ports = nullptr;
    sp_return rc = sp_list_ports(&ports);
    if (rc != SP_OK) {
        // The library's message is freed with the library's own function; a fixed text stands in
        // when there is none.
        char* message = sp_last_error_message();
        std::string text = message ? message : "serial port enumeration failed";
        if (message) {
            sp_free_error_message(message);
        }
        return make_error(text);
    }
    std::vector<std::string> names;
    // The list ends with a null entry; the p check also covers a null list.
    for (sp_port** p = ports; p && *p; ++p) {
        if (const char* name = sp_get_port_name(*p)) {
            names.emplace_back(name);
        }
    }
    // Freed only after every name has been copied into a std::string, since the names belong to
    // the list.
    sp_free_port_list(ports);
    return names;
}

} // namespace talvane
