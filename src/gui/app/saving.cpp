// Storing every setting, in its fixed order and text form, and the waterfall history.

#include <fstream>

#include "gui/app/settings_table.hpp"
#include "gui/app/station_app.hpp"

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

    std::ofstream out(kWaterfallHistoryFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        return;
    }
    for (const auto& row : app.scope.line_history) {
        out.write(reinterpret_cast<const char*>(row.data()),
                  static_cast<std::streamsize>(row.size()));
        out.clear(); // a failed row is skipped; the next one is still written
    }
}

} // namespace talvane
