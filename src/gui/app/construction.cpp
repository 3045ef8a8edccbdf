// Building StationApp from memories.db, waterfall_history.bin and info.txt.
//
// Every stored value is read leniently and silently: a missing key, or a text that its
// grammar does not accept, takes the key's default (or the fallback key named below).

#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <sstream>

#include "database/number_text.hpp"
#include "gui/app/station_app.hpp"
#include "gui/app/wiki_text.hpp"
#include "platform/serial_port.hpp"

namespace talvane {

namespace {

// Widths and row counts beyond this many pixels are refused (the image would not fit in
// memory); such a state starts with the default 475 x 100.
constexpr std::uint64_t kMaxWaterfallPixels = 16ull * 1024 * 1024;

// It holds a reference, so the map must outlive the reader; in new_station_app both are locals of
// the same scope.
class SettingsReader {
public:
    explicit SettingsReader(const SettingsMap& map) : map_(map) {}

    const std::string* find(std::string_view key) const {
        // A std::string is built from the view for each lookup. The pointer returned points into
        // the map.
        auto it = map_.find(std::string(key));
        return it == map_.end() ? nullptr : &it->second;
    }

    template <class T>
    std::optional<T> number(std::string_view key) const {
        const std::string* text = find(key);
        // A present text that parse_unsigned rejects gives nullopt, just as a missing key does, so
        // number_or falls back in both cases.
        return text ? parse_unsigned<T>(*text) : std::nullopt;
    }

    template <class T>
    T number_or(std::string_view key, T fallback) const {
        return number<T>(key).value_or(fallback);
    }

    float float_or(std::string_view key, float fallback) const {
        const std::string* text = find(key);
        if (!text) {
            return fallback;
        }
        // Missing and unparsable texts both fall back; only a text that parse_decimal_float
        // accepts is used.
        return parse_decimal_float(*text).value_or(fallback);
    }

    // A present key is true only for exactly "1"; a missing key takes the fallback.
    bool flag_or(std::string_view key, bool fallback) const {
        const std::string* text = find(key);
        return text ? *text == "1" : fallback;
    }

    // fallback is taken by value, so a moved-in default is not copied again.
    std::string text_or(std::string_view key, std::string fallback) const {
        const std::string* text = find(key);
        return text ? *text : std::move(fallback);
    }

    // Missing: `missing`; present but not a mode text: `unreadable`.
    Mode mode_or(std::string_view key, Mode missing, Mode unreadable) const {
        const std::string* text = find(key);
        if (!text) {
            return missing;
        }
        return mode_from_text(*text).value_or(unreadable);
    }

private:
    const SettingsMap& map_;
};

// Prefix "keyer_label_" and slot 3 give "keyer_label_3"; slots are numbered from 0.
std::string slot_key(std::string_view pattern_prefix, std::size_t slot) {
    return fmt::format("{}{}", pattern_prefix, slot);
}

void read_link_and_radio(StationApp& app, const SettingsReader& s,
                         const std::string& default_port) {
    // A radio or theme text not found in its table falls back to IC-7300 or Dark, the same as a
    // missing key.
    app.selected_radio = radio_model_from_settings_text(s.text_or("selected_radio", "IC-7300"))
                             .value_or(RadioModel::Ic7300);
    app.selected_theme =
        theme_from_settings_text(s.text_or("selected_theme", "Dark")).value_or(Theme::Dark);
    app.port_name = s.text_or("port_name", default_port);
    app.proxy_port_name = s.text_or("proxy_port_name", "");
    // A stored baud rate wins, and one that fails to parse gives 115200. Without the key the
    // chosen model's default applies, so an IC-7100 starts at 19200, which is why selected_radio
    // is read first.
    if (s.find("baud_rate")) {
        app.baud_rate = s.number_or<std::uint32_t>("baud_rate", 115200);
    } else {
        app.baud_rate = radio_model_info(app.selected_radio).default_baud_rate;
    }

    // The current-value keys only supply the fallbacks of the per-VFO keys.
    const auto frequency = s.number_or<std::uint64_t>("frequency", 14'074'000);
    const Mode mode = s.mode_or("mode", Mode::Usb, Mode::Usb);
    const auto filter = s.number_or<std::uint8_t>("filter", 1);
    const bool is_data = s.flag_or("is_data_mode", false);

    // A database with only frequency = 7074000 gives both VFOs 7074000; with neither key, both
    // start at 14074000.
    app.frequency_a = s.number_or<std::uint64_t>("frequency_a", frequency);
    app.frequency_b = s.number_or<std::uint64_t>("frequency_b", frequency);
    app.mode_a = s.mode_or("mode_a", mode, Mode::Usb);
    app.mode_b = s.mode_or("mode_b", mode, Mode::Usb);
    app.filter_a = s.number_or<std::uint8_t>("filter_a", filter);
    app.filter_b = s.number_or<std::uint8_t>("filter_b", filter);
    app.is_data_mode_a = s.flag_or("is_data_mode_a", is_data);
    app.is_data_mode_b = s.flag_or("is_data_mode_b", is_data);
    // load_current_from_active_vfo treats any value other than 0 as VFO B.
    app.active_vfo = s.number_or<std::uint8_t>("active_vfo", 0);
    app.split_active = s.flag_or("split_active", false);
    app.vfo_step = s.number_or<std::uint64_t>("vfo_step", 10);
    app.tx_lock = s.flag_or("tx_lock", false);
    app.attenuator = s.flag_or("attenuator", false);
    app.tuner = s.flag_or("tuner", false);
    app.noise_blanker = s.flag_or("noise_blanker", false);
    app.noise_reduction = s.flag_or("noise_reduction", false);

    app.af_gain = s.number_or<std::uint8_t>("af_gain", 60);
    app.rf_gain = s.number_or<std::uint8_t>("rf_gain", 255);
    app.squelch = s.number_or<std::uint8_t>("squelch", 0);
    app.mic_gain = s.number_or<std::uint8_t>("mic_gain", 128);
    app.rf_power = s.number_or<std::uint8_t>("rf_power", 255);
    app.comp_level = s.number_or<std::uint8_t>("comp_level", 128);
    app.monitor_level = s.number_or<std::uint8_t>("monitor_level", 128);
    app.preamp = s.number_or<std::uint8_t>("preamp", 0);
    app.agc = s.number_or<std::uint8_t>("agc", 2);
    app.noise_blanker_level = s.number_or<std::uint8_t>("noise_blanker_level", 128);
    app.noise_reduction_level = s.number_or<std::uint8_t>("noise_reduction_level", 128);
    app.usb_rx_level = s.number_or<std::uint8_t>("usb_rx_level", 128);
    app.usb_tx_level = s.number_or<std::uint8_t>("usb_tx_level", 128);
}

// Each stored window k reads four keys built from its prefix, such as "vfo" plus "_window_width".
// A missing or unparsable key keeps kDefaultWindowGeometry[k].
void read_windows(StationApp& app, const SettingsReader& s) {
    app.show_vfo_window = s.flag_or("show_vfo_window", true);
    app.show_mid_window = s.flag_or("show_mid_window", true);
    app.show_right_window = s.flag_or("show_right_window", true);
    app.show_keyer_window = s.flag_or("show_keyer_window", false);
    app.show_clock_window = s.flag_or("show_clock_window", false);
    app.show_menu_window = s.flag_or("show_menu_window", false);
    for (std::size_t k = 0; k < kStoredWindowCount; ++k) {
        const std::string prefix(kWindowKeyPrefixes[k]);
        const WindowGeometry& d = kDefaultWindowGeometry[k];
        WindowGeometry& g = app.geometry[k];
        g.width = s.float_or(prefix + "_window_width", d.width);
        g.height = s.float_or(prefix + "_window_height", d.height);
        g.x = s.float_or(prefix + "_window_x", d.x);
        g.y = s.float_or(prefix + "_window_y", d.y);
    }
}

void read_keyer(StationApp& app, const SettingsReader& s) {
    // The keyer is rebuilt first, so each slot's fresh fields serve as defaults for its stored
    // keys. window_open copies show_keyer_window, so read_windows must run before this.
    app.keyer = new_keyer_state(*app.services.audio);
    app.keyer.window_open = app.show_keyer_window;
    for (std::size_t n = 0; n < kKeyerSlotCount; ++n) {
        KeyerSlot& slot = app.keyer.slots[n];
        slot.label = s.text_or(slot_key("keyer_label_", n), slot.label);
        slot.duration = s.float_or(slot_key("keyer_duration_", n), slot.duration);
        slot.interval = s.float_or(slot_key("keyer_interval_", n), slot.interval);
        slot.datamode = s.flag_or(slot_key("keyer_datamode_", n), slot.datamode);
        slot.mp3path = s.text_or(slot_key("keyer_mp3path_", n), slot.mp3path);
    }
    app.keyer.keyer_chosen_device = s.text_or("keyer_chosen_device", app.keyer.keyer_chosen_device);
    // Called after keyer_chosen_device is restored, so it receives the stored choice.
    refresh_audio_status(app.keyer, *app.services.audio);
}

void read_scope(StationApp& app, const SettingsReader& s) {
    app.scope = new_scope_state(app.now());
    ScopeState& scope = app.scope;
    scope.scope_show_window = s.flag_or("scope_show_window", false);
    scope.scope_enabled = s.flag_or("scope_enabled", false);
    scope.scope_span = s.number_or<std::uint32_t>("scope_span", 50'000);
    scope.scope_waterfall_offset = s.float_or("scope_waterfall_offset", 25.0f);
    scope.scope_waterfall_gain = s.float_or("scope_waterfall_gain", 1.0f);
    scope.scope_waterfall_palette = s.number_or<std::uint8_t>("scope_waterfall_palette", 0);

    std::uint64_t width = s.number_or<std::uint64_t>("scope_waterfall_width", 475);
    std::uint64_t height = s.number_or<std::uint64_t>("scope_waterfall_height", 100);
    // The check avoids multiplying: height is compared with the pixel cap divided by width. Width
    // 4096 allows height up to 4096 (16777216 / 4096), while height 5000 resets both to 475 x 100.
    // A width of zero skips the division and is passed on unchanged.
    if (width > kMaxWaterfallPixels || (width != 0 && height > kMaxWaterfallPixels / width)) {
        width = 475;
        height = 100;
    }
    reset_waterfall_size(scope, width, height);
}

void read_waterfall_history(ScopeState& scope) {
    // A missing file, or a read that goes bad, leaves line_history untouched. The rows are cut
    // with the width read_scope just set, so read_scope must run first. rebuild_waterfall runs in
    // every case.
    std::ifstream in(kWaterfallHistoryFile, std::ios::binary);
    if (in) {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (!in.bad()) {
            scope.line_history = split_history_rows(bytes, scope.scope_waterfall_width);
        }
    }
    rebuild_waterfall(scope);
}

} // namespace

std::string frequency_text_of(std::uint64_t hz) {
    // The value is divided by one million, so 14074000 Hz becomes 14.074 before formatting.
    return format_six_decimals(static_cast<double>(hz) / 1'000'000.0);
}

// Order matters here. The port list supplies the default port. Settings are read only after
// init_db and the keep-alive connection are opened. The current tuning comes from the active VFO
// before the EiBi lookups use app.frequency. read_scope precedes both read_keyer and
// read_waterfall_history.
StationApp new_station_app(AppServices services) {
    StationApp app;
    app.services = std::move(services);

    // Services built without list_ports, or a listing that fails, leave available_ports empty, and
    // kDefaultPortName then becomes the default.
    if (app.services.list_ports) {
        if (auto ports = app.services.list_ports()) {
            app.available_ports = std::move(ports).value();
        }
    }
    const std::string default_port =
        app.available_ports.empty() ? std::string(kDefaultPortName) : app.available_ports.front();

    app.memories = init_db();
    app.database_keep_alive = DatabaseKeepAlive::open();
    const SettingsMap map = load_settings();
    const SettingsReader reader(map);

    read_link_and_radio(app, reader, default_port);
    read_windows(app, reader);

    load_current_from_active_vfo(app);
    app.last_frequency_sent = app.frequency;

    app.eibi_query.clear();
    app.eibi_results = search_eibi("", app.frequency);
    app.eibi_nearby = load_eibi_near(app.frequency);

    read_scope(app, reader);
    read_keyer(app, reader);
    read_waterfall_history(app.scope);

    app.wiki_text = load_wiki_text();
    app.last_send_time = app.now();
    app.stop_flag = StopFlag();
    app.last_user_change = app.now();
    return app;
}

// Copies the chosen VFO into the current fields and refreshes the frequency text shown; active_vfo
// 0 means A, any other value B.
void load_current_from_active_vfo(StationApp& app) {
    if (app.active_vfo == 0) {
        app.frequency = app.frequency_a;
        app.mode = app.mode_a;
        app.filter = app.filter_a;
        app.is_data_mode = app.is_data_mode_a;
    } else {
        app.frequency = app.frequency_b;
        app.mode = app.mode_b;
        app.filter = app.filter_b;
        app.is_data_mode = app.is_data_mode_b;
    }
    app.frequency_text = frequency_text_of(app.frequency);
}

AppServices AppServices::system() {
    // Function-local statics live for the whole program, so the stored pointers stay valid in
    // every copy of the services. All calls share the same two objects.
    static const SteadyClock clock;
    static const SdlAudioDevices audio;
    AppServices services;
    services.clock = &clock;
    services.audio = &audio;
    services.list_ports = [] { return list_serial_ports(); };
    return services;
}

} // namespace talvane
