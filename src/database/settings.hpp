// The `settings` table: key/value texts, read whole, written in one transaction.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/text_bound.hpp"
#include "platform/result.hpp"

namespace talvane {

using SettingsMap = std::unordered_map<std::string, std::string>;

// The longest key or value kept: a longer value read from the table or from a backup is cut
// to it at a UTF-8 boundary, a longer key is left out.
inline constexpr std::size_t kMaxSettingBytes = kMaxStoredTextBytes;

struct SettingsPair {
    std::string key;
    std::string value;

    friend bool operator==(const SettingsPair&, const SettingsPair&) = default;
};

// Every readable row, within kMaxSettingBytes; an empty map when the file or the query fails,
// the rows before a failure when reading stops partway.
SettingsMap load_settings();

// The same map, or the database's error when the rows cannot all be read.
Result<SettingsMap> load_settings_or_error();

// A server address stored under `key`, without surrounding white space and trailing '/'
// (the caller appends paths with their own slash); `fallback` when the key is missing or
// holds nothing else.
std::string address_setting(const SettingsMap& settings, const std::string& key,
                            std::string_view fallback);

// Stores every pair or, on any failure, nothing (the transaction is rolled back).
Status upsert_settings(const std::vector<SettingsPair>& pairs);

} // namespace talvane
