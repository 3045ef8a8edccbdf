// Changing what the radio is tuned to, and the lists that follow the frequency.

#include <algorithm>

#include "comm/civ_types.hpp"
#include "platform/serial_port.hpp"
#include "station/station_app.hpp"

namespace talvane {

// Drops the command unless the link is connected, synced and has a command sender. Every tuning
// change below goes through this, so before sync the radio hears nothing.
void send_command(StationApp& app, const CatCommand& command) {
    if (app.link.connected && app.link.synced && app.link.command_tx) {
        app.link.command_tx->send(command);
    }
}

// Like send_command, but it does not wait for sync; it still needs a connected link with a sender.
void send_command_when_connected(StationApp& app, const CatCommand& command) {
    if (app.link.connected && app.link.command_tx) {
        app.link.command_tx->send(command);
    }
}

// Clamps to the range from kLowestFrequencyHz up to the selected model's highest frequency and
// updates the shown state; it sends nothing to the radio itself.
void set_frequency(StationApp& app, std::int64_t hz) {
    const std::uint64_t highest = radio_model_info(app.connection.selected_radio).highest_frequency;
    // Any value at or below the floor, negatives included, becomes the floor, so the cast to
    // unsigned never sees a negative number.
    std::uint64_t clamped = hz < static_cast<std::int64_t>(kLowestFrequencyHz + 1)
                                ? kLowestFrequencyHz
                                : static_cast<std::uint64_t>(hz);
    clamped = std::min(clamped, highest);
    // An unchanged frequency leaves the user-change time and the EiBi lists as they were.
    if (clamped == app.tuning.frequency) {
        return;
    }
    app.tuning.frequency = clamped;
    app.tuning.active_vfo_state().frequency = clamped;
    app.tuning.frequency_text = frequency_text_of(clamped);
    app.link.last_user_change = app.now();
    refresh_eibi_lists(app);
}

void tune_to(StationApp& app, std::uint64_t hz, Mode mode) {
    // Beyond the signed range the frequency is far above every ceiling anyway.
    const auto signed_hz = static_cast<std::int64_t>(
        std::min<std::uint64_t>(hz, static_cast<std::uint64_t>(INT64_MAX)));
    set_frequency(app, signed_hz);
    // Recorded as sent ahead of the command below, and holding the clamped value rather than the
    // requested one.
    app.link.last_frequency_sent = app.tuning.frequency;
    app.tuning.mode = mode;
    app.tuning.active_vfo_state().mode = mode;
    app.link.last_user_change = app.now();
    // Frequency first, then mode with the current filter, then data mode; each is dropped unless
    // synced.
    send_command(app, CatCommand::set_frequency(app.tuning.frequency));
    send_command(app, CatCommand::set_mode(app.tuning.filter, app.tuning.mode));
    send_command(app, CatCommand::set_data_mode(app.tuning.is_data_mode));
    // Covers an unchanged frequency, where set_frequency returned before refreshing.
    refresh_eibi_lists(app);
}

void recall_memory(StationApp& app, std::uint64_t hz, Mode mode, bool is_data, std::uint8_t filter,
                   std::uint8_t preamp) {
    // Unlike set_frequency, the memory's frequency is taken as it is, without clamping, and the
    // whole active VFO state is replaced.
    app.tuning.frequency = hz;
    app.link.last_frequency_sent = hz;
    app.tuning.active_vfo_state() = VfoState{hz, mode, filter, is_data};
    app.tuning.frequency_text = frequency_text_of(hz);
    app.tuning.mode = mode;
    app.tuning.is_data_mode = is_data;
    app.tuning.filter = filter;
    app.levels.preamp = preamp;
    app.link.last_user_change = app.now();
    send_command(app, CatCommand::set_frequency(hz));
    send_command(app, CatCommand::set_mode(filter, mode));
    send_command(app, CatCommand::set_data_mode(is_data));
    send_command(app, CatCommand::with_value(CatCommand::Kind::SetPreamp, preamp));
    refresh_eibi_lists(app);
}

void refresh_eibi_lists(StationApp& app) {
    app.eibi.results = search_eibi(app.eibi.query, app.tuning.frequency);
    app.eibi.nearby = load_eibi_near(app.tuning.frequency);
}

void rescan_serial_ports(StationApp& app) {
    if (!app.services.list_ports) {
        return;
    }
    // A scan that yields nothing keeps the previous port list.
    if (auto ports = app.services.list_ports()) {
        app.connection.available_ports = std::move(ports).value();
    }
}

} // namespace talvane
