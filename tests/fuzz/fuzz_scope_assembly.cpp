// Series of scope waveform pieces in any order and of any length, lost pieces 01 included: the
// assembled line never outgrows any model's sweep, and each line handed over holds exactly the
// points gathered since the last piece 01 or the last line dropped for its length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "comm/cat_decoder.hpp"
#include "comm/cat_encoder.hpp"
#include "fuzz_check.hpp"

using namespace talvane;

namespace {

struct Assembly {
    CatDecoder decoder{74'800'000};
    EncoderState shared;
    Bytes expected; // what the decoder's assembly should hold

    void send_piece(std::uint8_t q, std::span<const std::uint8_t> points) {
        Bytes frame{kPreamble, kPreamble, 0xE0, 0x94, 0x27, 0x00, 0x00, q, 0x11};
        frame.insert(frame.end(), points.begin(), points.end());
        frame.push_back(kEndOfMessage);

        if (q == 0x01) {
            expected.clear();
        } else if (q >= 0x02 && q <= 0x11) {
            expected.insert(expected.end(), points.begin(), points.end());
            if (expected.size() > kMaxScopeLinePoints) {
                expected.clear();
            }
        }
        const auto event = decoder.decode(frame, shared);
        FUZZ_CHECK(decoder.scope_assembly() == expected);
        FUZZ_CHECK(decoder.scope_assembly().size() <= kMaxScopeLinePoints);
        if (q == 0x11 && !expected.empty()) {
            FUZZ_CHECK(event && event->kind == CatEvent::Kind::ScopeData &&
                       event->line == expected);
        } else if (event) {
            // Only a piece 01 in a centre mode reports a span; nothing else comes out.
            FUZZ_CHECK(q == 0x01 && event->kind == CatEvent::Kind::ScopeSpan);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    Assembly assembly;
    // Each piece: its sequence byte, a point count, then the points (for piece 01, the mode and
    // span fields). The series is sent four times, so that a short one also runs long.
    for (int round = 0; round < 4; ++round) {
        for (std::size_t at = 0; at + 2 <= size;) {
            const std::size_t count = std::min<std::size_t>(input[at + 1], size - at - 2);
            assembly.send_piece(input[at], input.subspan(at + 2, count));
            at += 2 + count;
        }
    }
    return 0;
}
