// The settings import of the CSV window: the file's pairs stored over the running settings,
// then the running state read again from them.

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "database/count_text.hpp"
#include "database/csv_backup.hpp"
#include "database/number_text.hpp"
#include "platform/text_utf8.hpp"
#include "station/station_app.hpp"

namespace talvane {

namespace {

LinkChoice link_choice(const ConnectionSettings& connection) {
    return LinkChoice{connection.selected_radio, connection.port_name, connection.bridge_port_name,
                      connection.baud_rate};
}

void use_link_choice(ConnectionSettings& connection, const LinkChoice& choice) {
    connection.selected_radio = choice.selected_radio;
    connection.port_name = choice.port_name;
    connection.bridge_port_name = choice.bridge_port_name;
    connection.baud_rate = choice.baud_rate;
}

// The running state read again from the table; `frequency` is the imported one to tune to.
bool reapply(StationApp& app, const std::string* frequency) {
    const LinkChoice in_use = link_choice(app.connection);
    apply_stored_settings(app);
    // A running link goes on with the radio, ports and rate it opened: what was read waits for
    // the next connection, and the frequencies below are held within the radio in use.
    bool kept_for_next_connection = false;
    if (app.link.connected) {
        const LinkChoice imported = link_choice(app.connection);
        use_link_choice(app.connection, in_use);
        app.connection.next_connection.reset();
        if (imported != in_use) {
            app.connection.next_connection = imported;
            kept_for_next_connection = true;
        }
    }

    // Unlike a start, the frequency is taken as a tuning step does, within the model's range
    // (the EiBi lists follow a clamped frequency): the imported one, after everything else.
    const std::optional<std::int64_t> imported =
        frequency ? parse_signed_i64(*frequency) : std::nullopt;
    set_frequency(app, imported.value_or(static_cast<std::int64_t>(std::min<std::uint64_t>(
                           app.tuning.frequency, static_cast<std::uint64_t>(INT64_MAX)))));
    app.link.last_user_change = app.now();

    // A radio online learns the whole imported state at once; push-to-talk stays as it is (a
    // transmission goes on, and a keyed radio is not keyed again).
    if (app.link.connected && app.link.synced) {
        push_full_state(app, PushPtt::Leave);
        app.link.last_frequency_sent = app.tuning.frequency;
        app.link.last_send_time = app.now();
    }
    return kept_for_next_connection;
}

} // namespace

bool reapply_imported_settings(StationApp& app) {
    const SettingsMap stored = load_settings();
    const auto frequency = stored.find("frequency");
    return reapply(app, frequency == stored.end() ? nullptr : &frequency->second);
}

void take_next_connection_settings(StationApp& app) {
    if (app.connection.next_connection) {
        use_link_choice(app.connection, *app.connection.next_connection);
        app.connection.next_connection.reset();
    }
}

std::string settings_import_note(const SettingsBackup& backup, bool kept_for_next_connection) {
    std::vector<std::string> parts;
    if (!backup.cut_keys.empty()) {
        // A few keys are enough to find them; a file made of nothing else would flood the line.
        constexpr std::size_t kKeysNamed = 3;
        std::string keys;
        for (std::size_t i = 0; i < backup.cut_keys.size() && i < kKeysNamed; ++i) {
            keys += (i ? ", " : "") + std::string(utf8_prefix(backup.cut_keys[i], 64));
        }
        if (backup.cut_keys.size() > kKeysNamed) {
            keys += " et " + counted(backup.cut_keys.size() - kKeysNamed, "autre", "autres");
        }
        parts.push_back(
            fmt::format("{} à {} octets : {}",
                        backup.cut_keys.size() == 1 ? "valeur tronquée" : "valeurs tronquées",
                        kMaxSettingBytes, keys));
    }
    if (backup.refused_keys > 0) {
        parts.push_back(
            counted(backup.refused_keys, "clé trop longue ignorée", "clés trop longues ignorées"));
    }
    if (backup.ignored_lines > 0) {
        parts.push_back(counted(backup.ignored_lines, "ligne ignorée", "lignes ignorées"));
    }
    if (kept_for_next_connection) {
        parts.push_back("modèle, ports et débit importés gardés pour la prochaine connexion");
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
    // The file's own frequency, its last one; none when it has none (the active VFO's then).
    const auto frequency = std::find_if(backup.value().pairs.rbegin(), backup.value().pairs.rend(),
                                        [](const SettingsPair& p) { return p.key == "frequency"; });
    const bool kept_for_next_connection =
        reapply(app, frequency == backup.value().pairs.rend() ? nullptr : &frequency->value);
    return settings_import_note(backup.value(), kept_for_next_connection);
}

} // namespace talvane
