// The settings key table.
//
// Index:
//   kinds   - the reading rule and text form of each kind of value (numbers, floats, flags,
//             texts, enumerations), as entries built from a field accessor and a default
//   table   - the keys in their stored order
//   reading - read_settings

#include "station/settings_table.hpp"

#include <fmt/format.h>
#include <type_traits>

#include "database/number_text.hpp"
#include "station/station_app.hpp"

namespace talvane {

namespace {

// ---- kinds --------------------------------------------------------------------------------

// A field accessor works on both a StationApp and a const one: [](auto& app) -> auto& {...}.
#define TALVANE_FIELD(member)                                                                      \
    [](auto& app) -> auto& {                                                                       \
        return app.member;                                                                         \
    }

template <class Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<Field>()(std::declval<StationApp&>()))>;

// A default is a constant or a value taken from the state read so far.
template <class T, class Default>
T default_value(const Default& fallback, const StationApp& app) {
    if constexpr (std::is_invocable_v<Default, const StationApp&>) {
        return fallback(app);
    } else {
        return T(fallback);
    }
}

// The value of another field, as the default of a key read after it.
template <class Field>
auto value_of(Field field) {
    return [field](const StationApp& app) { return field(app); };
}

// An entry whose text reads through `parse` (an optional value); `missing` applies to a
// missing key, `refused` to a text that does not read.
template <class Field, class Parse, class Format, class Missing, class Refused>
SettingEntry entry(std::string key, Field field, Parse parse, Format format, Missing missing,
                   Refused refused) {
    using T = FieldType<Field>;
    return SettingEntry{std::move(key),
                        [=](StationApp& app, const std::string* stored) {
                            if (!stored) {
                                field(app) = default_value<T>(missing, app);
                            } else if (auto value = parse(*stored)) {
                                field(app) = static_cast<T>(*value);
                            } else {
                                field(app) = default_value<T>(refused, app);
                            }
                        },
                        [=](const StationApp& app) { return std::string(format(field(app))); }};
}

// Decimal digits with at most one leading '+', fitting the field, and at most `most`.
template <class Field, class Default>
SettingEntry number(std::string key, Field field, Default fallback,
                    std::uint64_t most = std::numeric_limits<FieldType<Field>>::max()) {
    using T = FieldType<Field>;
    return entry(
        std::move(key), field,
        [most](const std::string& text) -> std::optional<T> {
            auto value = parse_unsigned<T>(text);
            return value && *value <= most ? value : std::nullopt;
        },
        [](T value) { return fmt::format("{}", static_cast<std::uint64_t>(value)); }, fallback,
        fallback);
}

template <class Field, class Default>
SettingEntry real(std::string key, Field field, Default fallback) {
    return entry(
        std::move(key), field, [](const std::string& text) { return parse_decimal_float(text); },
        [](float value) { return format_shortest_float(value); }, fallback, fallback);
}

// A present key is true only for exactly "1"; a missing one takes the default.
template <class Field, class Default>
SettingEntry flag(std::string key, Field field, Default fallback) {
    return entry(
        std::move(key), field,
        [](const std::string& text) { return std::optional<bool>(text == "1"); },
        [](bool value) { return value ? "1" : "0"; }, fallback, fallback);
}

// Taken exactly as stored.
template <class Field, class Default>
SettingEntry text(std::string key, Field field, Default fallback) {
    return entry(
        std::move(key), field, [](const std::string& t) { return std::optional<std::string>(t); },
        [](const std::string& value) { return value; }, fallback, fallback);
}

// One of the enumeration's exact settings texts.
template <class Field, class Parse, class Format, class Missing, class Refused>
SettingEntry choice(std::string key, Field field, Parse parse, Format format, Missing missing,
                    Refused refused) {
    return entry(
        std::move(key), field, [parse](const std::string& t) { return parse(t); }, format, missing,
        refused);
}

// A level under its own key, defaulting to a fresh RadioLevels' value.
SettingEntry level(CatCommand::Kind set) {
    const LevelField& level = level_field(set);
    const auto field = level.field;
    return number(
        std::string(level.key), [field](auto& app) -> auto& { return app.levels.*field; },
        RadioLevels{}.*field);
}

// A window's stored show flag under its registry key and default. A window with a flag of
// its own apart from the stored one (the call launcher) takes the value read.
SettingEntry window_flag(const WindowInfo& window) {
    SettingEntry stored = flag(
        std::string(window.show_key),
        // Writing only reads the field through the accessor.
        [&window](auto& app) -> bool& {
            return stored_show_field(const_cast<StationApp&>(app), window);
        },
        window.shown_by_default);
    if (window.stored_show_flag == nullptr) {
        return stored;
    }
    return SettingEntry{
        std::move(stored.key),
        [&window, read = std::move(stored.read)](StationApp& app, const std::string* text) {
            read(app, text);
            window.show_flag(app) = window.stored_show_flag(app);
        },
        std::move(stored.write)};
}

// ---- table --------------------------------------------------------------------------------

std::string_view radio_text(RadioModel model) {
    return radio_model_info(model).settings_text;
}

std::vector<SettingEntry> build_table() {
    std::vector<SettingEntry> t;
    t.reserve(197);
    t.push_back(choice("selected_radio", TALVANE_FIELD(connection.selected_radio),
                       radio_model_from_settings_text, radio_text, kDefaultRadioModel,
                       kDefaultRadioModel));
    t.push_back(choice("selected_theme", TALVANE_FIELD(selected_theme), theme_from_settings_text,
                       theme_settings_text, Theme::Dark, Theme::Dark));
    t.push_back(text("port_name", TALVANE_FIELD(connection.port_name), [](const StationApp& app) {
        return app.connection.available_ports.empty() ? std::string(kDefaultPortName)
                                                      : app.connection.available_ports.front();
    }));
    // Missing: the model's own rate; present but unreadable: 115200 whatever the model.
    t.push_back(entry(
        "baud_rate", TALVANE_FIELD(connection.baud_rate),
        [](const std::string& text) { return parse_unsigned<std::uint32_t>(text); },
        [](std::uint32_t value) { return fmt::format("{}", value); },
        [](const StationApp& app) {
            return radio_model_info(app.connection.selected_radio).default_baud_rate;
        },
        115200u));
    // The current values: the fallbacks of the per-VFO keys further down.
    t.push_back(number("frequency", TALVANE_FIELD(tuning.frequency), 14'074'000u));
    t.push_back(choice("mode", TALVANE_FIELD(tuning.mode), mode_from_text, mode_text, Mode::Usb,
                       Mode::Usb));
    t.push_back(number("filter", TALVANE_FIELD(tuning.filter), 1u));
    t.push_back(flag("is_data_mode", TALVANE_FIELD(tuning.is_data_mode), false));
    t.push_back(number("vfo_step", TALVANE_FIELD(tuning.vfo_step), 10u));
    t.push_back(level(CatCommand::Kind::SetAfGain));
    t.push_back(level(CatCommand::Kind::SetRfGain));
    t.push_back(level(CatCommand::Kind::SetSquelch));
    t.push_back(level(CatCommand::Kind::SetMicGain));
    t.push_back(level(CatCommand::Kind::SetRfPower));
    t.push_back(level(CatCommand::Kind::SetCompLevel));
    t.push_back(level(CatCommand::Kind::SetMonitorLevel));
    t.push_back(number("preamp", TALVANE_FIELD(levels.preamp), 0u));
    t.push_back(flag("attenuator", TALVANE_FIELD(switches.attenuator), false));
    t.push_back(number("agc", TALVANE_FIELD(levels.agc), 2u));
    t.push_back(flag("tuner", TALVANE_FIELD(switches.tuner), false));
    t.push_back(flag("noise_blanker", TALVANE_FIELD(switches.noise_blanker), false));
    t.push_back(flag("noise_reduction", TALVANE_FIELD(switches.noise_reduction), false));
    t.push_back(level(CatCommand::Kind::SetNoiseBlankerLevel));
    t.push_back(level(CatCommand::Kind::SetNoiseReductionLevel));
    t.push_back(window_flag(window_info(WindowKind::Scope)));
    t.push_back(flag("scope_enabled", TALVANE_FIELD(scope.scope_enabled), false));
    t.push_back(number("scope_span", TALVANE_FIELD(scope.scope_span), 50'000u));
    t.push_back(real("scope_waterfall_offset", TALVANE_FIELD(scope.scope_waterfall_offset), 25.0f));
    t.push_back(real("scope_waterfall_gain", TALVANE_FIELD(scope.scope_waterfall_gain), 1.0f));
    t.push_back(
        number("scope_waterfall_palette", TALVANE_FIELD(scope.scope_waterfall_palette), 0u));
    // Each bounded on its own, so that a bad width does not cost a good row count.
    t.push_back(number("scope_waterfall_width", TALVANE_FIELD(scope.scope_waterfall_width),
                       kDefaultWaterfallWidth, kMaxStoredWaterfallWidth));
    t.push_back(number("scope_waterfall_height", TALVANE_FIELD(scope.scope_waterfall_height), 100u,
                       kMaxWaterfallRows));
    // The other stored show flags, in window order (the scope's is stored with its keys above).
    for (const WindowInfo& window : window_registry()) {
        if (!window.show_key.empty() && window.kind != WindowKind::Scope) {
            t.push_back(window_flag(window));
        }
    }
    // Window sizes, then positions, each in window order.
    for (std::size_t k = 0; k < kStoredWindowCount; ++k) {
        const WindowInfo& window = window_registry()[k];
        const std::string prefix(window.key_prefix);
        const WindowGeometry& d = window.default_geometry;
        t.push_back(real(
            prefix + "_window_width",
            [k](auto& app) -> auto& { return app.windows.geometry[k].width; }, d.width));
        t.push_back(real(
            prefix + "_window_height",
            [k](auto& app) -> auto& { return app.windows.geometry[k].height; }, d.height));
    }
    for (std::size_t k = 0; k < kStoredWindowCount; ++k) {
        const WindowInfo& window = window_registry()[k];
        const std::string prefix(window.key_prefix);
        const WindowGeometry& d = window.default_geometry;
        t.push_back(real(
            prefix + "_window_x", [k](auto& app) -> auto& { return app.windows.geometry[k].x; },
            d.x));
        t.push_back(real(
            prefix + "_window_y", [k](auto& app) -> auto& { return app.windows.geometry[k].y; },
            d.y));
    }
    t.push_back(flag("tx_lock", TALVANE_FIELD(transmit.tx_lock), false));
    t.push_back(level(CatCommand::Kind::SetUsbRxLevel));
    t.push_back(level(CatCommand::Kind::SetUsbTxLevel));
    // Any value stays as read: 0 selects VFO A, every other value VFO B.
    t.push_back(number("active_vfo", TALVANE_FIELD(tuning.active_vfo), 0u));
    t.push_back(flag("split_active", TALVANE_FIELD(tuning.split_active), false));
    // Each VFO falls back to the current-value key read above; an unreadable mode text gives
    // USB, not that key's value.
    t.push_back(number("frequency_a", TALVANE_FIELD(tuning.vfo_a.frequency),
                       value_of(TALVANE_FIELD(tuning.frequency))));
    t.push_back(number("frequency_b", TALVANE_FIELD(tuning.vfo_b.frequency),
                       value_of(TALVANE_FIELD(tuning.frequency))));
    t.push_back(choice("mode_a", TALVANE_FIELD(tuning.vfo_a.mode), mode_from_text, mode_text,
                       value_of(TALVANE_FIELD(tuning.mode)), Mode::Usb));
    t.push_back(choice("mode_b", TALVANE_FIELD(tuning.vfo_b.mode), mode_from_text, mode_text,
                       value_of(TALVANE_FIELD(tuning.mode)), Mode::Usb));
    t.push_back(number("filter_a", TALVANE_FIELD(tuning.vfo_a.filter),
                       value_of(TALVANE_FIELD(tuning.filter))));
    t.push_back(number("filter_b", TALVANE_FIELD(tuning.vfo_b.filter),
                       value_of(TALVANE_FIELD(tuning.filter))));
    t.push_back(flag("is_data_mode_a", TALVANE_FIELD(tuning.vfo_a.is_data_mode),
                     value_of(TALVANE_FIELD(tuning.is_data_mode))));
    t.push_back(flag("is_data_mode_b", TALVANE_FIELD(tuning.vfo_b.is_data_mode),
                     value_of(TALVANE_FIELD(tuning.is_data_mode))));

    // Keys count slots from 0, the default labels from 1.
    const KeyerSlot blank;
    for (std::size_t n = 0; n < kKeyerSlotCount; ++n) {
        auto slot = [n](auto& app) -> auto& {
            return app.keyer.slots[n];
        };
        t.push_back(text(
            fmt::format("keyer_label_{}", n),
            [slot](auto& app) -> auto& { return slot(app).label; },
            fmt::format("Slot Mémoire #{}", n + 1)));
        t.push_back(real(
            fmt::format("keyer_duration_{}", n),
            [slot](auto& app) -> auto& { return slot(app).duration; }, blank.duration));
        t.push_back(real(
            fmt::format("keyer_interval_{}", n),
            [slot](auto& app) -> auto& { return slot(app).interval; }, blank.interval));
        t.push_back(flag(
            fmt::format("keyer_datamode_{}", n),
            [slot](auto& app) -> auto& { return slot(app).datamode; }, blank.datamode));
        t.push_back(text(
            fmt::format("keyer_mp3path_{}", n),
            [slot](auto& app) -> auto& { return slot(app).mp3path; }, blank.mp3path));
    }
    t.push_back(text("keyer_chosen_device", TALVANE_FIELD(keyer.keyer_chosen_device),
                     std::string(kAutomaticSoundCard)));
    t.push_back(text("proxy_port_name", TALVANE_FIELD(connection.bridge_port_name), std::string()));
    return t;
}

#undef TALVANE_FIELD

} // namespace

const std::vector<SettingEntry>& settings_table() {
    static const std::vector<SettingEntry> table = build_table();
    return table;
}

// ---- reading ------------------------------------------------------------------------------

void read_settings(StationApp& app, const SettingsMap& map) {
    for (const SettingEntry& e : settings_table()) {
        const auto it = map.find(e.key);
        e.read(app, it == map.end() ? nullptr : &it->second);
    }
}

} // namespace talvane
