// The settings upsert, shared by the exit save and the settings CSV import.
#pragma once

namespace talvane {

inline constexpr const char* kUpsertSetting =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
    "excluded.value";

} // namespace talvane
