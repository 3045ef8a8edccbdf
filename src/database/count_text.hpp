// A count in a French text, with its words in the singular for one: "1 ligne ignorée",
// "3 lignes ignorées".
#pragma once

#include <cstddef>
#include <fmt/format.h>
#include <string>
#include <string_view>

namespace talvane {

inline std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

} // namespace talvane
