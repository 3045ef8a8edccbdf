// The settings import of the CSV window: the file's pairs stored over the running settings,
// then the running state read again from them.

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "database/csv_backup.hpp"
#include "platform/text_utf8.hpp"
#include "station/station_app.hpp"

namespace talvane {

void reapply_imported_settings(StationApp& app) {
    apply_stored_settings(app);

    // Unlike a start, the frequency is taken as a tuning step does, within the model's range
    // (the EiBi lists follow a clamped frequency).
    const auto imported = static_cast<std::int64_t>(
        std::min<std::uint64_t>(app.tuning.frequency, static_cast<std::uint64_t>(INT64_MAX)));
    set_frequency(app, imported);
    app.link.last_user_change = app.now();

    // A radio online learns the whole imported state at once.
    if (app.link.connected && app.link.synced) {
        push_full_state(app);
        app.link.last_frequency_sent = app.tuning.frequency;
        app.link.last_send_time = app.now();
    }
}

std::string settings_import_note(const SettingsBackup& backup) {
    std::vector<std::string> parts;
    if (!backup.cut_keys.empty()) {
        // A few keys are enough to find them; a file made of nothing else would flood the line.
        constexpr std::size_t kKeysNamed = 3;
        std::string keys;
        for (std::size_t i = 0; i < backup.cut_keys.size() && i < kKeysNamed; ++i) {
            keys += (i ? ", " : "") + std::string(utf8_prefix(backup.cut_keys[i], 64));
        }
        if (backup.cut_keys.size() > kKeysNamed) {
            keys += fmt::format(" et {} autres", backup.cut_keys.size() - kKeysNamed);
        }
        parts.push_back(fmt::format("valeurs tronquées à {} octets : {}", kMaxSettingBytes, keys));
    }
    if (backup.refused_keys > 0) {
        parts.push_back(fmt::format("{} clés trop longues ignorées", backup.refused_keys));
    }
    if (parts.empty()) {
        return {};
    }
    return fmt::format(" ({})", fmt::join(parts, " ; "));
}

Result<std::string> import_settings_backup(StationApp& app, const std::string& file_name) {
    auto backup = read_settings_csv(file_name);
    if (!backup) {
        return make_error(backup.error());
    }
    std::vector<SettingsPair> pairs = settings_pairs(app);
    pairs.insert(pairs.end(), backup.value().pairs.begin(), backup.value().pairs.end());
    if (Status stored = upsert_settings(pairs); !stored) {
        return make_error(stored.error());
    }
    reapply_imported_settings(app);
    return settings_import_note(backup.value());
}

} // namespace talvane
