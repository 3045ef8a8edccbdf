/*
 * Checks the bridge that answers client programs on the radio's behalf. answer_bridge_request
 * takes one client frame, a BridgeCache of the last reported frequency and mode, the radio address
 * and a model's frequency ceiling. It returns the reply frame and, optionally, a command to pass
 * on to the radio. Reads are answered from the cache, frequency and push-to-talk sets are
 * forwarded, and the other commands tried get a refusal. The second test shows that
 * update_bridge_cache changes the cache on frequency and mode reports and on none of the other
 * events tried.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comm/cat_bridge.hpp"
#include "support/cat_printing.hpp"
#include "support/fake_radio.hpp"

namespace talvane {
namespace {

// Frequency ceilings in hertz. A 146,000,000 Hz set is forwarded under kIc9700Ceiling but not
// under kIc7300Ceiling.
constexpr std::uint64_t kIc7300Ceiling = 74'800'000;
constexpr std::uint64_t kIc9700Ceiling = 1'300'000'000;

std::string hex(const Bytes& b) {
    // Each byte is printed as two upper-case hex digits joined by spaces, so a failed comparison
    // shows the whole frame.
    return fmt::format("{:02X}", fmt::join(b, " "));
}

// A client request to the radio at `rr`, and the radio's answer to it.
Bytes request(std::initializer_list<std::uint8_t> body, std::uint8_t rr = 0x94) {
    // Requests go to the radio from E0 and answers come back the other way, so the radio address
    // sits at index 2 of a request, which is where the loop below reads it.
    return test::civ_frame(rr, 0xE0, body);
}
Bytes answer(std::initializer_list<std::uint8_t> body, std::uint8_t rr = 0x94) {
    return test::civ_frame(0xE0, rr, body);
}

// FB is the acceptance a client receives, FA the refusal.
const Bytes kOk = answer({0xFB});
const Bytes kNg = answer({0xFA});

// Field order is frequency, mode, filter, data flag, unlike CatEvent::mode_report, which takes the
// filter first.
BridgeCache cache_with(std::uint64_t hz, Mode mode, std::uint8_t filter, bool data) {
    return BridgeCache{hz, mode, filter, data};
}

TEST(BridgeAnswer, AnswersFromTheCacheForwardsSetsAndRefusesTheRest) {
    const BridgeCache fresh;
    const BridgeCache data_usb2 = cache_with(7'074'000, Mode::Usb, 2, true);
    struct Case {
        const char* name;
        Bytes request;
        BridgeCache cache;
        std::uint64_t ceiling;
        std::optional<CatCommand> forward;
        Bytes reply;
    };
    // Frequencies are five little-endian BCD bytes of two decimal digits each: 00 00 10 07 00
    // reads 7,100,000 Hz and 99 99 02 00 00 reads 29,999 Hz. A 05 set that is out of range or
    // short still gets FB but forwards nothing, while the same faults under 25 00 get FA; 30,000
    // Hz itself is accepted. Command 04 answers mode, filter, data, but 26 00 answers mode, data,
    // filter, as the data_usb2 rows show.
    const Case cases[] = {
        {"03 before any report", request({0x03}), fresh, kIc7300Ceiling, std::nullopt,
         answer({0x03, 0x00, 0x40, 0x07, 0x14, 0x00})},
        {"04 fresh", request({0x04}), fresh, kIc7300Ceiling, std::nullopt,
         answer({0x04, 0x01, 0x01})},
        {"04 data on", request({0x04}), data_usb2, kIc7300Ceiling, std::nullopt,
         answer({0x04, 0x01, 0x02, 0x01})},
        {"05 in range", request({0x05, 0x00, 0x00, 0x10, 0x07, 0x00}), fresh, kIc7300Ceiling,
         CatCommand::set_frequency(7'100'000), kOk},
        {"05 above the IC-7300", request({0x05, 0x00, 0x00, 0x00, 0x46, 0x01}), fresh,
         kIc7300Ceiling, std::nullopt, kOk},
        {"05 on an IC-9700", request({0x05, 0x00, 0x00, 0x00, 0x46, 0x01}, 0xA2), fresh,
         kIc9700Ceiling, CatCommand::set_frequency(146'000'000), answer({0xFB}, 0xA2)},
        {"05 below 30 kHz", request({0x05, 0x99, 0x99, 0x02, 0x00, 0x00}), fresh, kIc7300Ceiling,
         std::nullopt, kOk},
        {"05 short", request({0x05, 0x00, 0x00, 0x10, 0x07}), fresh, kIc7300Ceiling, std::nullopt,
         kOk},
        {"1C 00 on", request({0x1C, 0x00, 0x01}), fresh, kIc7300Ceiling, CatCommand::set_ptt(true),
         kOk},
        {"1C 00 off", request({0x1C, 0x00, 0x00}), fresh, kIc7300Ceiling,
         CatCommand::set_ptt(false), kOk},
        {"1C 00 read", request({0x1C, 0x00}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        {"1C 01 tuner", request({0x1C, 0x01, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        {"07 alone", request({0x07}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        {"07 00", request({0x07, 0x00}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        {"07 D0", request({0x07, 0xD0}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        // The selected-VFO commands of newer clients.
        {"25 00 read", request({0x25, 0x00}), data_usb2, kIc7300Ceiling, std::nullopt,
         answer({0x25, 0x00, 0x00, 0x40, 0x07, 0x07, 0x00})},
        {"25 00 set", request({0x25, 0x00, 0x00, 0x00, 0x10, 0x07, 0x00}), fresh, kIc7300Ceiling,
         CatCommand::set_frequency(7'100'000), kOk},
        {"25 00 set at 30 kHz", request({0x25, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}), fresh,
         kIc7300Ceiling, CatCommand::set_frequency(30'000), kOk},
        {"25 00 set above the ceiling", request({0x25, 0x00, 0x00, 0x00, 0x00, 0x46, 0x01}), fresh,
         kIc7300Ceiling, std::nullopt, kNg},
        {"25 00 set below 30 kHz", request({0x25, 0x00, 0x99, 0x99, 0x02, 0x00, 0x00}), fresh,
         kIc7300Ceiling, std::nullopt, kNg},
        {"25 00 set short", request({0x25, 0x00, 0x00, 0x00, 0x10, 0x07}), fresh, kIc7300Ceiling,
         std::nullopt, kNg},
        {"25 01 read", request({0x25, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        {"25 01 set", request({0x25, 0x01, 0x00, 0x00, 0x10, 0x07, 0x00}), fresh, kIc7300Ceiling,
         std::nullopt, kNg},
        {"26 00 read", request({0x26, 0x00}), data_usb2, kIc7300Ceiling, std::nullopt,
         answer({0x26, 0x00, 0x01, 0x01, 0x02})},
        {"26 00 read fresh", request({0x26, 0x00}), fresh, kIc7300Ceiling, std::nullopt,
         answer({0x26, 0x00, 0x01, 0x00, 0x01})},
        {"26 00 set", request({0x26, 0x00, 0x01, 0x00, 0x01}), fresh, kIc7300Ceiling, std::nullopt,
         kNg},
        {"26 01 read", request({0x26, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kOk},
        {"19 00", request({0x19, 0x00}, 0xA4), fresh, kIc9700Ceiling, std::nullopt,
         answer({0x19, 0x00, 0xA4}, 0xA4)},
        // Everything else is refused, so a client knows its set did not happen.
        {"06 mode set", request({0x06, 0x01, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kNg},
        {"18 power", request({0x18, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kNg},
        {"0F split", request({0x0F}), fresh, kIc7300Ceiling, std::nullopt, kNg},
        {"14 01 level", request({0x14, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kNg},
        {"1A 03 filter width", request({0x1A, 0x03}), fresh, kIc7300Ceiling, std::nullopt, kNg},
        {"19 01", request({0x19, 0x01}), fresh, kIc7300Ceiling, std::nullopt, kNg},
        {"27 15", request({0x27, 0x15}), fresh, kIc7300Ceiling, std::nullopt, kNg},
    };
    for (const Case& c : cases) {
        // The 19 00 answer echoes this address, so a request sent to A4 is answered with A4.
        const std::uint8_t rr = c.request[2];
        // The ceiling comes from each case, so the same 146 MHz frame is checked against both
        // models.
        const BridgeAnswer a = answer_bridge_request(c.request, c.cache, rr, c.ceiling);
        EXPECT_EQ(hex(a.reply), hex(c.reply)) << c.name;
        // Commands are compared through describe so a mismatch prints readably; both sides fall
        // back to "nothing" when no command is forwarded.
        EXPECT_EQ(a.forward ? describe(*a.forward) : "nothing",
                  c.forward ? describe(*c.forward) : "nothing")
            << c.name;
    }
}

TEST(BridgeCache, FollowsFrequencyAndModeReportsOnly) {
    BridgeCache cache;
    // A fresh cache holds 14,074,000 Hz, USB, filter 1 and data off, which is also what the 03 and
    // 04 rows answer before any report.
    EXPECT_EQ(cache, cache_with(14'074'000, Mode::Usb, 1, false));
    update_bridge_cache(cache, CatEvent::frequency_report(7'100'000));
    // mode_report takes filter, mode and data flag in that order, so this sets filter 3, CW and
    // data on.
    update_bridge_cache(cache, CatEvent::mode_report(3, Mode::Cw, true));
    const BridgeCache reported = cache_with(7'100'000, Mode::Cw, 3, true);
    EXPECT_EQ(cache, reported);
    for (const CatEvent& other :
         {CatEvent::with_flag(CatEvent::Kind::Ptt, true), CatEvent::scope_span(5'000),
          CatEvent::meter_reading(2, 100), CatEvent::link_lost("x"),
          CatEvent::with_value(CatEvent::Kind::ActiveVfo, 1)}) {
        // None of these events is a frequency or mode report, so each one must leave the cache as
        // reported.
        update_bridge_cache(cache, other);
    }
    EXPECT_EQ(cache, reported);
}

} // namespace
} // namespace talvane
