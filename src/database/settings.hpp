// The `settings` table: key/value texts, read whole, written in one transaction.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/result.hpp"

namespace talvane {

using SettingsMap = std::unordered_map<std::string, std::string>;

struct SettingsPair {
    std::string key;
    std::string value;

    friend bool operator==(const SettingsPair&, const SettingsPair&) = default;
};

// Every readable row; an empty map when the file or the query fails.
SettingsMap load_settings();

// Stores every pair or, on any failure, nothing (the transaction is rolled back).
Status upsert_settings(const std::vector<SettingsPair>& pairs);

} // namespace talvane
