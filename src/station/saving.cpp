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
    return pairs;
}

void save_settings(const StationApp& app) {
    (void)upsert_settings(settings_pairs(app));

    // Written beside the old history and renamed over it: a full disk keeps the old one. Rows
    // go out in large pieces, a long history being hundreds of thousands of them.
    ReplacingFile out;
    if (!out.create(kWaterfallHistoryFile)) {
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
