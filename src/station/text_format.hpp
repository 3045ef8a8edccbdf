// Texts the station windows share: the dotted frequency, a value with one decimal and the
// web-search query value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvane {

// 14,074,000 -> "14.074.000"; 144,300,000 -> "144.300.000"; 1,296,000,000 -> "1.296.000.000".
std::string format_frequency(std::uint64_t hz);

// The exact value of a float with one decimal, half away from zero: 2.25 -> "2.3",
// -1.25 -> "-1.3". A float times ten is exact in double, so nothing rounds twice.
std::string one_decimal_text(float value);

// Form-style encoding of a query value: unreserved bytes kept, space as '+', the rest %XX.
std::string encode_url_query(std::string_view text);

} // namespace talvane
