/*
 * Table-driven checks of three text helpers: frequency grouping, one-decimal rounding and
 * form-style query encoding. Each case struct pairs an input with its expected text, and the
 * label_of overload for that struct gives every instantiated case a readable name through
 * test::ByLabel.
 */
#include "station/text_format.hpp"

#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::PrintTo;

struct FrequencyCase {
    std::uint64_t hz;
    const char* text;
};

// Names a case by its frequency, so 7'074'000 becomes "7074000Hz"; every row has a different hz,
// so the names stay distinct.
std::string label_of(const FrequencyCase& c) {
    return fmt::format("{}Hz", c.hz);
}

class FormatFrequency : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FormatFrequency, GroupsDigitsByThreeWithDots) {
    EXPECT_EQ(format_frequency(GetParam().hz), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatFrequency,
    ::testing::Values(
        FrequencyCase{0, "00.000.000"}, FrequencyCase{1, "00.000.001"},
        FrequencyCase{475'000, "00.475.000"}, FrequencyCase{7'074'000, "07.074.000"},
        FrequencyCase{14'074'000, "14.074.000"}, FrequencyCase{99'999'999, "99.999.999"},
        FrequencyCase{100'000'000, "100.000.000"}, FrequencyCase{144'300'000, "144.300.000"},
        FrequencyCase{999'999'999, "999.999.999"}, FrequencyCase{1'000'000'000, "1.000.000.000"},
        FrequencyCase{1'296'000'000, "1.296.000.000"},
        FrequencyCase{9'999'999'999, "9.999.999.999"},
        // Past ten digits the extra digits stay unseparated in the last group.
        FrequencyCase{12'345'678'901, "1.234.567.8901"},
        FrequencyCase{UINT64_MAX, "1.844.674.4073709551615"}),
    test::ByLabel());

struct DecimalCase {
    float value;
    const char* text;
};

std::string label_of(const DecimalCase& c) {
    // The label starts from fmt's shortest form of the float, so 2.25f starts from "2.25" before
    // test::spelled turns it into a name.
    return test::spelled(fmt::format("{}", c.value));
}

class OneDecimalText : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(OneDecimalText, RoundsTheExactValueHalfAwayFromZero) {
    EXPECT_EQ(one_decimal_text(GetParam().value), GetParam().text);
}

// Rows pin half-away-from-zero rounding on both signs: 2.25f gives "2.3" and -1.25f gives "-1.3".
// A carry moves into the integer part, as in 12.96f to "13.0". A negative value that rounds to
// zero prints without its sign, so -0.04f gives "0.0".
INSTANTIATE_TEST_SUITE_P(Table, OneDecimalText,
                         ::testing::Values(DecimalCase{0.0f, "0.0"}, DecimalCase{1.0f, "1.0"},
                                           DecimalCase{2.25f, "2.3"},
                                           // 0.05f lies just above 0.05, 0.35f just below 0.35.
                                           DecimalCase{0.05f, "0.1"}, DecimalCase{0.35f, "0.3"},
                                           DecimalCase{3.75f, "3.8"}, DecimalCase{12.96f, "13.0"},
                                           DecimalCase{-1.25f, "-1.3"}, DecimalCase{-0.04f, "0.0"},
                                           DecimalCase{-0.25f, "-0.3"}),
                         test::ByLabel());

struct QueryCase {
    std::string text;
    const char* encoded;
};

std::string label_of(const QueryCase& c) {
    return test::spelled(c.text);
}

class EncodeUrlQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(EncodeUrlQuery, EncodesFormStyle) {
    EXPECT_EQ(encode_url_query(GetParam().text), GetParam().encoded);
}

// Letters, digits and - . _ ~ pass through unchanged, and a space becomes "+". Every other byte is
// percent-encoded on its own, so the two UTF-8 bytes of "é" give "%C3%A9". Reserved characters
// such as + = / ? % are escaped as well.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeUrlQuery,
    ::testing::Values(QueryCase{"", ""}, QueryCase{"BBC World", "BBC+World"},
                      QueryCase{"a-b.c_d~e", "a-b.c_d~e"}, QueryCase{"AZaz09", "AZaz09"},
                      QueryCase{"é", "%C3%A9"}, QueryCase{"&", "%26"}, QueryCase{"  ", "++"},
                      QueryCase{"a+b=c/d?%", "a%2Bb%3Dc%2Fd%3F%25"},
                      QueryCase{"Radio Exterior 9690 kHz", "Radio+Exterior+9690+kHz"},
                      // Control bytes, NUL and bytes above 0x7F are escaped in upper-case hex.
                      QueryCase{std::string("\x00\x1f\x7f\xff", 4), "%00%1F%7F%FF"},
                      QueryCase{"\xE2\x80\x99", "%E2%80%99"}),
    test::ByLabel());

} // namespace
} // namespace talvane
