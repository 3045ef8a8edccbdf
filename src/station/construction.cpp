// Building StationApp from memories.db, waterfall_history.bin and info.txt.
//
// Every stored value is read leniently and silently by the settings table: a missing key, or
// a text that its grammar does not accept, takes the key's default.

#include <span>
#include <sys/stat.h>

#include "database/number_text.hpp"
#include "platform/serial_port.hpp"
#include "platform/text_file.hpp"
#include "station/settings_table.hpp"
#include "station/station_app.hpp"
#include "station/wiki_text.hpp"

namespace talvane {

namespace {

void read_waterfall_history(ScopeState& scope) {
    struct stat found {};
    const bool exists = ::lstat(kWaterfallHistoryFile, &found) == 0;
    // A width of 0 cuts no row: nothing to read.
    if (exists && scope.scope_waterfall_width != 0) {
        HistoryRowCutter cutter(scope.scope_waterfall_width);
        const Status read = read_file_pieces(
            kWaterfallHistoryFile,
            [&](std::string_view piece) {
                cutter.take(
                    std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
            },
            FileRole::Own);
        // A file that cannot be read (a link, a directory of that name, one too large) is no
        // history, and is not replaced by one either.
        if (read) {
            scope.line_history = std::move(cutter).finish();
        } else {
            scope.keep_history_file = true;
        }
    } else if (exists) {
        scope.keep_history_file = true; // rows that no width cut
    }
    rebuild_waterfall(scope);
}

} // namespace

std::string frequency_text_of(std::uint64_t hz) {
    return format_six_decimals(static_cast<double>(hz) / 1'000'000.0);
}

StationApp new_station_app(AppServices services) {
    StationApp app;
    app.services = std::move(services);

    if (app.services.list_ports) {
        if (auto ports = app.services.list_ports()) {
            app.connection.available_ports = std::move(ports).value();
        }
    }
    app.memories = init_db();
    app.database_keep_alive = DatabaseKeepAlive::open();
    app.scope = new_scope_state(app.now());
    // The sound cards are looked at twice below (the initial status, then the stored choice's):
    // one audio session serves both instead of starting the subsystem four times.
    app.services.audio->keep_open(true);
    app.keyer = new_keyer_state(*app.services.audio);
    apply_stored_settings(app);
    app.services.audio->keep_open(false);
    app.link.last_frequency_sent = app.tuning.frequency;
    read_waterfall_history(app.scope);

    app.wiki_text = load_wiki_text();
    app.link.last_send_time = app.now();
    app.link.stop_flag = StopFlag();
    app.link.last_user_change = app.now();
    return app;
}

void apply_stored_settings(StationApp& app) {
    const std::uint64_t old_width = app.scope.scope_waterfall_width;
    const std::uint64_t old_height = app.scope.scope_waterfall_height;
    read_settings(app, load_settings());

    // The current values come from the active VFO, as stored (no clamp to the model's range),
    // and the EiBi lists follow them.
    load_current_from_active_vfo(app);
    refresh_eibi_lists(app);

    // The routing status line describes the stored sound-card choice.
    refresh_audio_status(app.keyer, *app.services.audio);
    ScopeState& scope = app.scope;
    if (scope.scope_waterfall_width != old_width || scope.scope_waterfall_height != old_height) {
        // Rows of another width would no longer be history rows of this waterfall.
        if (scope.scope_waterfall_width != old_width) {
            scope.line_history.clear();
        }
        reset_waterfall_size(scope, scope.scope_waterfall_width, scope.scope_waterfall_height);
    }
    rebuild_waterfall(scope);
    // The windows take their stored sizes and places in the next frame.
    app.windows.geometry_applied.fill(false);
}

void load_current_from_active_vfo(StationApp& app) {
    const VfoState& vfo = app.tuning.active_vfo_state();
    app.tuning.frequency = vfo.frequency;
    app.tuning.mode = vfo.mode;
    app.tuning.filter = vfo.filter;
    app.tuning.is_data_mode = vfo.is_data_mode;
    app.tuning.frequency_text = frequency_text_of(app.tuning.frequency);
}

AppServices AppServices::system() {
    static const SteadyClock clock;
    static const SdlAudioDevices audio;
    AppServices services;
    services.clock = &clock;
    services.audio = &audio;
    services.list_ports = [] { return list_serial_ports(); };
    return services;
}

} // namespace talvane
