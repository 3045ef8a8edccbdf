// Serial ports on POSIX termios: 8N1, raw, no flow control, reads that wait at most a short
// timeout. Pseudo-terminals open like any tty, which the tests and virtual ports rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace talvane {

struct ReadOutcome {
    enum class Kind { Data, Timeout, Error };
    Kind kind = Kind::Timeout;
    std::size_t count = 0; // bytes read, for Data
    std::string error;     // the system's text, for Error
};

class SerialPort {
public:
    // Opens the port at the given rate. DTR and RTS are dropped right after opening (Linux
    // raises them, and some radios key the transmitter on them); the input queue is kept.
    static Result<SerialPort> open(const std::string& name, std::uint32_t baud_rate,
                                   int read_timeout_ms = 10);

    SerialPort() = default;
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    bool is_open() const { return fd_ >= 0; }
    // The descriptor, for a crash handler that must write without this object; -1 when closed.
    int native_handle() const { return fd_; }

    // How many received bytes are waiting to be read (0 when that cannot be told).
    std::size_t bytes_waiting() const;

    // Waits up to the read timeout for bytes (or `timeout_ms`, 0 for what is there now). A
    // hang-up (device unplugged, or the other end of a pseudo-terminal closed) is an Error,
    // never a Timeout.
    ReadOutcome read(std::span<std::uint8_t> buffer, std::optional<int> timeout_ms = {});

    // Writes every byte or fails with the system's text. While the output queue is full, it
    // waits for room at most `wait_for_room_ms` each time (then fails, the bytes written so far
    // staying queued).
    Status write_all(std::span<const std::uint8_t> bytes, int wait_for_room_ms = 1000);

    // Writes what the output queue takes now, without waiting for room: the count written
    // (0 when the queue is full), or the system's text.
    Result<std::size_t> write_what_fits(std::span<const std::uint8_t> bytes);

    // Drops what was written and has not left the port yet (tcflush TCOFLUSH).
    Status discard_output();

    // Waits until the written bytes have left the port, at most `timeout_ms`: a device that
    // takes nothing (a radio that stopped reading its USB port) must not hold the caller.
    Status flush(int timeout_ms = 1000);

    void close();

private:
    // Writes until every byte is written; when the output queue is full, waits for room up
    // to `wait_for_room_ms` (an error once that passes), or stops there without it.
    Result<std::size_t> write_bytes(std::span<const std::uint8_t> bytes,
                                    std::optional<int> wait_for_room_ms);

    explicit SerialPort(int fd, int read_timeout_ms) : fd_(fd), read_timeout_ms_(read_timeout_ms) {}

    int fd_ = -1;
    int read_timeout_ms_ = 10;
};

// The system's serial ports (/dev/ttyUSB*, /dev/ttyACM*, ...), in the order the system lists
// them; an error text when the list cannot be read.
Result<std::vector<std::string>> list_serial_ports();

} // namespace talvane
