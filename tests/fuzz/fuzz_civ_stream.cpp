// Bytes from the radio and from a bridge client, read in blocks as the two readers do: the
// scan keeps its buffer bounded and hands over only whole frames, the decoder's events and the
// bridge's answers stay within their ranges.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "comm/cat_bridge.hpp"
#include "comm/cat_decoder.hpp"
#include "comm/cat_encoder.hpp"
#include "comm/cat_link.hpp"
#include "comm/civ_frame.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace talvane;

constexpr std::uint8_t kRadio = 0x94;
constexpr std::uint64_t kCeiling = 74'800'000;

void check_whole_frame(const Bytes& frame, const CivAddressTest& accept) {
    FUZZ_CHECK(frame.size() >= kMinFrameSize);
    FUZZ_CHECK(frame[0] == kPreamble && frame[1] == kPreamble);
    FUZZ_CHECK(frame.back() == kEndOfMessage);
    FUZZ_CHECK(std::find(frame.begin(), frame.end(), kEndOfMessage) == frame.end() - 1);
    // One preamble, and no other inside: a frame cut short never joins the next one.
    FUZZ_CHECK(std::adjacent_find(frame.begin() + 1, frame.end(), [](auto a, auto b) {
                   return a == kPreamble && b == kPreamble;
               }) == frame.end());
    FUZZ_CHECK(accept(frame[2], frame[3]));
}

void check_event(const CatEvent& event, const CatDecoder& decoder) {
    using K = CatEvent::Kind;
    FUZZ_CHECK(decoder.scope_assembly().size() <= kMaxScopeLinePoints);
    switch (event.kind) {
    case K::Frequency:
        FUZZ_CHECK(event.frequency >= kLowestFrequencyHz && event.frequency <= kCeiling);
        break;
    case K::ScopeData:
        FUZZ_CHECK(!event.line.empty() && event.line.size() <= kMaxScopeLinePoints);
        break;
    case K::ScopeSpan:
        FUZZ_CHECK(event.span >= 5'000 && event.span <= 1'000'000);
        break;
    case K::LinkLost:
    case K::BridgeEnded:
        FUZZ_CHECK(false); // only the threads themselves give up
        break;
    default:
        break;
    }
    (void)describe(event);
}

void check_answer(const BridgeAnswer& answer) {
    // The answer is one frame from the radio to the controller, whole as the client reads it.
    Bytes reply = answer.reply;
    const CivAddressTest client = [](std::uint8_t to, std::uint8_t from) {
        return to == kControllerAddress && from == kRadio;
    };
    auto taken = take_civ_frame(reply, client);
    FUZZ_CHECK(taken && *taken == answer.reply && reply.empty());
    if (answer.forward) {
        using C = CatCommand::Kind;
        FUZZ_CHECK(answer.forward->kind == C::SetFrequency || answer.forward->kind == C::SetPtt);
        if (answer.forward->kind == C::SetFrequency) {
            FUZZ_CHECK(answer.forward->frequency >= kLowestFrequencyHz &&
                       answer.forward->frequency <= kCeiling);
        }
    }
}

// Reads of `block` bytes from the stream repeated end to end, as one reader gets them, until
// three blocks more than the stream have gone in: so a short input is also a long flood.
template <class OnFrame>
void read_stream(std::span<const std::uint8_t> stream, std::size_t block,
                 const CivAddressTest& accept, OnFrame on_frame) {
    Bytes buffer;
    std::size_t at = 0;
    for (std::size_t fed = 0; fed < stream.size() + 3 * kReadBlockSize; fed += block) {
        for (std::size_t i = 0; i < block; ++i, at = (at + 1) % stream.size()) {
            buffer.push_back(stream[at]);
        }
        FUZZ_CHECK(buffer.size() <= kScanBufferLimit);
        while (auto frame = take_civ_frame(buffer, accept)) {
            check_whole_frame(*frame, accept);
            on_frame(*frame);
        }
        FUZZ_CHECK(buffer.size() <= kReadBlockSize);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte chooses the read size (16 to 1024 bytes), the rest is the stream.
    const std::size_t block = std::min(16 + std::size_t{data[0]} * 4, kReadBlockSize);
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    CatDecoder decoder(kCeiling);
    EncoderState shared;
    BridgeCache cache;
    const CivAddressTest link = [](std::uint8_t to, std::uint8_t from) {
        return (to == kControllerAddress || to == kBroadcastAddress) && from == kRadio;
    };
    read_stream(stream, block, link, [&](const Bytes& frame) {
        if (auto event = decoder.decode(frame, shared)) {
            check_event(*event, decoder);
            update_bridge_cache(cache, *event);
        }
    });

    const CivAddressTest bridge = [](std::uint8_t to, std::uint8_t from) {
        return to == kRadio && from == kControllerAddress;
    };
    read_stream(stream, block, bridge, [&](const Bytes& frame) {
        check_answer(answer_bridge_request(frame, cache, kRadio, kCeiling));
    });

    // The number forms read back what they wrote.
    std::uint64_t hz = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(8, stream.size()); ++i) {
        hz = hz << 8 | stream[i];
    }
    FUZZ_CHECK(decode_frequency_bcd(encode_frequency_bcd(hz)) == hz % 10'000'000'000u);
    const auto level = encode_level_bcd(data[0]);
    FUZZ_CHECK(decode_bcd_level(level) == data[0]);
    return 0;
}
