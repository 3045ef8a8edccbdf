/*
 * Tests the CI-V frame helpers: building a request frame, five-byte BCD frequency coding, BCD
 * level coding, and cutting whole frames out of a growing receive buffer. The build cases show the
 * layout as two FE bytes, destination, source E0, command, the optional subcommand, the data, then
 * FD. take_civ_frame is given the buffer and an address test. Each call removes and returns at
 * most one accepted frame and leaves the unfinished tail for the next read. The flood suite checks
 * that the buffer stays bounded while FD never arrives and that whole frames still pass
 * afterwards.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comm/civ_frame.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

// Formats each byte as two upper-case hex digits joined by spaces, so {0xFE, 0x07} gives "FE 07"
// and a failed comparison prints readable frames.
std::string hex(const Bytes& b) {
    return fmt::format("{:02X}", fmt::join(b, " "));
}

TEST(BuildCivFrame, LaysOutPreambleAddressesCommandAndData) {
    struct Case {
        std::uint8_t to, command;
        std::optional<std::uint8_t> sub;
        Bytes data, expected;
    };
    // The source byte is E0 in every expected frame whatever the destination; std::nullopt leaves
    // the subcommand byte out, while a subcommand of 0x00 is still written (third case).
    const Case cases[] = {
        {0x94, 0x07, std::nullopt, {}, {0xFE, 0xFE, 0x94, 0xE0, 0x07, 0xFD}},
        {0x94, 0x14, 0x01, {0x02, 0x55}, {0xFE, 0xFE, 0x94, 0xE0, 0x14, 0x01, 0x02, 0x55, 0xFD}},
        {0xA2, 0x1C, 0x00, {}, {0xFE, 0xFE, 0xA2, 0xE0, 0x1C, 0x00, 0xFD}},
        {0x88, 0x11, std::nullopt, {0x20}, {0xFE, 0xFE, 0x88, 0xE0, 0x11, 0x20, 0xFD}},
    };
    for (const Case& c : cases) {
        // Comparing hex strings rather than byte vectors makes a failure print both frames as hex.
        EXPECT_EQ(hex(build_civ_frame(c.to, c.command, c.sub, c.data)), hex(c.expected));
    }
}

TEST(FrequencyBcd, EncodesLowestPairFirstAndDecodesBack) {
    struct Case {
        std::uint64_t hz;
        std::array<std::uint8_t, 5> bytes;
    };
    // Each byte holds two decimal digits, lowest pair first: 14'074'000 is the digits 0014074000,
    // cut from the low end into 00, 40, 07, 14, 00; 1'296'000'000 gives 00, 00, 00, 96, 12.
    const Case cases[] = {
        {14'074'000, {0x00, 0x40, 0x07, 0x14, 0x00}},
        {7'100'000, {0x00, 0x00, 0x10, 0x07, 0x00}},
        {145'500'000, {0x00, 0x00, 0x50, 0x45, 0x01}},
        {1'296'000'000, {0x00, 0x00, 0x00, 0x96, 0x12}},
        {30'000, {0x00, 0x00, 0x03, 0x00, 0x00}},
        {9'876'543'210, {0x10, 0x32, 0x54, 0x76, 0x98}},
    };
    for (const Case& c : cases) {
        // The streamed frequency labels a failure with the case that broke.
        EXPECT_EQ(encode_frequency_bcd(c.hz), c.bytes) << c.hz;
        EXPECT_EQ(decode_frequency_bcd(c.bytes), c.hz) << c.hz;
    }
}

TEST(FrequencyBcd, KeepsOnlyTenDigitsAndDoesNotValidateNibbles) {
    // Eleven digits go in but only the lower ten, 2345678901, fit in five bytes: pairs 01, 89, 67,
    // 45, 23, so the leading 1 is lost.
    EXPECT_EQ(encode_frequency_bcd(12'345'678'901),
              (std::array<std::uint8_t, 5>{0x01, 0x89, 0x67, 0x45, 0x23}));
    // A nibble of A-F counts as 10-15.
    const std::array<std::uint8_t, 5> odd{0x0A, 0xF0, 0x00, 0x00, 0x00};
    // Decoding takes each nibble as a digit: 0x0A is 0×10+10 = 10, and 0xF0 is 15×10+0 = 150 at
    // the hundreds place, so 10 + 15000 = 15010.
    EXPECT_EQ(decode_frequency_bcd(odd), 10u + 150u * 100u);
}

TEST(LevelBcd, EncodesHundredsThenTensAndUnits) {
    // The first byte holds the hundreds digit alone and the second packs tens and units: 128
    // becomes 0x01, 0x28 and 255 becomes 0x02, 0x55.
    const std::pair<std::uint8_t, std::array<std::uint8_t, 2>> cases[] = {
        {0, {0x00, 0x00}},   {60, {0x00, 0x60}},  {99, {0x00, 0x99}},
        {100, {0x01, 0x00}}, {128, {0x01, 0x28}}, {255, {0x02, 0x55}},
    };
    for (const auto& [value, bytes] : cases) {
        EXPECT_EQ(encode_level_bcd(value), bytes) << int(value);
    }
}

TEST(LevelBcd, DecodesAnyCountLastByteLeastSignificantCappedAt255) {
    // Bytes are read as decimal pairs with the last byte least significant: {0x03, 0x00} is 300
    // and {0x01, 0x00, 0x00} is 10000, both capped to 255; an empty list is 0 and {0x00, 0x0A}
    // reads the A nibble as 10.
    const std::pair<Bytes, int> cases[] = {
        {{}, 0},
        {{0x45}, 45},
        {{0xFF}, 165}, // one byte: no cap needed, nibbles unchecked
        {{0x00, 0x60}, 60},
        {{0x01, 0x28}, 128},
        {{0x02, 0x55}, 255},
        {{0x02, 0x41}, 241},
        {{0x03, 0x00}, 255},
        {{0x09, 0x99}, 255},
        {{0x00, 0x01, 0x28}, 128},
        {{0x01, 0x00, 0x00}, 255},
        {{0x00, 0x0A}, 10},
    };
    for (const auto& [bytes, value] : cases) {
        EXPECT_EQ(decode_bcd_level(bytes), value) << hex(bytes);
    }
}

// The CAT link's test: replies to the controller or broadcasts, from an IC-7300.
const CivAddressTest from_7300 = [](std::uint8_t to, std::uint8_t from) {
    // Only frames from address 94 sent to E0 or 00 pass, so the radio's echo of our own request
    // (to 94, from E0) is refused.
    return (to == 0xE0 || to == 0x00) && from == 0x94;
};

// Joins the parts in the order given, for building buffers out of named pieces.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// n copies of one byte, for filler and flood blocks.
Bytes repeat(std::size_t n, std::uint8_t byte) {
    return Bytes(n, byte);
}

TEST(TakeCivFrame, CutsFramesAndTrimsOnlyBeyond1024Bytes) {
    // A reply from 94 to E0, command 03, carrying 14'074'000 in the BCD order tested above.
    const Bytes freq = {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD};
    const Bytes ack = {0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
    // A frame cut before its FD, used to check what a buffer keeps waiting.
    const Bytes half = {0xFE, 0xFE, 0xE0, 0x94, 0x04};
    struct Case {
        const char* name;
        Bytes buffer;
        std::vector<Bytes> frames;
        Bytes left;
    };
    // The cases show that bytes before a preamble are dropped and bytes after an FD wait. A buffer
    // with no usable preamble is left alone up to 1024 bytes; past that only its last byte stays,
    // because it may start the next preamble. A run of FE bytes counts as one preamble, and a new
    // preamble ends a frame that has no FD. Frames too short to hold a command, or with an address
    // the test refuses, are dropped.
    const Case cases[] = {
        {"junk, frame, half frame", concat({{0x12, 0x34, 0xFD}, freq, half}), {freq}, half},
        {"several frames in order", concat({freq, ack, freq}), {freq, ack, freq}, {}},
        {"bytes after FD wait", concat({ack, {0x01, 0xFE}}), {ack}, {0x01, 0xFE}},
        {"single byte", {0xFE}, {}, {0xFE}},
        {"1025 bytes without preamble keep the last",
         concat({repeat(1024, 0x11), {0xFE}}),
         {},
         {0xFE}},
        {"1024 bytes without preamble untouched", repeat(1024, 0x11), {}, repeat(1024, 0x11)},
        {"FE 00 pairs are no preamble", concat({repeat(1023, 0x00), {0xFE, 0x00}}), {}, {0x00}},
        {"bytes before an unterminated frame leave",
         concat({{0x01, 0x02}, {0xFE, 0xFE}, repeat(1022, 0x33)}),
         {},
         concat({{0xFE, 0xFE}, repeat(1022, 0x33)})},
        {"a long unterminated frame gives way to the next preamble",
         concat({{0xFE, 0xFE}, repeat(1100, 0x33), half}),
         {},
         half},
        {"an unterminated frame beyond 1024 bytes keeps the last byte",
         concat({{0xFE, 0xFE}, repeat(1100, 0x33)}),
         {},
         {0x33}},
        {"1024 with an unterminated frame untouched",
         concat({{0xFE, 0xFE}, repeat(1022, 0x33)}),
         {},
         concat({{0xFE, 0xFE}, repeat(1022, 0x33)})},
        {"five-byte frame dropped", concat({{0xFE, 0xFE, 0xE0, 0x94, 0xFD}, ack}), {ack}, {}},
        {"a run of FE is one preamble",
         concat({{0xFE, 0xFE, 0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD}, ack}),
         {ack, ack},
         {}},
        {"a preamble cuts a frame short",
         concat({{0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40}, ack}),
         {ack},
         {}},
        {"a preamble run cuts a frame short", concat({half, {0xFE}, freq}), {freq}, {}},
        {"a lone preamble before a frame", concat({{0xFE, 0xFE}, freq}), {freq}, {}},
        {"a cut frame waits for the next preamble",
         concat({ack, {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x01, 0xFE}}),
         {ack},
         {0xFE, 0xFE, 0xE0, 0x94, 0x1C, 0x00, 0x01, 0xFE}},
        {"only preamble bytes keep two", repeat(5, 0xFE), {}, {0xFE, 0xFE}},
        {"broadcast accepted",
         {0xFE, 0xFE, 0x00, 0x94, 0x00, 0, 0, 0x10, 0x07, 0, 0xFD},
         {{0xFE, 0xFE, 0x00, 0x94, 0x00, 0, 0, 0x10, 0x07, 0, 0xFD}},
         {}},
        {"other source dropped", concat({{0xFE, 0xFE, 0xE0, 0x98, 0xFB, 0xFD}, ack}), {ack}, {}},
        {"own echo dropped", concat({{0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD}, ack}), {ack}, {}},
    };
    for (const Case& c : cases) {
        // A copy, because take_civ_frame removes from the buffer it is given.
        Bytes buffer = c.buffer;
        std::vector<Bytes> taken;
        // Each call takes the next accepted frame out of the buffer; the loop ends once no
        // complete accepted frame remains.
        while (auto frame = take_civ_frame(buffer, from_7300)) {
            taken.push_back(*frame);
        }
        EXPECT_EQ(taken, c.frames) << c.name;
        // The remainder shows what the cutter keeps waiting for the next read.
        EXPECT_EQ(buffer, c.left) << c.name;
    }
}

// The bridge's test: requests from a controller to the IC-7300.
const CivAddressTest to_7300 = [](std::uint8_t to, std::uint8_t from) {
    // The reverse of from_7300: only requests from E0 to 94 pass, as a radio-side bridge sees
    // them.
    return to == 0x94 && from == 0xE0;
};

struct FloodCase {
    const char* name;
    // Points at one of the two address tests defined in this file, which last for the whole
    // program.
    const CivAddressTest* accept;
    Bytes block; // one read, repeated
    Bytes frame; // what the reader accepts once the flood is over
};

using test::PrintTo;

// Parameterised over FloodCase so each flood shape runs against both address tests.
class TakeCivFrameFlood : public testing::TestWithParam<FloodCase> {};

// Reads of preamble bytes that never meet an FD: the buffer stays within two read blocks and
// real frames still get through afterwards.
TEST_P(TakeCivFrameFlood, KeepsTheBufferWithinTwoBlocks) {
    const FloodCase& c = GetParam();
    Bytes buffer;
    // Three reads make the buffer pass any one-read size unless each take call trims it.
    for (int read = 0; read < 3; ++read) {
        buffer.insert(buffer.end(), c.block.begin(), c.block.end());
        // Appending one block must never take the buffer past kScanBufferLimit, so the previous
        // take must already have trimmed it.
        EXPECT_LE(buffer.size(), kScanBufferLimit) << read;
        // No FD ever arrives in a flood block, so no frame can come out.
        EXPECT_FALSE(take_civ_frame(buffer, *c.accept)) << read;
        // After the take the leftover must fit within kReadBlockSize, ready for the next block.
        EXPECT_LE(buffer.size(), kReadBlockSize) << read;
    }
    // The first frame after the flood may join the preamble left waiting; the next is whole.
    for (int copy = 0; copy < 2; ++copy) {
        buffer.insert(buffer.end(), c.frame.begin(), c.frame.end());
    }
    std::vector<Bytes> taken;
    while (auto frame = take_civ_frame(buffer, *c.accept)) {
        taken.push_back(*frame);
    }
    // ASSERT rather than EXPECT, so that back() is never called on an empty vector.
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), c.frame);
    // The second copy ends on FD, so nothing may remain after it.
    EXPECT_TRUE(buffer.empty());
}

// The same 14'074'000 reply as in the cut tests, addressed to the controller.
const Bytes kLinkReply = {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD};
// A bare read request from E0 to 94 with command 03 and no data, the smallest frame the bridge
// test accepts.
const Bytes kBridgeRequest = {0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD};

// Two flood shapes per direction: a stray FF then 1024 FE bytes, and 1024-byte frames that start
// with a preamble and addresses but never end.
INSTANTIATE_TEST_SUITE_P(
    , TakeCivFrameFlood,
    testing::Values(
        FloodCase{"LinkFF1024FE", &from_7300, concat({{0xFF}, repeat(1024, 0xFE)}), kLinkReply},
        FloodCase{"BridgeFF1024FE", &to_7300, concat({{0xFF}, repeat(1024, 0xFE)}), kBridgeRequest},
        FloodCase{"LinkUnterminatedFrames", &from_7300,
                  concat({{0xFE, 0xFE, 0xE0, 0x94, 0x27}, repeat(1019, 0x33)}), kLinkReply},
        FloodCase{"BridgeUnterminatedFrames", &to_7300,
                  concat({{0xFE, 0xFE, 0x94, 0xE0, 0x1C}, repeat(1019, 0x33)}), kBridgeRequest}),
    test::ByLabel());

// Feeds the reply one byte at a time, as a slow serial read would.
TEST(TakeCivFrame, FrameArrivingInPiecesIsTakenOnceComplete) {
    const Bytes freq = {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x40, 0x07, 0x14, 0x00, 0xFD};
    Bytes buffer;
    // Stops one short, so every byte but the closing FD has been pushed and checked.
    for (std::size_t i = 0; i + 1 < freq.size(); ++i) {
        buffer.push_back(freq[i]);
        EXPECT_FALSE(take_civ_frame(buffer, from_7300)) << i;
    }
    buffer.push_back(freq.back());
    EXPECT_EQ(take_civ_frame(buffer, from_7300), freq);
    EXPECT_TRUE(buffer.empty());
}

} // namespace
} // namespace talvane
