// CI-V frames and the packed-BCD number forms of the link: pure functions over bytes, shared by
// the CAT link thread and the CAT bridge.
//
// A frame is FE FE <to> <from> <command> [<sub-command>] <data...> FD.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "comm/civ_types.hpp"

namespace talvane {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kPreamble = 0xFE;
inline constexpr std::uint8_t kEndOfMessage = 0xFD;
inline constexpr std::uint8_t kAck = 0xFB;  // "OK" reply
inline constexpr std::uint8_t kNack = 0xFA; // "NG" reply

// Preamble, two addresses, command, FD: nothing shorter is a frame.
inline constexpr std::size_t kMinFrameSize = 6;
// A reader reads at most this many bytes at a time, and trims its buffer only beyond it.
inline constexpr std::size_t kReadBlockSize = 1024;
// What a reader's receive buffer may hold at most: one block kept, one block read.
inline constexpr std::size_t kScanBufferLimit = 2 * kReadBlockSize;

// FE FE to E0 command [sub] data FD. The source is always the controller, E0.
Bytes build_civ_frame(std::uint8_t to, std::uint8_t command,
                      std::optional<std::uint8_t> sub_command = std::nullopt,
                      std::span<const std::uint8_t> data = {});

// Ten decimal digits, two per byte, lowest pair first. Digits above 1 GHz are lost.
std::array<std::uint8_t, 5> encode_frequency_bcd(std::uint64_t hz);
// The inverse; nibbles A-F are not rejected and count as 10-15. Takes the first five bytes.
std::uint64_t decode_frequency_bcd(std::span<const std::uint8_t, 5> bytes);

// 0-255 as two packed-BCD bytes, most significant first: 128 is 01 28.
std::array<std::uint8_t, 2> encode_level_bcd(std::uint8_t value);
// Any number of BCD bytes, last one least significant, capped at 255; none gives 0.
std::uint8_t decode_bcd_level(std::span<const std::uint8_t> bytes);

// The reader's own acceptance of a frame, from its destination and source addresses.
using CivAddressTest = std::function<bool(std::uint8_t to, std::uint8_t from)>;

// Cuts the next acceptable frame out of the front of `buffer`. Junk before a frame leaves
// with it; short frames and frames failing `accept` are dropped on the way. A run of FE bytes
// counts as one preamble (the frame is handed over with exactly two), and a preamble inside an
// unfinished frame starts a new frame: the bytes before it are dropped, since CI-V data never
// holds FE. Answers nothing when no complete frame is left; the buffer then keeps only the
// unfinished frame from its preamble on, or its last byte when there is no preamble or that
// frame has grown beyond kReadBlockSize. Call it until it answers nothing after every read of
// at most kReadBlockSize bytes: the buffer then never holds more than kScanBufferLimit bytes.
std::optional<Bytes> take_civ_frame(Bytes& buffer, const CivAddressTest& accept);

} // namespace talvane
