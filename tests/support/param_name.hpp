// Readable names for parameterised tests: the case's `label`, with every character that a
// test name cannot hold turned into '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace talvane::test {

inline std::string identifier(std::string_view label) {
    std::string name;
    for (const char c : label) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name.empty() ? "_" : name;
}

// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(cases), test::ByLabel());
struct ByLabel {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return identifier(info.param.label);
    }
};

} // namespace talvane::test
