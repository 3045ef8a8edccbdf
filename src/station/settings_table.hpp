// The stored settings, one entry per key: the key's text, how its stored value is read into the
// running state and how the running state is written back. Start-up, the save and the settings
// import all go through this one table, so that every key is read and written the same way.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "database/settings.hpp"

namespace talvane {

struct StationApp;

struct SettingEntry {
    std::string key;
    // Sets the field from its stored text; `stored` is null when the key is missing. A
    // missing key or a text its grammar refuses gives the key's default, which for some keys
    // is the value of another key read before (see settings_table).
    std::function<void(StationApp&, const std::string* stored)> read;
    // The field's text form.
    std::function<std::string(const StationApp&)> write;
};

// Every stored key, in the order the save writes them: 95 fixed keys, five per keyer slot for
// the twenty slots, then keyer_chosen_device and proxy_port_name. Reading in this order gives
// each key whose default is another key's value (frequency_a after frequency, baud_rate after
// selected_radio) that value already read.
const std::vector<SettingEntry>& settings_table();

// Reads every key of the table from the map into the fields, in table order. The keyer and
// scope state must exist; what follows from the values (the current VFO, the waterfall size,
// the sound-card status) is apply_stored_settings's.
void read_settings(StationApp& app, const SettingsMap& map);

} // namespace talvane
