// The start-up check for a newer installer on the download page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "main/program_version.hpp"

namespace talvane {

inline constexpr const char* kUpdateServerKey = "update_server_url"; // empty: no check
inline constexpr const char* kUpdatePagePath = "/download/Files/Icom%207300/";

// A download page is a few kilobytes; a larger answer is not one, and ends the check.
inline constexpr std::size_t kUpdatePageLimit = 1024 * 1024;

struct UpdateOffer {
    std::string installer_address; // the page address followed by the installer's name
    std::string version_text;      // "16.0.10"
};

std::string version_text(const Version& version);

// Scans a download page for "setup_talvane_v<major>.<minor>.<patch>.exe" and answers the
// greatest version strictly newer than `current`.
std::optional<UpdateOffer> find_newer_installer(std::string_view page,
                                                const std::string& page_address,
                                                const Version& current);

// GETs the page with a 3 s timeout; any failure, a page over kUpdatePageLimit included,
// means no offer.
std::optional<UpdateOffer> check_for_update(const std::string& page_address,
                                            const Version& current);

} // namespace talvane
