/*
 * Drives CatDecoder, which turns one radio frame into at most one CatEvent. Frames are checked
 * against a frequency ceiling and, optionally, a model's command table that places the USB level
 * items. decode reads and writes an EncoderState shared with the encoder: short mode replies take
 * its data-mode flag, and push-to-talk replies set its transmitting flag. The decoder itself keeps
 * the last valid filter and a scope line built up across sweep pieces, so frame order matters. A
 * line is restarted by piece 01 and released at the piece whose number equals the piece count the
 * radio sends.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comm/cat_decoder.hpp"
#include "station/radio_model.hpp"
#include "support/cat_printing.hpp"
#include "support/fake_radio.hpp"

namespace talvane {
namespace {

using K = CatEvent::Kind;
constexpr std::uint64_t kIc7300Ceiling = 74'800'000;
constexpr std::uint64_t kIc9700Ceiling = 1'300'000'000;

// A reply from the IC-7300 to the controller: FE FE E0 94 <body> FD.
Bytes reply(std::initializer_list<std::uint8_t> body) {
    // Frames addressed to 00 instead of E0 are the radio's own broadcasts, which the table decodes
    // like poll answers.
    return test::civ_frame(0xE0, 0x94, body);
}

std::string show(const std::optional<CatEvent>& e) {
    return e ? describe(*e) : "none";
}

CatEvent value(K kind, std::uint8_t v) {
    return CatEvent::with_value(kind, v);
}
CatEvent flag(K kind, bool on) {
    return CatEvent::with_flag(kind, on);
}

struct Case {
    Bytes frame;
    std::optional<CatEvent> event;
    std::uint64_t ceiling = kIc7300Ceiling;
    // Copied into the shared state before decoding, so short mode replies can be checked with data
    // mode on.
    bool data_mode = false; // the link's data-mode flag before the frame
};

// After 27 15 come one byte and then five BCD bytes, of which only the middle three count. For
// example, 50 02 00 is 25,000 Hz, reported doubled as a 50,000 Hz span, while 00 03 00 (30,000, so
// 60,000) yields no event.
TEST(CatDecoder, DecodesEachReplyByTheTable) {
    // Frequencies run from 30,000 Hz up to the ceiling, both inclusive. 29,999 Hz is dropped even
    // under the larger ceiling, and 01 00 80 74 00 is 74,800,001 Hz, one above kIc7300Ceiling.
    // Four-byte mode bodies read mode, data flag, filter, so 04 00 00 01 gives data off even with
    // the link flag on. Two-byte values are BCD: 01 28 is 128 and 02 55 is 255.
    const Case cases[] = {
        // Frequencies: poll answers and transceive broadcasts, bounded by the model.
        {test::civ_frame(0x00, 0x94, {0x00, 0x00, 0x40, 0x07, 0x14, 0x00}),
         CatEvent::frequency_report(14'074'000)},
        {reply({0x03, 0x00, 0x40, 0x07, 0x14, 0x00}), CatEvent::frequency_report(14'074'000)},
        {reply({0x03, 0x00, 0x00, 0x30, 0x44, 0x01}), std::nullopt},
        {reply({0x03, 0x00, 0x00, 0x30, 0x44, 0x01}), CatEvent::frequency_report(144'300'000),
         kIc9700Ceiling},
        {reply({0x03, 0x99, 0x99, 0x02, 0x00, 0x00}), std::nullopt, kIc9700Ceiling},
        {reply({0x03, 0x00, 0x00, 0x03, 0x00, 0x00}), CatEvent::frequency_report(30'000)},
        {reply({0x03, 0x00, 0x00, 0x80, 0x74, 0x00}), CatEvent::frequency_report(74'800'000)},
        {reply({0x03, 0x01, 0x00, 0x80, 0x74, 0x00}), std::nullopt},
        {reply({0x03, 0x00, 0x40, 0x07, 0x14}), std::nullopt}, // 10 bytes
        // Modes: short replies take the link's data flag, long ones carry it.
        {reply({0x04, 0x01, 0x02}), CatEvent::mode_report(2, Mode::Usb, false)},
        {reply({0x04, 0x01, 0x02}), CatEvent::mode_report(2, Mode::Usb, true), kIc7300Ceiling,
         true},
        {reply({0x04, 0x01, 0x01, 0x03}), CatEvent::mode_report(3, Mode::Usb, true)},
        {reply({0x04, 0x00, 0x00, 0x01}), CatEvent::mode_report(1, Mode::Lsb, false),
         kIc7300Ceiling, true},
        {test::civ_frame(0x00, 0x94, {0x01, 0x05, 0x01}),
         CatEvent::mode_report(1, Mode::Fm, false)},
        {reply({0x04, 0x03, 0x01}), CatEvent::mode_report(1, Mode::Cw, false)},
        {reply({0x04, 0x04, 0x01}), std::nullopt},
        {reply({0x04, 0x06, 0x01}), std::nullopt},
        {reply({0x04, 0x01}), std::nullopt},
        // VFO, split, meters, attenuator.
        {reply({0x07, 0x00}), value(K::ActiveVfo, 0)},
        {reply({0x07, 0x01}), value(K::ActiveVfo, 1)},
        {reply({0x07, 0xB0}), std::nullopt},
        {reply({0x0F, 0x01}), flag(K::Split, true)},
        {reply({0x0F, 0x00}), flag(K::Split, false)},
        {reply({0x15, 0x02, 0x01, 0x20}), CatEvent::meter_reading(0x02, 120)},
        {reply({0x15, 0x11, 0x02, 0x55}), CatEvent::meter_reading(0x11, 255)},
        {reply({0x15, 0x02}), std::nullopt},
        {reply({0x11, 0x20}), flag(K::Attenuator, true)},
        {reply({0x11, 0x00}), flag(K::Attenuator, false)},
        // Levels of command 14.
        {reply({0x14, 0x01, 0x01, 0x28}), value(K::AfGain, 128)},
        {reply({0x14, 0x02, 0x00, 0x99}), value(K::RfGain, 99)},
        {reply({0x14, 0x03, 0x00, 0x00}), value(K::Squelch, 0)},
        {reply({0x14, 0x06, 0x00, 0x45}), value(K::NoiseReductionLevel, 45)},
        {reply({0x14, 0x0A, 0x02, 0x55}), value(K::RfPower, 255)},
        {reply({0x14, 0x0B, 0x01, 0x28}), value(K::MicGain, 128)},
        {reply({0x14, 0x0E, 0x00, 0x07}), value(K::CompLevel, 7)},
        {reply({0x14, 0x12, 0x03, 0x00}), value(K::NoiseBlankerLevel, 255)},
        {reply({0x14, 0x15, 0x00, 0x60}), value(K::MonitorLevel, 60)},
        {reply({0x14, 0x04, 0x01, 0x28}), std::nullopt},
        // Functions of command 16.
        {reply({0x16, 0x02, 0x02}), value(K::Preamp, 2)},
        {reply({0x16, 0x12, 0x03}), value(K::Agc, 3)},
        {reply({0x16, 0x22, 0x01}), flag(K::NoiseBlanker, true)},
        {reply({0x16, 0x40, 0x00}), flag(K::NoiseReduction, false)},
        {reply({0x16, 0x44, 0x01}), std::nullopt},
        // USB audio levels.
        {reply({0x1A, 0x05, 0x00, 0x60, 0x01, 0x28}), value(K::UsbRxLevel, 128)},
        {reply({0x1A, 0x05, 0x00, 0x65, 0x00, 0x50}), value(K::UsbTxLevel, 50)},
        {reply({0x1A, 0x05, 0x00, 0x61, 0x00, 0x50}), std::nullopt},
        {reply({0x1A, 0x05, 0x01, 0x60, 0x00, 0x50}), std::nullopt},
        {reply({0x1A, 0x06, 0x01, 0x01}), std::nullopt},
        // A filter outside 1-3 is never taken: the last valid one (1 before any) stands.
        {reply({0x04, 0x01, 0x00}), CatEvent::mode_report(1, Mode::Usb, false)},
        {reply({0x04, 0x03, 0x01, 0x04}), CatEvent::mode_report(1, Mode::Cw, true)},
        // Push-to-talk and tuner.
        {reply({0x1C, 0x00, 0x01}), flag(K::Ptt, true)},
        {reply({0x1C, 0x00, 0x00}), flag(K::Ptt, false)},
        {reply({0x1C, 0x01, 0x01}), flag(K::Tuner, true)},
        {reply({0x1C, 0x02, 0x01}), std::nullopt},
        // Scope span reports: only the three middle BCD bytes count.
        {reply({0x27, 0x15, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00}), CatEvent::scope_span(50'000)},
        {reply({0x27, 0x15, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}), CatEvent::scope_span(20'000)},
        {reply({0x27, 0x15, 0x00, 0x99, 0x50, 0x02, 0x00, 0x99}), CatEvent::scope_span(50'000)},
        {reply({0x27, 0x15, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00}), CatEvent::scope_span(5'000)},
        {reply({0x27, 0x15, 0x00, 0x00, 0x00, 0x50, 0x00, 0x00}), CatEvent::scope_span(1'000'000)},
        {reply({0x27, 0x15, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00}), std::nullopt},
        {reply({0x27, 0x15, 0x00, 0x00, 0x50, 0x02, 0x00}), std::nullopt}, // 12 bytes
        {reply({0x27, 0x10, 0x01, 0x00}), std::nullopt},
        // Acknowledgements and unknown commands.
        {reply({0xFB}), std::nullopt},
        {reply({0xFA}), std::nullopt},
        {reply({0x19, 0x00, 0x94}), std::nullopt},
    };
    // A fresh decoder and state per case, so the filter fallback is always 1 and nothing from an
    // earlier frame carries over; the frame is printed in hex to name a failing case.
    for (const Case& c : cases) {
        CatDecoder decoder(c.ceiling);
        EncoderState shared;
        shared.data_mode = c.data_mode;
        EXPECT_EQ(show(decoder.decode(c.frame, shared)), show(c.event))
            << fmt::format("{:02X}", fmt::join(c.frame, " "));
    }
}

TEST(CatDecoder, AFilterOutsideOneToThreeKeepsTheLastValidOne) {
    CatDecoder decoder(kIc7300Ceiling);
    EncoderState shared;
    // Filter 2 becomes the decoder's last valid filter for the replies below.
    EXPECT_EQ(decoder.decode(reply({0x04, 0x01, 0x02}), shared),
              CatEvent::mode_report(2, Mode::Usb, false));
    // Filter 00 is outside 1-3, so the mode changes to LSB while filter 2 stays.
    EXPECT_EQ(decoder.decode(reply({0x04, 0x00, 0x00}), shared),
              CatEvent::mode_report(2, Mode::Lsb, false));
    // A command 01 broadcast with filter 07 also keeps filter 2.
    EXPECT_EQ(decoder.decode(test::civ_frame(0x00, 0x94, {0x01, 0x01, 0x07}), shared),
              CatEvent::mode_report(2, Mode::Usb, false));
}

// The USB levels are read at the model's own items; the IC-7300's items mean something else
// on the others.
TEST(CatDecoder, UsbLevelRepliesAtTheModelsItems) {
    // The Ic705 table puts the USB levels at items 01 10 for receive and 01 16 for transmit, so
    // the Ic7300 item 00 60 decodes to nothing here.
    const CivModelCommands ic705 = radio_model_info(RadioModel::Ic705).commands;
    CatDecoder decoder(1'300'000'000, ic705);
    EncoderState shared;
    const auto from_705 = [](std::initializer_list<std::uint8_t> body) {
        return test::civ_frame(0xE0, 0xA4, body);
    };
    EXPECT_EQ(show(decoder.decode(from_705({0x1A, 0x05, 0x01, 0x10, 0x01, 0x28}), shared)),
              show(value(K::UsbRxLevel, 128)));
    EXPECT_EQ(show(decoder.decode(from_705({0x1A, 0x05, 0x01, 0x16, 0x00, 0x99}), shared)),
              show(value(K::UsbTxLevel, 99)));
    EXPECT_EQ(show(decoder.decode(from_705({0x1A, 0x05, 0x00, 0x60, 0x01, 0x28}), shared)), "none");
    // Under the Ic7100 table the item 00 60 decodes to nothing as well.
    CatDecoder ic7100(1'300'000'000, radio_model_info(RadioModel::Ic7100).commands);
    EXPECT_EQ(show(ic7100.decode(test::civ_frame(0xE0, 0x88, {0x1A, 0x05, 0x00, 0x60, 0x01, 0x28}),
                                 shared)),
              "none");
}

TEST(CatDecoder, PushToTalkReplyDrivesTheTransmitFlag) {
    CatDecoder decoder(kIc7300Ceiling);
    EncoderState shared;
    // Only 1C 00 replies write shared.transmitting; 1C 01 is the tuner.
    decoder.decode(reply({0x1C, 0x00, 0x01}), shared);
    EXPECT_TRUE(shared.transmitting);
    decoder.decode(reply({0x1C, 0x01, 0x00}), shared); // the tuner leaves it alone
    EXPECT_TRUE(shared.transmitting);
    decoder.decode(reply({0x1C, 0x00, 0x00}), shared);
    EXPECT_FALSE(shared.transmitting);
}

// One decoder and one shared state for the whole run, so filter, data flag and the scope line
// carry from frame to frame; frames that give no event are skipped.
std::vector<CatEvent> feed(CatDecoder& decoder, const std::vector<Bytes>& frames) {
    std::vector<CatEvent> events;
    EncoderState shared;
    for (const Bytes& f : frames) {
        if (auto e = decoder.decode(f, shared)) {
            events.push_back(*e);
        }
    }
    return events;
}

TEST(CatDecoder, AssemblesOneLinePerSweepRightAfterPiece11) {
    CatDecoder decoder(kIc7300Ceiling);
    // Room for at least 512 points is reserved before any piece arrives.
    EXPECT_GE(decoder.scope_assembly().capacity(), 512u);
    const Bytes points = test::make_sweep_points(3);
    // The third argument is a half span, so 25,000 Hz comes back as a 50,000 Hz span; the sweep is
    // pieces 01 to 11.
    const auto sweep = test::make_scope_sweep(0x94, 14'074'000, 25'000, points);
    ASSERT_EQ(sweep.size(), 11u);

    EncoderState shared;
    // Piece 01 (centre mode) reports the span; pieces 02-10 give nothing.
    EXPECT_EQ(show(decoder.decode(sweep[0], shared)), show(CatEvent::scope_span(50'000)));
    for (std::size_t i = 1; i < 10; ++i) {
        EXPECT_FALSE(decoder.decode(sweep[i], shared)) << i;
    }
    // Pieces 02 to 10 add 450 points in all; piece 11 adds the rest and releases the line.
    EXPECT_EQ(decoder.scope_assembly().size(), 450u);
    const auto line = decoder.decode(sweep[10], shared);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, CatEvent::scope_data(points));
}

TEST(CatDecoder, OnlyCentreModesReportTheSpanOfPiece01) {
    const Bytes points = test::make_sweep_points(0);
    const std::pair<std::uint8_t, bool> modes[] = {
        {0x00, true}, {0x01, false}, {0x02, true}, {0x03, false}};
    for (const auto& [mode, reports] : modes) {
        auto sweep = test::make_scope_sweep(0x94, 7'100'000, 2'500, points);
        // Byte 9 follows FE FE E0 94 27 00 00, the piece number and the piece count, so it is the
        // first byte of piece 01's body; modes 00 and 02 report the span, 01 and 03 do not.
        sweep[0][9] = mode;
        CatDecoder decoder(kIc7300Ceiling);
        const auto events = feed(decoder, sweep);
        // Every mode still ends in a ScopeData line; only the span event depends on the mode.
        ASSERT_EQ(events.size(), reports ? 2u : 1u) << int(mode);
        if (reports) {
            EXPECT_EQ(events[0], CatEvent::scope_span(5'000));
        }
        EXPECT_EQ(events.back().kind, K::ScopeData);
    }
}

TEST(CatDecoder, PiecesAfterALostPiece01JoinThePreviousLine) {
    const Bytes a = test::make_sweep_points(1);
    const Bytes b = test::make_sweep_points(2);
    auto first = test::make_scope_sweep(0x94, 7'100'000, 5'000, a);
    auto second = test::make_scope_sweep(0x94, 7'100'000, 5'000, b);
    second.erase(second.begin()); // piece 01 lost
    CatDecoder decoder(kIc7300Ceiling);
    auto events = feed(decoder, first);
    // Piece 11 of the first sweep released a but left it gathered; with no piece 01 to restart the
    // line, b is appended to it.
    const auto more = feed(decoder, second);
    ASSERT_EQ(more.size(), 1u);
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    EXPECT_EQ(more[0], CatEvent::scope_data(joined));
}

// A radio that never sends piece 01: the line may not outgrow any model's sweep, and a whole
// sweep afterwards is read as it should be.
TEST(CatDecoder, PiecesThatNeverMeetPiece01StayBounded) {
    const Bytes points = test::make_sweep_points(4);
    auto headless = test::make_scope_sweep(0x94, 7'100'000, 5'000, points);
    headless.erase(headless.begin());
    CatDecoder decoder(kIc7300Ceiling);
    EncoderState shared;
    std::vector<std::size_t> lengths;
    for (int sweep = 0; sweep < 12; ++sweep) {
        for (const Bytes& piece : headless) {
            if (auto e = decoder.decode(piece, shared)) {
                ASSERT_EQ(e->kind, K::ScopeData);
                lengths.push_back(e->line.size());
            }
            // The assembly stays within kMaxScopeLinePoints after every single piece, not only
            // when a line is released.
            ASSERT_LE(decoder.scope_assembly().size(), kMaxScopeLinePoints) << sweep;
        }
    }
    ASSERT_EQ(lengths.size(), 12u);
    for (std::size_t length : lengths) {
        EXPECT_LE(length, kMaxScopeLinePoints);
    }
    // One lost piece 01 still gives the doubled line; the runaway line is dropped later on.
    EXPECT_EQ(lengths[1], 2 * points.size());
    EXPECT_LT(*std::min_element(lengths.begin() + 2, lengths.end()), lengths[1]);
    const auto whole = feed(decoder, test::make_scope_sweep(0x94, 7'100'000, 5'000, points));
    ASSERT_FALSE(whole.empty());
    // A sweep with its piece 01 restarts the line, so the result is exactly one sweep's points
    // again.
    EXPECT_EQ(whole.back(), CatEvent::scope_data(points));
}

TEST(CatDecoder, PieceNumbersAreComparedAsBytes) {
    CatDecoder decoder(kIc7300Ceiling);
    const auto piece = [](std::uint8_t q, std::initializer_list<std::uint8_t> pts) {
        // Body layout is 27 00 00, piece number, piece count, then points; a count of 11 makes
        // piece 11 the end of the line.
        Bytes body{0x27, 0x00, 0x00, q, 0x11};
        body.insert(body.end(), pts);
        return test::civ_frame(0xE0, 0x94, body);
    };
    const auto events = feed(decoder, {
                                          piece(0x01, {}),     // short piece 01: no span
                                          piece(0x11, {}),     // nothing gathered yet
                                          piece(0x0A, {1, 2}), // not BCD, still 02..11
                                          piece(0x12, {9, 9}), // beyond 11: ignored
                                          piece(0x00, {9}),    // ignored
                                          piece(0x11, {3}),
                                      });
    // Only the last piece 11 gives an event: the earlier 11 had nothing gathered, and pieces 00
    // and 12 fall outside 01 to 11 when compared as raw bytes.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], CatEvent::scope_data({1, 2, 3}));
}

// An IC-7610 sweep is 15 pieces (689 points): the line ends at the piece the radio numbers
// last.
TEST(CatDecoder, ALineEndsAtTheLastPieceTheRadioNumbers) {
    CatDecoder decoder(kIc7300Ceiling);
    const auto piece = [](std::uint8_t q, std::initializer_list<std::uint8_t> pts) {
        // A count of 15 makes 11 and 12 middle pieces whose points are gathered, and only piece 15
        // releases the line.
        Bytes body{0x27, 0x00, 0x00, q, 0x15};
        body.insert(body.end(), pts);
        return test::civ_frame(0xE0, 0x98, body);
    };
    const auto events = feed(decoder, {piece(0x01, {}), piece(0x02, {1}), piece(0x11, {2}),
                                       piece(0x12, {3}), piece(0x15, {4})});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], CatEvent::scope_data({1, 2, 3, 4}));
}

} // namespace
} // namespace talvane
