// Texts the station windows share: the dotted frequency and the web-search query value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvane {

// 14,074,000 -> "14.074.000"; 144,300,000 -> "144.300.000"; 1,296,000,000 -> "1.296.000.000".
std::string format_frequency(std::uint64_t hz);

// Form-style encoding of a query value: unreserved bytes kept, space as '+', the rest %XX.
std::string encode_url_query(std::string_view text);

} // namespace talvane
