/*
 * Checks the readers that turn text into numbers and the writers that turn numbers into text.
 * Table-driven cases pin down which strings each parser accepts and the value it yields, the range
 * edges for each integer width, and how float overflow and underflow read. Further tests cover the
 * saturating conversions from double to whole numbers. Each float written by format_shortest_float
 * must contain no exponent and read back as the same float through parse_decimal_float.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "database/number_text.hpp"

namespace talvane {
namespace {

// These range edges serve as expected values; the tables also test one past each edge to show the
// parsers reject it rather than wrap.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// The accepted form is at most one '+' followed by at least one digit, with leading zeros allowed;
// a minus sign (even "-0"), whitespace, a point, an exponent, a hex prefix or a separator yields
// nullopt.
TEST(NumberText, UnsignedTakesPlainDigitsWithAnOptionalPlusThatFit) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"007", 7},
        {"+5", 5},
        {"18446744073709551615", kU64Max},
        {"18446744073709551616", std::nullopt}, // one past the range
        {"99999999999999999999", std::nullopt},
        {"++5", std::nullopt},
        {"-5", std::nullopt},
        {"-0", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5.", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"1_000", std::nullopt},
    };
    for (const Case& c : cases) {
        // Quoting the text in the failure message makes leading and trailing spaces visible.
        EXPECT_EQ(parse_unsigned_u64(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The templates follow the same text rules for each width, so "256" as uint8_t is nullopt rather
// than a wrapped 0.
TEST(NumberText, NarrowWidthsRejectWhatDoesNotFit) {
    EXPECT_EQ(parse_unsigned<std::uint8_t>("255"), std::uint8_t{255});
    EXPECT_EQ(parse_unsigned<std::uint8_t>("+007"), std::uint8_t{7});
    EXPECT_EQ(parse_unsigned<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(parse_unsigned<std::uint32_t>("4294967295"), std::uint32_t{4294967295u});
    EXPECT_EQ(parse_unsigned<std::uint32_t>("4294967296"), std::nullopt);
    // The minimum is written as -2147483647 - 1 so that every literal fits in int.
    EXPECT_EQ(parse_signed<std::int32_t>("-2147483648"), std::int32_t{-2147483647 - 1});
    EXPECT_EQ(parse_signed<std::int32_t>("2147483647"), std::int32_t{2147483647});
    EXPECT_EQ(parse_signed<std::int32_t>("2147483648"), std::nullopt);
    EXPECT_EQ(parse_signed<std::int32_t>("-2147483649"), std::nullopt);
}

// One leading sign is allowed; unlike the unsigned reader, "-0" is accepted here and reads as 0.
TEST(NumberText, SignedTakesPlainDigitsWithOneOptionalSignThatFit) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"-5", -5},
        {"+5", 5},
        {"-0", 0},
        {"9223372036854775807", kI64Max},
        {"-9223372036854775808", kI64Min},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"", std::nullopt},
        {" -1", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_signed_i64(c.text), c.expected) << '"' << c.text << '"';
    }
}

// Accepted forms are an optional sign, digits with an optional point (at least one digit on either
// side), an optional exponent with its own digits, and the case-insensitive words inf, infinity
// and nan.
TEST(NumberText, DecimalFloatTakesPointExponentInfinityAndNotANumber) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* text;
        std::optional<double> expected; // NaN stands for "reads as not-a-number"
    };
    const Case cases[] = {
        {"9400", 9400.0},
        {"9400.5", 9400.5},
        {"+5", 5.0},
        {"-5", -5.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"2.5e-3", 0.0025},
        {"007.50", 7.5},
        {"1e400", inf}, // overflow reads as an infinity
        {"-1e400", -inf},
        {"1e-400", 0.0}, // underflow reads as zero
        {"inf", inf},
        {"-INF", -inf},
        {"Infinity", inf},
        {"+infinity", inf},
        {"nan", nan},
        {"NaN", nan},
        {".", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e3", std::nullopt},
        {".e3", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"infinit", std::nullopt},
        {"nan(1)", std::nullopt},
        {"++5", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parse_decimal_double(c.text);
        // The yes/no check must agree with the parser on every case.
        EXPECT_EQ(is_decimal_float_text(c.text), c.expected.has_value()) << c.text;
        if (!c.expected) {
            EXPECT_EQ(got, std::nullopt) << c.text;
        } else if (std::isnan(*c.expected)) {
            // ASSERT stops this case before *got is dereferenced on an empty result.
            ASSERT_TRUE(got) << c.text;
            EXPECT_TRUE(std::isnan(*got)) << c.text;
        } else {
            EXPECT_EQ(got, c.expected) << c.text;
        }
    }
}

// 1e39 is above the largest float (about 3.4e38) and reads as infinity; 1e-46 is below the
// smallest denormal (about 1.4e-45) and reads as zero.
TEST(NumberText, SinglePrecisionOverflowAndUnderflow) {
    EXPECT_EQ(parse_decimal_float("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_decimal_float("3.4028235e38"), std::numeric_limits<float>::max());
    EXPECT_EQ(parse_decimal_float("1e-46"), 0.0f);
    EXPECT_EQ(parse_decimal_float("0.1"), 0.1f);
}

TEST(NumberText, ConversionToWholeUnitsSaturates) {
    EXPECT_EQ(saturating_u64(1.9), 1u);
    EXPECT_EQ(saturating_u64(-1.0), 0u);
    EXPECT_EQ(saturating_u64(std::nan("")), 0u);
    EXPECT_EQ(saturating_u64(18446744073709551616.0), kU64Max);
    EXPECT_EQ(saturating_u64(std::numeric_limits<double>::infinity()), kU64Max);
    EXPECT_EQ(saturating_u64(9400500.0), 9400500u);
    EXPECT_EQ(saturating_i64(-1.9), -1);
    EXPECT_EQ(saturating_i64(1e300), kI64Max);
    EXPECT_EQ(saturating_i64(-1e300), kI64Min);
}

// The writer emits the shortest digits that read back as the same float, placed without an
// exponent and padded with zeros as needed.
TEST(NumberText, ShortestFloatTextNeverUsesAnExponentAndReadsBack) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {1e-7f, "0.0000001"},
        {1e20f, "100000000000000000000"}, // shortest digits padded, not the exact 100000002004...
        {25.0f, "25"},
        {2.5f, "2.5"},
        {0.1f, "0.1"},
        {-8.0f, "-8"},
        {0.0f, "0"},
        {16777216.0f, "16777216"},
        {3e38f, "300000000000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        const std::string text = format_shortest_float(c.value);
        EXPECT_EQ(text, c.expected);
        // Every expected text must also parse back to exactly the value it came from.
        EXPECT_EQ(parse_decimal_float(text), c.value) << text;
    }
    // Extremes of the range: still no exponent and still the same float.
    for (float value : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                        std::numeric_limits<float>::denorm_min(), -123.456f}) {
        const std::string text = format_shortest_float(value);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(parse_decimal_float(text), value) << text;
    }
}

// Rounding to six places can carry into the integer part: 99.9999996 becomes 100.000000.
TEST(NumberText, SixDecimalsRoundsToTheMillionth) {
    EXPECT_EQ(format_six_decimals(14.074), "14.074000");
    EXPECT_EQ(format_six_decimals(99.9999996), "100.000000");
}

} // namespace
} // namespace talvane
