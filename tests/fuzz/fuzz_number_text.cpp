// The number grammars of stored texts, against the C library's readers; the writers of the
// settings' float texts, read back by their own reader; the saturating conversions.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <locale.h>
#include <string>
#include <string_view>

#include "database/number_text.hpp"
#include "fuzz_check.hpp"

using namespace talvane;

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Digits with at most one leading sign ('-' only when allowed), as strtoull/strtoll read them.
bool integer_grammar(std::string_view text, bool minus_allowed) {
    if (!text.empty() && (text.front() == '+' || (minus_allowed && text.front() == '-'))) {
        text.remove_prefix(1);
    }
    return all_digits(text);
}

void check_integers(const std::string& text) {
    errno = 0;
    const unsigned long long u = std::strtoull(text.c_str(), nullptr, 10);
    const bool u_fits = errno == 0;
    const auto parsed_u = parse_unsigned_u64(text);
    FUZZ_CHECK(parsed_u.has_value() == (integer_grammar(text, false) && u_fits));
    if (parsed_u) {
        FUZZ_CHECK(*parsed_u == u);
        FUZZ_CHECK(parse_unsigned<std::uint32_t>(text).has_value() == (u <= UINT32_MAX));
        FUZZ_CHECK(parse_unsigned_u64(fmt::format("{}", *parsed_u)) == parsed_u);
    }

    errno = 0;
    const long long s = std::strtoll(text.c_str(), nullptr, 10);
    const bool s_fits = errno == 0;
    const auto parsed_s = parse_signed_i64(text);
    FUZZ_CHECK(parsed_s.has_value() == (integer_grammar(text, true) && s_fits));
    if (parsed_s) {
        FUZZ_CHECK(*parsed_s == s);
        FUZZ_CHECK(parse_signed<std::int32_t>(text).has_value() ==
                   (s >= INT32_MIN && s <= INT32_MAX));
    }
}

bool same_value(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) ||
           std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void check_floats(const std::string& text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const auto parsed = parse_decimal_double(text);
    FUZZ_CHECK(parsed.has_value() == is_decimal_float_text(text));
    FUZZ_CHECK(parse_decimal_float(text).has_value() == parsed.has_value());
    if (!parsed) {
        return;
    }
    // Within the grammar, strtod reads the whole text and rounds correctly too.
    char* end = nullptr;
    const double expected = strtod_l(text.c_str(), &end, c_locale);
    FUZZ_CHECK(end == text.c_str() + text.size());
    FUZZ_CHECK(same_value(*parsed, expected));
    const float expected_float = strtof_l(text.c_str(), nullptr, c_locale);
    FUZZ_CHECK(same_value(*parse_decimal_float(text), expected_float));
}

void check_writers(const std::uint8_t* data, std::size_t size) {
    if (size < 8) {
        return;
    }
    std::uint32_t float_bits = 0;
    std::uint64_t double_bits = 0;
    std::memcpy(&float_bits, data, 4);
    std::memcpy(&double_bits, data, 8);

    // The shortest float text reads back as the same value and is never in exponent form.
    const float f = std::bit_cast<float>(float_bits);
    const std::string shortest = format_shortest_float(f);
    FUZZ_CHECK(shortest.find_first_of("eE") == std::string::npos);
    const auto back = parse_decimal_float(shortest);
    FUZZ_CHECK(back && same_value(*back, f));

    // Six decimals, read back within half a unit of the sixth decimal (and of the double).
    const double d = std::bit_cast<double>(double_bits);
    if (std::isfinite(d)) {
        const std::string six = format_six_decimals(d);
        const std::size_t point = six.find('.');
        FUZZ_CHECK(point != std::string::npos && six.size() - point - 1 == 6);
        const auto read = parse_decimal_double(six);
        const double ulp = std::nextafter(std::fabs(d), INFINITY) - std::fabs(d);
        FUZZ_CHECK(read && std::fabs(*read - d) <= 5e-7 + ulp);
    }

    // Whole units: toward zero, clamped, NaN and negatives to 0.
    if (std::isnan(d) || d <= 0) {
        FUZZ_CHECK(saturating_u64(d) == 0);
    } else if (d >= 18446744073709551616.0) {
        FUZZ_CHECK(saturating_u64(d) == UINT64_MAX);
    } else {
        FUZZ_CHECK(saturating_u64(d) == static_cast<std::uint64_t>(d));
    }
    if (std::isnan(d)) {
        FUZZ_CHECK(saturating_i64(d) == 0);
    } else if (d >= 9223372036854775808.0) {
        FUZZ_CHECK(saturating_i64(d) == INT64_MAX);
    } else if (d < -9223372036854775808.0) {
        FUZZ_CHECK(saturating_i64(d) == INT64_MIN);
    } else {
        FUZZ_CHECK(saturating_i64(d) == static_cast<std::int64_t>(d));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') == std::string::npos) {
        check_integers(text);
        check_floats(text);
    }
    check_writers(data, size);
    return 0;
}
