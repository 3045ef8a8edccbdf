#include "main/update_check.hpp"

#include <chrono>
#include <fmt/format.h>
#include <vector>

#include "database/number_text.hpp"
#include "platform/http_client.hpp"

namespace talvane {

namespace {

constexpr std::string_view kPrefix = "setup_talvane_v";
constexpr std::string_view kSuffix = ".exe";
constexpr std::string_view kVersionCharacters = "0123456789+.";

std::optional<Version> parse_version(std::string_view candidate) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = candidate.find('.', start);
        parts.push_back(candidate.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (parts.size() != 3) {
        return std::nullopt;
    }
    auto major = parse_unsigned<std::uint32_t>(parts[0]);
    auto minor = parse_unsigned<std::uint32_t>(parts[1]);
    auto patch = parse_unsigned<std::uint32_t>(parts[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    return Version{*major, *minor, *patch};
}

} // namespace

std::string version_text(const Version& v) {
    return fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
}

std::optional<UpdateOffer> find_newer_installer(std::string_view page,
                                                const std::string& page_address,
                                                const Version& current) {
    Version best = current;
    std::optional<std::string> installer;
    std::size_t position = 0;
    while (true) {
        const std::size_t found = page.find(kPrefix, position);
        if (found == std::string_view::npos) {
            break;
        }
        // The search resumes just past the prefix, so every occurrence is examined.
        position = found + kPrefix.size();
        // Only digits, plus signs and dots can make a version, so the candidate up to the next
        // ".exe" can only read when that ".exe" ends the run of such characters here. The run
        // stops at the next prefix at the latest, so the page is walked once in all.
        const std::size_t run_end = page.find_first_not_of(kVersionCharacters, position);
        if (run_end == std::string_view::npos || run_end == position ||
            page.substr(run_end - 1, kSuffix.size()) != kSuffix) {
            continue;
        }
        const auto version = parse_version(page.substr(position, run_end - 1 - position));
        if (version && *version > best) {
            best = *version;
            installer = fmt::format("setup_talvane_v{}.exe", version_text(best));
        }
    }
    if (!installer) {
        return std::nullopt;
    }
    return UpdateOffer{page_address + *installer, version_text(best)};
}

std::optional<UpdateOffer> check_for_update(const std::string& page_address,
                                            const Version& current) {
    HttpGetOptions options;
    options.timeout = std::chrono::seconds(3);
    options.connect_timeout = std::chrono::seconds(3);
    options.max_body_bytes = kUpdatePageLimit;
    auto response = http_get(page_address, options);
    if (!response || response.value().status >= 400) {
        return std::nullopt;
    }
    return find_newer_installer(response.value().body, page_address, current);
}

} // namespace talvane
