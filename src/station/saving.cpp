// Storing every setting, in its fixed order and text form, and the waterfall history.

#include <string>

#include "platform/replacing_file.hpp"
#include "station/settings_table.hpp"
#include "station/station_app.hpp"

namespace talvane {

std::vector<SettingsPair> settings_pairs(const StationApp& app) {
    std::vector<SettingsPair> pairs;
    pairs.reserve(settings_table().size());
    for (const SettingEntry& e : settings_table()) {
        pairs.push_back(SettingsPair{e.key, e.write(app)});
    }
    // What an import brought for the next connection is stored, not the running link's.
    if (const auto& next = app.connection.next_connection) {
        for (SettingsPair& pair : pairs) {
            if (pair.key == "selected_radio") {
                pair.value = radio_model_info(next->selected_radio).settings_text;
            } else if (pair.key == "port_name") {
                pair.value = next->port_name;
            } else if (pair.key == "baud_rate") {
                pair.value = std::to_string(next->baud_rate);
            } else if (pair.key == "proxy_port_name") {
                pair.value = next->bridge_port_name;
            }
        }
    }
    return pairs;
}

void save_settings(const StationApp& app) {
    (void)upsert_settings(settings_pairs(app));

    // Written beside the old history and renamed over it: a full disk keeps the old one, and
    // so does a file that start-up could not take. Never written through a link. Rows go out in
    // large pieces, a long history being hundreds of thousands of them.
    if (app.scope.keep_history_file) {
        return;
    }
    ReplacingFile out;
    if (!out.create(kWaterfallHistoryFile, FileRole::Own)) {
        return;
    }
    constexpr std::size_t kPiece = 256 * 1024;
    std::string piece;
    piece.reserve(kPiece);
    const WaterfallHistory& history = app.scope.line_history;
    for (std::size_t r = 0; r < history.size(); ++r) {
        const ConstHistoryRow row = history[r];
        piece.append(reinterpret_cast<const char*>(row.data()), row.size());
        if (piece.size() >= kPiece) {
            if (!out.write(piece)) {
                return;
            }
            piece.clear();
        }
    }
    if (out.write(piece)) {
        (void)out.commit();
    }
}

} // namespace talvane
