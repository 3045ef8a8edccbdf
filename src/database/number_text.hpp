// The number grammars of stored and imported texts, one parser per grammar.
//
// Unsigned: decimal digits with at most one leading '+', fitting the width ("007" is 7).
// Signed: the same with one leading '+' or '-'.
// Decimal float: an optional sign, digits with an optional point (".5" and "5." but not "."),
// an optional exponent (e or E, optional sign, digits); or inf, infinity, nan in any case.
// No blanks anywhere, no hexadecimal, no digit separators.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace talvane {

std::optional<std::uint64_t> parse_unsigned_u64(std::string_view text);
std::optional<std::int64_t> parse_signed_i64(std::string_view text);

template <class T>
std::optional<T> parse_unsigned(std::string_view text) {
    static_assert(std::is_unsigned_v<T>);
    auto v = parse_unsigned_u64(text);
    if (!v || *v > std::numeric_limits<T>::max()) {
        return std::nullopt;
    }
    return static_cast<T>(*v);
}

template <class T>
std::optional<T> parse_signed(std::string_view text) {
    static_assert(std::is_signed_v<T>);
    auto v = parse_signed_i64(text);
    if (!v || *v > std::numeric_limits<T>::max() || *v < std::numeric_limits<T>::min()) {
        return std::nullopt;
    }
    return static_cast<T>(*v);
}

// True when the text follows the decimal float grammar above.
bool is_decimal_float_text(std::string_view text);

// Correctly rounded values of a text in the decimal float grammar; overflow gives an infinity.
std::optional<double> parse_decimal_double(std::string_view text);
std::optional<float> parse_decimal_float(std::string_view text);

// The conversion of a double to whole units: toward zero, negative and NaN give 0, values
// beyond the range give its largest value.
std::uint64_t saturating_u64(double value);
std::int64_t saturating_i64(double value);

// The shortest text that reads back as the same single-precision value, never in exponent
// form: "25", "2.5", "0.0000001", "-8". Infinities are "inf"/"-inf", not-a-number "NaN".
std::string format_shortest_float(float value);

// A double written with exactly six decimals, correctly rounded: 14.074000.
std::string format_six_decimals(double value);

} // namespace talvane
