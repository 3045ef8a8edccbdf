/*
 * Builds the display and query texts from numbers and strings. Each function is pure and formats
 * with fmt.
 */
#include "station/text_format.hpp"

#include <cmath>

#include <fmt/format.h>

namespace talvane {

std::string format_frequency(std::uint64_t hz) {
    std::string digits;
    // Zero padding keeps the grouping fixed: 7,074,000 Hz becomes "07.074.000".
    if (hz < 100'000'000) {
        digits = fmt::format("{:08}", hz);
        return digits.substr(0, 2) + "." + digits.substr(2, 3) + "." + digits.substr(5);
    }
    if (hz < 1'000'000'000) {
        digits = fmt::format("{:09}", hz);
        return digits.substr(0, 3) + "." + digits.substr(3, 3) + "." + digits.substr(6);
    }
    digits = fmt::format("{:010}", hz);
    return digits.substr(0, 1) + "." + digits.substr(1, 3) + "." + digits.substr(4, 3) + "." +
           digits.substr(7);
}

std::string one_decimal_text(float value) {
    // The sign is written apart from the magnitude. Without that, -0.4 would give tenths -4, and
    // -4 / 10 is 0, which would print "0.4" instead of "-0.4".
    const long long tenths = std::llround(static_cast<double>(value) * 10.0);
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    return fmt::format("{}{}.{}", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
}

std::string encode_url_query(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes per input byte is the worst case, when every byte becomes %XX.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                (c >= 'A' && c <= 'Z') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // Each byte of a UTF-8 character is encoded on its own, high half first: '&' (0x26)
            // becomes "%26", and 'é' becomes two escapes.
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

} // namespace talvane
