/*
 * Checks encode_cat_command, which turns one CatCommand into CatSteps for the link to carry out in
 * order: frame writes, pauses, flushes and a power-on step. The radio address is passed per call,
 * and an optional model command table moves the USB level items. An EncoderState passed by
 * reference carries the last filter, the data-mode flag and the transmit flag from one call to the
 * next. half_span_for maps a scope span to the half span written to the radio.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comm/cat_encoder.hpp"
#include "station/radio_model.hpp"
#include "support/cat_printing.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using namespace std::chrono_literals;
using K = CatCommand::Kind;

// Steps written as text, so that a mismatch shows every byte and pause at once.
std::string show(const std::vector<CatStep>& steps) {
    // Writes become bracketed hex frames and pauses their milliseconds, so "[...] 20ms " is one
    // frame followed by a 20 ms pause, and no steps give an empty string.
    std::string out;
    for (const CatStep& s : steps) {
        switch (s.kind) {
        case CatStep::Kind::Write:
            out += fmt::format("[{:02X}] ", fmt::join(s.bytes, " "));
            break;
        case CatStep::Kind::Pause:
            out += fmt::format("{}ms ", s.pause.count());
            break;
        case CatStep::Kind::Flush:
            out += "flush ";
            break;
        case CatStep::Kind::PowerOn:
            out += "power-on ";
            break;
        }
    }
    return out;
}

CatCommand level(K kind, std::uint8_t v) {
    return CatCommand::with_value(kind, v);
}
CatCommand flag(K kind, bool on) {
    return CatCommand::with_flag(kind, on);
}

// Every kind, encoded from a fresh state for an IC-7300 (94).
TEST(EncodeCatCommand, WritesEachKindWithItsPauses) {
    // Values go out as BCD of their decimal digits, 100 as 01 00 and 200 as 02 00. Only the ten
    // lowest digits of a frequency are kept, so 12,345,678,901 Hz is written 01 89 67 45 23. Any
    // VFO other than 0 selects 01, and the preamp value is written as given. Scope enable writes
    // both 27 10 and 27 11. A span is sent as its half after 27 14 00 00 and a 25 ms pause. Power
    // off flushes before its pause, and quit writes nothing.
    const std::pair<CatCommand, const char*> cases[] = {
        {CatCommand::set_frequency(14'074'000), "[FE FE 94 E0 05 00 40 07 14 00 FD] 20ms "},
        {CatCommand::set_frequency(12'345'678'901), "[FE FE 94 E0 05 01 89 67 45 23 FD] 20ms "},
        {CatCommand::set_mode(2, Mode::Usb), "[FE FE 94 E0 06 01 02 FD] 20ms "},
        {CatCommand::set_mode(3, Mode::Fm), "[FE FE 94 E0 06 05 03 FD] 20ms "},
        {CatCommand::set_data_mode(true), "[FE FE 94 E0 1A 06 01 01 FD] 20ms "},
        {CatCommand::set_data_mode(false), "[FE FE 94 E0 1A 06 00 00 FD] 20ms "},
        {CatCommand::set_ptt(true), "[FE FE 94 E0 1C 00 01 FD] 20ms "},
        {CatCommand::set_ptt(false), "[FE FE 94 E0 1C 00 00 FD] 20ms "},
        {CatCommand::select_vfo(0), "[FE FE 94 E0 07 00 FD] 20ms "},
        {CatCommand::select_vfo(1), "[FE FE 94 E0 07 01 FD] 20ms "},
        {CatCommand::select_vfo(7), "[FE FE 94 E0 07 01 FD] 20ms "},
        {CatCommand::exchange_vfo(), "[FE FE 94 E0 07 B0 FD] 20ms "},
        {CatCommand::equalize_vfo(), "[FE FE 94 E0 07 A0 FD] 20ms "},
        {CatCommand::set_split(true), "[FE FE 94 E0 0F 01 FD] 20ms "},
        {CatCommand::set_split(false), "[FE FE 94 E0 0F 00 FD] 20ms "},
        {level(K::SetAfGain, 0), "[FE FE 94 E0 14 01 00 00 FD] 20ms "},
        {level(K::SetRfGain, 99), "[FE FE 94 E0 14 02 00 99 FD] 20ms "},
        {level(K::SetSquelch, 100), "[FE FE 94 E0 14 03 01 00 FD] 20ms "},
        {level(K::SetMicGain, 128), "[FE FE 94 E0 14 0B 01 28 FD] 20ms "},
        {level(K::SetRfPower, 255), "[FE FE 94 E0 14 0A 02 55 FD] 20ms "},
        {level(K::SetCompLevel, 7), "[FE FE 94 E0 14 0E 00 07 FD] 20ms "},
        {level(K::SetMonitorLevel, 60), "[FE FE 94 E0 14 15 00 60 FD] 20ms "},
        {level(K::SetPreamp, 2), "[FE FE 94 E0 16 02 02 FD] 20ms "},
        {level(K::SetPreamp, 9), "[FE FE 94 E0 16 02 09 FD] 20ms "},
        {flag(K::SetAttenuator, true), "[FE FE 94 E0 11 20 FD] 20ms "},
        {flag(K::SetAttenuator, false), "[FE FE 94 E0 11 00 FD] 20ms "},
        {level(K::SetAgc, 3), "[FE FE 94 E0 16 12 03 FD] 20ms "},
        {flag(K::SetTuner, true), "[FE FE 94 E0 1C 01 01 FD] 20ms "},
        {flag(K::SetNoiseBlanker, true), "[FE FE 94 E0 16 22 01 FD] 20ms "},
        {flag(K::SetNoiseReduction, false), "[FE FE 94 E0 16 40 00 FD] 20ms "},
        {level(K::SetNoiseBlankerLevel, 200), "[FE FE 94 E0 14 12 02 00 FD] 20ms "},
        {level(K::SetNoiseReductionLevel, 45), "[FE FE 94 E0 14 06 00 45 FD] 20ms "},
        {CatCommand::set_scope_enabled(true),
         "[FE FE 94 E0 27 10 01 FD] 20ms [FE FE 94 E0 27 11 01 FD] 20ms "},
        {CatCommand::set_scope_enabled(false),
         "[FE FE 94 E0 27 10 00 FD] 20ms [FE FE 94 E0 27 11 00 FD] 20ms "},
        {CatCommand::set_scope_span(10'000),
         "[FE FE 94 E0 27 14 00 00 FD] 25ms [FE FE 94 E0 27 15 00 00 50 00 00 00 FD] 20ms "},
        {CatCommand::set_scope_span(1'000'000),
         "[FE FE 94 E0 27 14 00 00 FD] 25ms [FE FE 94 E0 27 15 00 00 00 50 00 00 FD] 20ms "},
        {CatCommand::set_power(false), "[FE FE 94 E0 18 00 FD] flush 20ms "},
        {level(K::SetUsbRxLevel, 128), "[FE FE 94 E0 1A 05 00 60 01 28 FD] 20ms "},
        {level(K::SetUsbTxLevel, 255), "[FE FE 94 E0 1A 05 00 65 02 55 FD] 20ms "},
        {CatCommand::quit(), ""},
    };
    // A fresh state per case, which is why data mode on writes filter 01.
    for (const auto& [command, expected] : cases) {
        EncoderState state;
        EXPECT_EQ(show(encode_cat_command(command, 0x94, state)), expected) << describe(command);
    }
}

// The USB levels at each model's own menu item; none where the item is not known.
struct UsbLevelCase {
    const char* name;
    RadioModel model;
    const char* rx;
    const char* tx;
};

class EncodeUsbLevels : public ::testing::TestWithParam<UsbLevelCase> {};

TEST_P(EncodeUsbLevels, UseTheModelsOwnMenuItems) {
    const UsbLevelCase& c = GetParam();
    // The address comes from the model info, so each expected frame starts with that model's own
    // address.
    const RadioModelInfo& info = radio_model_info(c.model);
    EncoderState state;
    EXPECT_EQ(show(encode_cat_command(level(K::SetUsbRxLevel, 128), info.civ_address, state,
                                      info.commands)),
              c.rx);
    EXPECT_EQ(show(encode_cat_command(level(K::SetUsbTxLevel, 255), info.civ_address, state,
                                      info.commands)),
              c.tx);
}

// The empty receive string means the Ic7100 gets no steps at all for a receive level, while its
// transmit level is still written.
INSTANTIATE_TEST_SUITE_P(
    Models, EncodeUsbLevels,
    ::testing::Values(
        UsbLevelCase{"Ic7300", RadioModel::Ic7300, "[FE FE 94 E0 1A 05 00 60 01 28 FD] 20ms ",
                     "[FE FE 94 E0 1A 05 00 65 02 55 FD] 20ms "},
        UsbLevelCase{"Ic705", RadioModel::Ic705, "[FE FE A4 E0 1A 05 01 10 01 28 FD] 20ms ",
                     "[FE FE A4 E0 1A 05 01 16 02 55 FD] 20ms "},
        UsbLevelCase{"Ic9700", RadioModel::Ic9700, "[FE FE A2 E0 1A 05 01 06 01 28 FD] 20ms ",
                     "[FE FE A2 E0 1A 05 01 13 02 55 FD] 20ms "},
        UsbLevelCase{"Ic7100", RadioModel::Ic7100, "", "[FE FE 88 E0 1A 05 00 89 02 55 FD] 20ms "},
        UsbLevelCase{"Ic7610", RadioModel::Ic7610, "[FE FE 98 E0 1A 05 00 82 01 28 FD] 20ms ",
                     "[FE FE 98 E0 1A 05 00 89 02 55 FD] 20ms "}),
    test::ByLabel());

TEST(EncodeCatCommand, PowerOnIsAPausedBurstOfPreambleThenFlush) {
    EncoderState state;
    // Power-on starts with the power-on step and a 350 ms wait before any byte goes out.
    const auto steps = encode_cat_command(CatCommand::set_power(true), 0xA2, state);
    ASSERT_EQ(steps.size(), 5u) << show(steps);
    EXPECT_EQ(steps[0], CatStep::power_on());
    EXPECT_EQ(steps[1], CatStep::sleep(350ms));
    ASSERT_EQ(steps[2].kind, CatStep::Kind::Write);
    const Bytes& burst = steps[2].bytes;
    // 150 preamble bytes of FE plus the 7-byte frame make 157, and the frame's own FE FE is why
    // the first 152 bytes are all FE.
    ASSERT_EQ(burst.size(), 157u);
    EXPECT_EQ(std::count(burst.begin(), burst.begin() + 152, 0xFE), 152);
    EXPECT_EQ(Bytes(burst.begin() + 150, burst.end()),
              (Bytes{0xFE, 0xFE, 0xA2, 0xE0, 0x18, 0x01, 0xFD}));
    // The burst is flushed before the usual 20 ms pause.
    EXPECT_EQ(steps[3], CatStep::flush());
    EXPECT_EQ(steps[4], CatStep::sleep(20ms));
}

TEST(EncodeCatCommand, ListedSpansSendTheirHalfAndAnyOtherSpanFiveKhz) {
    // Each listed span from 5 kHz to 1 MHz maps to its half, while 0, 30,000 and 2,000,000 are not
    // listed and fall back to 5,000.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {5'000, 2'500},     {20'000, 10'000},   {50'000, 25'000},     {100'000, 50'000},
        {200'000, 100'000}, {500'000, 250'000}, {1'000'000, 500'000}, {10'000, 5'000},
        {0, 5'000},         {30'000, 5'000},    {2'000'000, 5'000},
    };
    for (const auto& [span, half] : cases) {
        EXPECT_EQ(half_span_for(span), half) << span;
    }
}

// The state carried between commands, and what it changes in later frames.
TEST(EncodeCatCommand, RemembersFilterDataModeAndTransmitFlag) {
    EncoderState state;
    auto write_of = [&](const CatCommand& c) {
        // Only the first step, the frame write, is compared.
        return show({encode_cat_command(c, 0x94, state).front()});
    };
    EXPECT_EQ(write_of(CatCommand::set_mode(2, Mode::Usb)), "[FE FE 94 E0 06 01 02 FD] ");
    EXPECT_EQ(state.last_filter, 2);
    // Data mode on writes the remembered filter 02 rather than 01.
    EXPECT_EQ(write_of(CatCommand::set_data_mode(true)), "[FE FE 94 E0 1A 06 01 02 FD] ");
    EXPECT_TRUE(state.data_mode);
    // Data mode off writes 00 00 yet leaves last_filter at 2, so a later data-on picks it up
    // again.
    EXPECT_EQ(write_of(CatCommand::set_data_mode(false)), "[FE FE 94 E0 1A 06 00 00 FD] ");
    EXPECT_FALSE(state.data_mode);
    EXPECT_EQ(state.last_filter, 2);

    EXPECT_FALSE(state.transmitting);
    // Encoding set_ptt updates transmitting even though nothing is sent to a radio here.
    encode_cat_command(CatCommand::set_ptt(true), 0x94, state);
    EXPECT_TRUE(state.transmitting);
    encode_cat_command(CatCommand::set_ptt(false), 0x94, state);
    EXPECT_FALSE(state.transmitting);

    // Commands that do not own a piece of state leave it alone.
    const EncoderState before = state;
    encode_cat_command(CatCommand::set_frequency(7'000'000), 0x94, state);
    encode_cat_command(CatCommand::set_power(true), 0x94, state);
    encode_cat_command(CatCommand::quit(), 0x94, state);
    EXPECT_EQ(state.last_filter, before.last_filter);
    EXPECT_EQ(state.data_mode, before.data_mode);
    EXPECT_EQ(state.transmitting, before.transmitting);
}

} // namespace
} // namespace talvane
