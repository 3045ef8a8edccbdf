// Frame scan and decoding of the radio's traffic at its busiest: the scope streaming 19
// sweeps a second (475 points each) between the answers to the link's polls, as the fake
// radio sends them. The wire carries at most 11,520 bytes a second at 115,200 baud; the
// "wire_s" counter is the seconds of such a saturated wire digested per second of CPU, that
// is how many times faster than the wire the link decodes.
#include <benchmark/benchmark.h>

#include "comm/cat_decoder.hpp"
#include "comm/civ_frame.hpp"
#include "support/fake_radio.hpp"

namespace {

using talvane::Bytes;
using talvane::test::civ_frame;

// One second of the radio's output: 19 sweeps, and the replies to about 22 meter polls,
// 11 push-to-talk polls and 7 rotation steps, spread between them.
Bytes one_second_of_traffic() {
    const std::uint8_t rr = 0x94;
    const std::vector<Bytes> replies = {
        civ_frame(0xE0, rr, {0x15, 0x01, 0x00, 0x00}),
        civ_frame(0xE0, rr, {0x15, 0x02, 0x01, 0x20}),
        civ_frame(0xE0, rr, {0x1C, 0x00, 0x00}),
        civ_frame(0xE0, rr, {0x15, 0x01, 0x00, 0x00}),
        civ_frame(0xE0, rr, {0x03, 0x00, 0x40, 0x07, 0x14, 0x00}),
        civ_frame(0xE0, rr, {0x15, 0x02, 0x00, 0x95}),
        civ_frame(0xE0, rr, {0x04, 0x01, 0x02}),
        civ_frame(0xE0, rr, {0x14, 0x01, 0x01, 0x28}),
        civ_frame(0xE0, rr, {0xFB}),
    };
    Bytes stream;
    std::size_t next_reply = 0;
    for (std::uint32_t sweep = 0; sweep < 19; ++sweep) {
        const Bytes points = talvane::test::make_sweep_points(sweep);
        for (const Bytes& piece : talvane::test::make_scope_sweep(rr, 14'074'000, 25'000, points)) {
            stream.insert(stream.end(), piece.begin(), piece.end());
        }
        for (int i = 0; i < 2; ++i, ++next_reply) {
            const Bytes& r = replies[next_reply % replies.size()];
            stream.insert(stream.end(), r.begin(), r.end());
        }
    }
    return stream;
}

void BM_ScanAndDecode(benchmark::State& state) {
    const Bytes stream = one_second_of_traffic();
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const talvane::CivAddressTest accept = [](std::uint8_t to, std::uint8_t from) {
        return (to == 0xE0 || to == 0x00) && from == 0x94;
    };
    talvane::CatDecoder decoder(74'800'000);
    talvane::EncoderState shared;
    Bytes buffer;
    buffer.reserve(2 * talvane::kReadBlockSize);
    std::size_t lines = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            const std::size_t n = std::min(chunk, stream.size() - at);
            buffer.insert(buffer.end(), stream.begin() + at, stream.begin() + at + n);
            while (auto frame = talvane::take_civ_frame(buffer, accept)) {
                if (auto event = decoder.decode(*frame, shared)) {
                    lines += event->kind == talvane::CatEvent::Kind::ScopeData;
                    benchmark::DoNotOptimize(event);
                }
            }
        }
    }
    if (lines != 19 * static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("not every sweep became a scope line");
    }
    const double bytes = double(stream.size()) * double(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["wire_s"] = benchmark::Counter(bytes / 11'520.0, benchmark::Counter::kIsRate);
    state.counters["stream_bytes"] = double(stream.size());
}

// 1024: a full read block; 115: what 10 ms of a saturated 115,200-baud line delivers.
BENCHMARK(BM_ScanAndDecode)->Arg(1024)->Arg(115)->Arg(16);

} // namespace

BENCHMARK_MAIN();
