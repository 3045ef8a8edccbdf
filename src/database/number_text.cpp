/*
 * Reads and writes the number texts of stored and imported data with hand-written ASCII scans,
 * free of locale rules. Integers go through parse_digits, which rejects overflow digit by digit;
 * floats are first checked against the decimal grammar by is_decimal_float_text and only then
 * converted by std::from_chars, with strtod_l in the C locale for out-of-range values. The
 * saturating conversions clamp doubles into integer ranges, and format_shortest_float rewrites the
 * shortest scientific digits of to_chars in positional form.
 */
#include "database/number_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <locale.h>

namespace talvane {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// `word` must be in lower case: only `text` is folded, so "INF" and "Inf" match "inf".
bool equals_ignoring_case(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != word[i]) {
            return false;
        }
    }
    return true;
}

// Checks before multiplying that value*10+d still fits. Example: with value 1844674407370955161,
// digit 5 passes ((max-5)/10 is that value) and gives the maximum 18446744073709551615, while
// digit 6 fails. Empty text gives nothing, so "+" alone is no number.
std::optional<std::uint64_t> parse_digits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
            return std::nullopt;
        }
        value = value * 10 + d;
    }
    return value;
}

// The sign is taken off before from_chars, which does not accept a leading '+', and put back by
// negation afterwards, so "-0" gives negative zero.
template <class F>
std::optional<F> parse_float_as(std::string_view text) {
    if (!is_decimal_float_text(text)) {
        return std::nullopt;
    }
    std::string_view body = text;
    bool negative = false;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    F value{};
    auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; strtod knows which.
        // The "C" locale keeps a process-wide setlocale from changing the decimal point.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
        // strtod_l needs a terminated string, which a string_view does not promise.
        std::string copy(body);
        if constexpr (std::is_same_v<F, float>) {
            value = strtof_l(copy.c_str(), nullptr, c_locale);
        } else {
            value = strtod_l(copy.c_str(), nullptr, c_locale);
        }
    } else if (ec != std::errc{} || ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<std::uint64_t> parse_unsigned_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    return parse_digits(text);
}

// The magnitude is read unsigned so that "-9223372036854775808", one beyond the largest positive
// value, can give the minimum directly; negating it as a 64-bit signed value would overflow.
std::optional<std::int64_t> parse_signed_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    auto magnitude = parse_digits(text);
    if (!magnitude) {
        return std::nullopt;
    }
    constexpr std::uint64_t max_positive = std::numeric_limits<std::int64_t>::max();
    if (negative) {
        if (*magnitude > max_positive + 1) {
            return std::nullopt;
        }
        return *magnitude == max_positive + 1 ? std::numeric_limits<std::int64_t>::min()
                                              : -static_cast<std::int64_t>(*magnitude);
    }
    if (*magnitude > max_positive) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*magnitude);
}

// Scans digits, an optional point with digits and an optional exponent, and needs at least one
// digit before the exponent and all text consumed: "5." and ".5" pass, "." and "1e" fail, "1e+5"
// passes.
bool is_decimal_float_text(std::string_view text) {
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
        equals_ignoring_case(text, "nan")) {
        return true;
    }
    std::size_t i = 0;
    std::size_t integer_digits = 0;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++integer_digits;
    }
    std::size_t fraction_digits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++fraction_digits;
        }
    }
    if (integer_digits + fraction_digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0) {
            return false;
        }
    }
    return i == text.size();
}

std::optional<double> parse_decimal_double(std::string_view text) {
    return parse_float_as<double>(text);
}

std::optional<float> parse_decimal_float(std::string_view text) {
    return parse_float_as<float>(text);
}

std::uint64_t saturating_u64(double value) {
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    // 2^64 is exactly representable; anything at or above it saturates.
    if (value >= 18446744073709551616.0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

std::int64_t saturating_i64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

std::string format_shortest_float(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // The shortest digits that read back as the same float come from to_chars in scientific
    // form; they are then written out with zeros instead of the exponent. (Fixed form would
    // print every digit of a large value: 1e20 as 100000002004087734272.)
    std::array<char, 64> buffer{};
    auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                   std::chars_format::scientific);
    if (ec != std::errc{}) {
        return fmt::format("{}", value);
    }
    std::string_view text(buffer.data(), static_cast<std::size_t>(ptr - buffer.data()));
    std::string out;
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    std::string_view exponent_text = text.substr(e + 1);
    const bool negative_exponent = exponent_text.front() == '-';
    exponent_text.remove_prefix(1); // to_chars always writes the exponent's sign
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    if (negative_exponent) {
        exponent = -exponent;
    }
    // Digits before the decimal point.
    const int point = exponent + 1;
    const int count = static_cast<int>(digits.size());
    // Point at or before the first digit: 0.0000001f is "1e-07", point -6, written as "0." then
    // six zeros then "1".
    if (point <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
    } else if (point >= count) {
        out.append(digits).append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point))
            .append(".")
            .append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::string format_six_decimals(double value) {
    return fmt::format("{:.6f}", value);
}

} // namespace talvane
