// The download page scan, against a word-for-word reading of its rule: from every installer
// prefix, the text up to the next ".exe" is the candidate.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/number_text.hpp"
#include "fuzz_check.hpp"
#include "main/update_check.hpp"

using namespace talvane;

namespace {

std::optional<Version> read_candidate(std::string_view candidate) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t dot; (dot = candidate.find('.', start)) != std::string_view::npos;
         start = dot + 1) {
        parts.push_back(candidate.substr(start, dot - start));
    }
    parts.push_back(candidate.substr(start));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    const auto major = parse_unsigned<std::uint32_t>(parts[0]);
    const auto minor = parse_unsigned<std::uint32_t>(parts[1]);
    const auto patch = parse_unsigned<std::uint32_t>(parts[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return Version{*major, *minor, *patch};
}

// Scans every occurrence of the prefix. The next search starts just past the prefix, not past the
// ".exe", so a candidate may run across later prefixes and each of those is still read. Only a
// version strictly above the best so far replaces it, and the best starts at the given version, so
// the result is empty unless something beats it.
std::optional<Version> newest_by_the_rule(std::string_view page, Version best) {
    constexpr std::string_view prefix = "setup_talvane_v";
    std::optional<Version> found;
    for (std::size_t at = page.find(prefix); at != std::string_view::npos;
         at = page.find(prefix, at + prefix.size())) {
        const std::size_t from = at + prefix.size();
        const std::size_t exe = page.find(".exe", from);
        if (exe == std::string_view::npos) {
            continue;
        }
        const auto version = read_candidate(page.substr(from, exe - from));
        // Because the test is strict, a version equal to the current best is skipped, so among
        // equal versions the first one found is kept.
        if (version && *version > best) {
            best = *version;
            found = best;
        }
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const std::string address = "https://downloads.example/download/Files/Icom%207300/";
    // The real scan must agree with the rule on whether an offer exists, and on the version and
    // installer address it gives.
    const auto offer = find_newer_installer(page, address, kProgramVersion);
    const auto expected = newest_by_the_rule(page, kProgramVersion);
    FUZZ_CHECK(offer.has_value() == expected.has_value());
    if (offer) {
        FUZZ_CHECK(offer->version_text == version_text(*expected));
        FUZZ_CHECK(offer->installer_address ==
                   address + "setup_talvane_v" + version_text(*expected) + ".exe");
    }
    return 0;
}
