#include "comm/civ_frame.hpp"

#include <algorithm>

namespace talvane {

namespace {

// At most 15 * 10 + 15: nibbles A-F count as 10-15, and the pair still fits a byte.
std::uint8_t bcd_pair(std::uint8_t byte) {
    return static_cast<std::uint8_t>((byte >> 4) * 10 + (byte & 0x0F));
}

constexpr std::uint8_t kPreamblePair[] = {kPreamble, kPreamble};

// The first FE FE pair in [first, last), or `last`.
Bytes::iterator find_preamble(Bytes::iterator first, Bytes::iterator last) {
    return std::search(first, last, std::begin(kPreamblePair), std::end(kPreamblePair));
}

} // namespace

Bytes build_civ_frame(std::uint8_t to, std::uint8_t command,
                      std::optional<std::uint8_t> sub_command, std::span<const std::uint8_t> data) {
    Bytes frame;
    frame.reserve(kMinFrameSize + 1 + data.size());
    // The source is always this controller, E0.
    for (std::uint8_t b : {kPreamble, kPreamble, to, kControllerAddress, command}) {
        frame.push_back(b);
    }
    if (sub_command) {
        frame.push_back(*sub_command);
    }
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(kEndOfMessage);
    return frame;
}

std::array<std::uint8_t, 5> encode_frequency_bcd(std::uint64_t hz) {
    std::array<std::uint8_t, 5> out{};
    for (auto& byte : out) {
        const auto low = static_cast<std::uint8_t>(hz % 10);
        hz /= 10;
        const auto high = static_cast<std::uint8_t>(hz % 10);
        hz /= 10;
        byte = static_cast<std::uint8_t>(high << 4 | low);
    }
    return out;
}

std::uint64_t decode_frequency_bcd(std::span<const std::uint8_t, 5> bytes) {
    std::uint64_t hz = 0;
    std::uint64_t weight = 1;
    for (std::uint8_t byte : bytes) {
        hz += bcd_pair(byte) * weight;
        weight *= 100;
    }
    return hz;
}

std::array<std::uint8_t, 2> encode_level_bcd(std::uint8_t value) {
    const auto hundreds = static_cast<std::uint8_t>(value / 100);
    const auto tens = static_cast<std::uint8_t>(value / 10 % 10);
    const auto units = static_cast<std::uint8_t>(value % 10);
    return {hundreds, static_cast<std::uint8_t>(tens << 4 | units)};
}

std::uint8_t decode_bcd_level(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return 0;
    }
    if (bytes.size() == 1) {
        return bcd_pair(bytes[0]);
    }
    // Wrapping 32-bit arithmetic, as the radio's level replies are never that long anyway.
    std::uint32_t sum = 0;
    std::uint32_t weight = 1;
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {
        sum += bcd_pair(*it) * weight;
        weight *= 100;
    }
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(sum, 255));
}

std::optional<Bytes> take_civ_frame(Bytes& buffer, const CivAddressTest& accept) {
    while (buffer.size() >= 2) {
        const auto preamble = find_preamble(buffer.begin(), buffer.end());
        if (preamble == buffer.end()) {
            // No preamble at all; the last byte may be the first FE of one on its way.
            if (buffer.size() > kReadBlockSize) {
                buffer.erase(buffer.begin(), buffer.end() - 1);
            }
            return std::nullopt;
        }
        // A run of FE is one preamble, as a radio reads its wake-up run.
        const auto content =
            std::find_if(preamble, buffer.end(), [](std::uint8_t b) { return b != kPreamble; });
        if (content == buffer.end()) {
            buffer.erase(buffer.begin(), buffer.end() - 2);
            return std::nullopt;
        }
        const auto start = content - 2;
        // A frame ends at its FD; a preamble before it means the frame was cut short (a lost
        // byte, a writer that died mid-frame), and the frame after it starts there.
        const auto end = std::find(content, buffer.end(), kEndOfMessage);
        const auto next = find_preamble(content, end);
        if (next != end) {
            buffer.erase(buffer.begin(), next);
            continue;
        }
        if (end == buffer.end()) {
            buffer.erase(buffer.begin(), start);
            // Incomplete frame: wait, unless it has grown too big to ever be one.
            if (buffer.size() > kReadBlockSize) {
                buffer.erase(buffer.begin(), buffer.end() - 1);
            }
            return std::nullopt;
        }
        Bytes frame(start, end + 1);
        buffer.erase(buffer.begin(), end + 1);
        if (frame.size() < kMinFrameSize || !accept(frame[2], frame[3])) {
            continue;
        }
        return frame;
    }
    return std::nullopt;
}

} // namespace talvane
