/*
 * Loads the key/value settings into a map and writes them back in one transaction; reading drops
 * over-long keys and cuts over-long values, and address_setting normalizes a stored server address
 * before a caller appends a path.
 */
#include "database/settings.hpp"

#include "database/sqlite.hpp"
#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

// A key already present keeps its row and takes the new value, so saving a key twice leaves one
// row with the last value.
constexpr const char* kUpsertSetting =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";

// Puts every readable row into `map`; a failure partway leaves the rows read before it.
Status read_settings_into(SettingsMap& map) {
    auto open = open_db_statement("SELECT key, value FROM settings");
    if (!open) {
        return make_error(open.error());
    }
    return open.value().statement.for_each_row([&](const sql::Statement& row) {
        auto key = row.column_text(0);
        auto value = row.column_text(1);
        // A key beyond the bound drops the whole row; a value is cut at a UTF-8 boundary rather
        // than dropped.
        if (key && value && key->size() <= kMaxSettingBytes) {
            value->resize(utf8_prefix(*value, kMaxSettingBytes).size());
            map.insert_or_assign(std::move(*key), std::move(*value));
        }
    });
}

} // namespace

SettingsMap load_settings() {
    SettingsMap map;
    (void)read_settings_into(map);
    return map;
}

Result<SettingsMap> load_settings_or_error() {
    SettingsMap map;
    if (Status read = read_settings_into(map); !read) {
        return make_error(read.error());
    }
    return map;
}

std::string address_setting(const SettingsMap& settings, const std::string& key,
                            std::string_view fallback) {
    const auto it = settings.find(key);
    // Example: "  / " trims to "/", loses the slash and, being empty, gives the fallback; "x//"
    // gives "x".
    std::string_view address = it != settings.end() ? trim_white_space(it->second) : "";
    while (!address.empty() && address.back() == '/') {
        address.remove_suffix(1);
    }
    return std::string(address.empty() ? fallback : address);
}

Status upsert_settings(const std::vector<SettingsPair>& pairs) {
    // The statement lives inside the body, so it is released before COMMIT.
    return run_db_transaction([&](sql::Connection& conn) -> Status {
        auto stmt = conn.prepare(kUpsertSetting);
        if (!stmt) {
            return make_error(stmt.error());
        }
        // The first failing bind or execute returns at once, and the transaction undoes the pairs
        // already stored; no pairs gives success with nothing written.
        for (const SettingsPair& pair : pairs) {
            Status outcome = stmt.value().bind_text(1, pair.key);
            if (outcome) {
                outcome = stmt.value().bind_text(2, pair.value);
            }
            if (outcome) {
                outcome = stmt.value().execute();
            }
            if (!outcome) {
                return outcome;
            }
        }
        return {};
    });
}

} // namespace talvane
