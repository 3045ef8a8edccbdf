// Readable names for parameterised tests. A case names itself by a `label_of(const Case&)`
// beside it (found by argument-dependent lookup) where its values say it best, else by its
// `name` field, else by its `label` field (a case with both shows its `label` on screen).
// Every character that a test name cannot hold turns into '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace talvane::test {

inline std::string identifier(std::string_view label) {
    std::string name;
    for (const char c : label) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name.empty() ? "_" : name;
}

// A typed or stored text spelled out, so that texts which differ only in punctuation still get
// names of their own: "+5" -> "plus_5", "5 " -> "5_space", "" -> "empty".
inline std::string spelled(std::string_view text) {
    constexpr std::pair<char, std::string_view> words[] = {
        {'+', "plus"},  {'-', "minus"},      {'.', "dot"},   {',', "comma"},
        {' ', "space"}, {'_', "underscore"}, {'/', "slash"},
    };
    constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        std::string word = {'x', hex[byte >> 4], hex[byte & 15]};
        for (const auto& [sign, spelt] : words) {
            if (sign == c) {
                word = spelt;
            }
        }
        name += (name.empty() || name.back() == '_' ? "" : "_") + word + "_";
    }
    if (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name.empty() ? "empty" : name;
}

template <class Case>
concept HasLabelOf = requires(const Case& c) {
    std::string(label_of(c));
};
template <class Case>
concept HasLabelField = requires(const Case& c) {
    std::string_view(c.label);
};
template <class Case>
concept HasNameField = requires(const Case& c) {
    std::string_view(c.name);
};
template <class Case>
concept Labelled = HasLabelOf<Case> || HasNameField<Case> || HasLabelField<Case>;

template <Labelled Case>
std::string case_label(const Case& c) {
    if constexpr (HasLabelOf<Case>) {
        return std::string(label_of(c));
    } else if constexpr (HasNameField<Case>) {
        return std::string(c.name);
    } else {
        return std::string(c.label);
    }
}

// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(cases), test::ByLabel());
struct ByLabel {
    template <Labelled Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return identifier(case_label(info.param));
    }
};

// For plain values, which have no label: ::testing::Values(1u, 2u),
// test::NameBy([](unsigned seed) { return fmt::format("seed_{}", seed); })
template <class Name>
auto NameBy(Name name) {
    return [name](const auto& info) { return identifier(name(info.param)); };
}

// Failure messages ("where GetParam() = ...") show a case by its label instead of its bytes. A
// test file takes this in with `using test::PrintTo;` in the namespace that declares its cases.
template <Labelled Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << case_label(c);
}

} // namespace talvane::test
