// Storing every setting, in its fixed order and text form, and the waterfall history.

#include <fmt/format.h>
#include <fstream>

#include "database/number_text.hpp"
#include "gui/app/station_app.hpp"

namespace talvane {

namespace {

class PairWriter {
public:
    explicit PairWriter(std::vector<SettingsPair>& out) : out_(out) {}

    void number(std::string key, std::uint64_t value) {
        add(std::move(key), fmt::format("{}", value));
    }
    void real(std::string key, float value) { add(std::move(key), format_shortest_float(value)); }
    void flag(std::string key, bool value) { add(std::move(key), value ? "1" : "0"); }
    void text(std::string key, std::string_view value) { add(std::move(key), std::string(value)); }

private:
    void add(std::string key, std::string value) {
        out_.push_back(SettingsPair{std::move(key), std::move(value)});
    }
    std::vector<SettingsPair>& out_;
};

} // namespace

std::vector<SettingsPair> settings_pairs(const StationApp& app) {
    std::vector<SettingsPair> pairs;
    pairs.reserve(197);
    PairWriter w(pairs);
    const ScopeState& scope = app.scope;

    w.text("selected_radio", radio_model_info(app.selected_radio).settings_text);
    w.text("selected_theme", theme_settings_text(app.selected_theme));
    w.text("port_name", app.port_name);
    w.number("baud_rate", app.baud_rate);
    w.number("frequency", app.frequency);
    w.text("mode", mode_text(app.mode));
    w.number("filter", app.filter);
    w.flag("is_data_mode", app.is_data_mode);
    w.number("vfo_step", app.vfo_step);
    w.number("af_gain", app.af_gain);
    w.number("rf_gain", app.rf_gain);
    w.number("squelch", app.squelch);
    w.number("mic_gain", app.mic_gain);
    w.number("rf_power", app.rf_power);
    w.number("comp_level", app.comp_level);
    w.number("monitor_level", app.monitor_level);
    w.number("preamp", app.preamp);
    w.flag("attenuator", app.attenuator);
    w.number("agc", app.agc);
    w.flag("tuner", app.tuner);
    w.flag("noise_blanker", app.noise_blanker);
    w.flag("noise_reduction", app.noise_reduction);
    w.number("noise_blanker_level", app.noise_blanker_level);
    w.number("noise_reduction_level", app.noise_reduction_level);
    w.flag("scope_show_window", scope.scope_show_window);
    w.flag("scope_enabled", scope.scope_enabled);
    w.number("scope_span", scope.scope_span);
    w.real("scope_waterfall_offset", scope.scope_waterfall_offset);
    w.real("scope_waterfall_gain", scope.scope_waterfall_gain);
    w.number("scope_waterfall_palette", scope.scope_waterfall_palette);
    w.number("scope_waterfall_width", scope.scope_waterfall_width);
    w.number("scope_waterfall_height", scope.scope_waterfall_height);
    w.flag("show_vfo_window", app.show_vfo_window);
    w.flag("show_mid_window", app.show_mid_window);
    w.flag("show_right_window", app.show_right_window);
    w.flag("show_keyer_window", app.show_keyer_window);
    w.flag("show_clock_window", app.show_clock_window);
    w.flag("show_menu_window", app.show_menu_window);
    for (std::size_t k = 0; k < kStoredWindowCount; ++k) {
        const std::string prefix(kWindowKeyPrefixes[k]);
        w.real(prefix + "_window_width", app.geometry[k].width);
        w.real(prefix + "_window_height", app.geometry[k].height);
    }
    for (std::size_t k = 0; k < kStoredWindowCount; ++k) {
        const std::string prefix(kWindowKeyPrefixes[k]);
        w.real(prefix + "_window_x", app.geometry[k].x);
        w.real(prefix + "_window_y", app.geometry[k].y);
    }
    w.flag("tx_lock", app.tx_lock);
    w.number("usb_rx_level", app.usb_rx_level);
    w.number("usb_tx_level", app.usb_tx_level);
    w.number("active_vfo", app.active_vfo);
    w.flag("split_active", app.split_active);
    w.number("frequency_a", app.frequency_a);
    w.number("frequency_b", app.frequency_b);
    w.text("mode_a", mode_text(app.mode_a));
    w.text("mode_b", mode_text(app.mode_b));
    w.number("filter_a", app.filter_a);
    w.number("filter_b", app.filter_b);
    w.flag("is_data_mode_a", app.is_data_mode_a);
    w.flag("is_data_mode_b", app.is_data_mode_b);

    for (std::size_t n = 0; n < kKeyerSlotCount; ++n) {
        const KeyerSlot& slot = app.keyer.slots[n];
        w.text(fmt::format("keyer_label_{}", n), slot.label);
        w.real(fmt::format("keyer_duration_{}", n), slot.duration);
        w.real(fmt::format("keyer_interval_{}", n), slot.interval);
        w.flag(fmt::format("keyer_datamode_{}", n), slot.datamode);
        w.text(fmt::format("keyer_mp3path_{}", n), slot.mp3path);
    }
    w.text("keyer_chosen_device", app.keyer.keyer_chosen_device);
    w.text("proxy_port_name", app.proxy_port_name);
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
