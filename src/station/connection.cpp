// Beginning and ending a connection to the radio.

#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <thread>

#include "comm/cat_link.hpp"
#include "platform/crash_release.hpp"
#include "station/keyer/beacon.hpp"
#include "station/station_app.hpp"

namespace talvane {

std::optional<std::string> bridge_port_from_setting(const std::string& name) {
    const auto first = name.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = name.find_last_not_of(" \t\r\n\f\v");
    return name.substr(first, last - first + 1);
}

Status connect(StationApp& app, UiContextHandle ui) {
    auto [command_tx, command_rx] = make_channel<CatCommand>();
    auto [event_tx, event_rx] = make_channel<CatEvent>();
    Sender<CatCommand> bridge_command_tx = command_tx;
    app.link.command_tx = std::move(command_tx);
    app.link.event_rx = std::move(event_rx);
    app.link.stop_flag = StopFlag();

    const RadioModelInfo model = radio_model_info(app.connection.selected_radio);
    CatLinkConfig config;
    config.port_name = app.connection.port_name;
    config.baud_rate = app.connection.baud_rate;
    config.radio_address = model.civ_address;
    config.tuning_ceiling = model.highest_frequency;
    config.commands = model.commands;
    config.bridge_port_name = bridge_port_from_setting(app.connection.bridge_port_name);

    Status started =
        start_cat_link(std::move(config), std::move(bridge_command_tx), std::move(event_tx),
                       std::move(command_rx), app.link.stop_flag, std::move(ui));
    if (!started) {
        return started;
    }
    app.link.connected = true;
    app.link.synced = false;
    app.windows.show_config_window = false;
    // A transmit state left from before this connection (the TX button pressed offline) would
    // key the radio in the full push; only a beacon in its transmit phase keys it on purpose.
    if (!(app.keyer.running && app.keyer.phase == BeaconPhase::Transmitting)) {
        app.transmit.transmitting = false;
    }
    return {};
}

void disconnect(StationApp& app) {
    // A beacon never outlives its connection, in either phase: the next session must not key
    // the radio unasked. Its release goes out ahead of the Quit.
    if (app.keyer.running && app.link.connected) {
        stop_beacon(app);
        app.keyer.error_text = kBeaconStoppedText;
        app.status_text = kBeaconStoppedText;
    }
    if (app.link.command_tx) {
        if (app.transmit.transmitting) {
            app.link.command_tx->send(CatCommand::set_ptt(false));
        }
        app.link.command_tx->send(CatCommand::quit());
    }
    app.link.stop_flag.set();
    app.link.connected = false;
    app.link.synced = false;
    // The transmission ends with its connection, a TX LOCK latch included (the preference
    // stays): the next session's full push must release the radio, never key it again. The
    // ending link writes an owed release on its own; nothing tells of it any more.
    app.transmit.transmitting = false;
    app.transmit.release_owed = false;
    app.link.command_tx.reset();
    app.link.event_rx.reset();
    take_next_connection_settings(app);
}

void disconnect_at_exit(StationApp& app) {
    disconnect(app);
    if (!wait_for_cat_links_to_end(std::chrono::seconds(2))) {
        // A link still busy with its queue: the exit releases the radio itself.
        write_armed_releases();
    }
}

} // namespace talvane

namespace talvane {

namespace {

void report_manual_failure(StationApp& app, const Status& result) {
    const std::string text = fmt::format("Erreur : {}", result.error());
    std::fprintf(stderr, "%s\n", text.c_str());
    app.status_text = text;
}

} // namespace

void press_connect(StationApp& app, UiContextHandle ui) {
    Status result = connect(app, std::move(ui));
    if (!result) {
        report_manual_failure(app, result);
    } else {
        app.status_text = kReadyStatus;
    }
}

void press_power_on(StationApp& app, UiContextHandle ui) {
    app.link.reconnect_retries = 2;
    Status result = connect(app, std::move(ui));
    if (!result) {
        report_manual_failure(app, result);
        return;
    }
    app.status_text = kReadyStatus;
    if (app.link.command_tx) {
        app.link.command_tx->send(CatCommand::set_power(true));
    }
}

void press_power_on_while_waiting(StationApp& app) {
    app.link.reconnect_retries = 2;
    if (app.link.command_tx) {
        app.link.command_tx->send(CatCommand::set_power(true));
    }
}

void press_power_off(StationApp& app) {
    if (app.link.command_tx) {
        // A radio switched off while keyed: the release goes first.
        if (app.transmit.transmitting) {
            app.link.command_tx->send(CatCommand::set_ptt(false));
        }
        app.link.command_tx->send(CatCommand::set_power(false));
    }
    // Leaves the link thread time to write the command before it is told to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    disconnect(app);
}

void reset_window_layout(StationApp& app) {
    app.windows.geometry = default_window_geometry();
    for (const WindowInfo& window : window_registry()) {
        if (window.shown_by_reset) {
            window.show_flag(app) = true;
            stored_show_field(app, window) = true;
        }
    }
    app.windows.geometry_applied.fill(false);
    save_settings(app);
}

LinkState link_state(const StationApp& app) {
    if (!app.link.connected) {
        return LinkState::Offline;
    }
    return app.link.synced ? LinkState::Online : LinkState::WaitingForRadio;
}

std::string link_state_text(const StationApp& app) {
    switch (link_state(app)) {
    case LinkState::Online:
        return fmt::format("ONLINE ({} : {} @ {} bauds)",
                           radio_model_info(app.connection.selected_radio).display_text,
                           app.connection.port_name, app.connection.baud_rate);
    case LinkState::WaitingForRadio:
        return fmt::format("ONLINE ({} Connecté - Poste OFF)", app.connection.port_name);
    case LinkState::Offline:
        break;
    }
    return fmt::format("OFFLINE (Prêt sur {})", app.connection.port_name);
}

} // namespace talvane
