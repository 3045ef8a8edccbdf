#include "database/settings.hpp"

#include "database/settings_sql.hpp"
#include "database/sqlite.hpp"

namespace talvane {

SettingsMap load_settings() {
    SettingsMap map;
    auto db = open_db();
    if (!db) {
        return map;
    }
    auto stmt = db.value().prepare("SELECT key, value FROM settings");
    if (!stmt) {
        return map;
    }
    while (stmt.value().step() == sql::Step::Row) {
        auto key = stmt.value().column_text(0);
        auto value = stmt.value().column_text(1);
        if (key && value) {
            map.insert_or_assign(std::move(*key), std::move(*value));
        }
    }
    return map;
}

Status upsert_settings(const std::vector<SettingsPair>& pairs) {
    auto db = open_db();
    if (!db) {
        return make_error(db.error());
    }
    sql::Connection& conn = db.value();
    if (Status begun = conn.exec("BEGIN DEFERRED"); !begun) {
        return begun;
    }
    Status outcome;
    {
        auto stmt = conn.prepare(kUpsertSetting);
        if (!stmt) {
            outcome = make_error(stmt.error());
        } else {
            for (const SettingsPair& pair : pairs) {
                outcome = stmt.value().bind_text(1, pair.key);
                if (outcome) {
                    outcome = stmt.value().bind_text(2, pair.value);
                }
                if (outcome) {
                    outcome = stmt.value().execute();
                }
                if (!outcome) {
                    break;
                }
            }
        }
        // The statement is released before COMMIT, as a pending statement could hold it up.
    }
    if (outcome) {
        outcome = conn.exec("COMMIT");
    }
    if (conn.in_transaction()) {
        (void)conn.exec("ROLLBACK");
    }
    return outcome;
}

} // namespace talvane
