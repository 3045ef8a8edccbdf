/*
 * Holds the table of all floating windows and answers lookups by kind. Compile-time checks tie the
 * table to WindowKind: each row sits at its kind's index, the rows with a settings prefix are
 * exactly the first kStoredWindowCount, and the draw, raise and menu orders name no kind twice.
 * The lookups index the table directly by kind, so they rely on those checks. Show flags are
 * reached through accessor functions that return a reference into the app.
 */
#include "station/window_registry.hpp"

#include <fmt/format.h>

#include "main/program_version.hpp"
#include "station/station_app.hpp"
#include "station/window_rules.hpp"

namespace talvane {

namespace {

using Size = std::pair<float, float>;

// A show flag of the app: [](StationApp& app) -> bool& { return app.flag; }.
#define TALVANE_SHOW_FLAG(member) [](StationApp& app) -> bool& { return app.member; }

// Rows differ in what they leave unset. Gains has no key prefix, so its geometry is not stored;
// its 320 by 540 size is applied every frame, and it has no minimum size. Memory manager, config,
// wiki, CSV and gains have no show key and start hidden in every run. Only VFO, reception and
// bands are shown when their key is missing. Only the keyer stores a flag apart from its show
// flag, only the menu lacks a menu label, and only VFO and scope run a tuning function.
constexpr std::array<WindowInfo, kWindowCount> kWindows = {{
    {.kind = WindowKind::Vfo,
     .key_prefix = "vfo",
     .viewport_id = "vfo_viewport",
     .title = "🎛 Double VFO & Modes",
     .resize_word = "VFO",
     .focus_name = "vfo_window",
     .min_size = Size{460, 548},
     .default_geometry = {280, 420, 100, 100},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_vfo_window),
     .show_key = "show_vfo_window",
     .shown_by_default = true,
     .shown_by_reset = true,
     .tune = tune_vfo_window,
     .menu_label = "🎛 Double VFO & Modes"},
    {.kind = WindowKind::Reception,
     .key_prefix = "mid",
     .viewport_id = "mid_viewport",
     .title = "📊 Réception & Métrologie",
     .resize_word = "Métrologie",
     .focus_name = "mid_window",
     .min_size = Size{280, 545},
     .default_geometry = {280, 420, 400, 100},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_mid_window),
     .show_key = "show_mid_window",
     .shown_by_default = true,
     .shown_by_reset = true,
     .menu_label = "📊 Réception & Métrologie"},
    {.kind = WindowKind::Bands,
     .key_prefix = "right",
     .viewport_id = "right_viewport",
     .title = "📋 Bandes, Mémoires & Base EiBi",
     .resize_word = "Bandes/Mémoires",
     .focus_name = "right_window",
     .min_size = Size{316, 488},
     .default_geometry = {280, 420, 700, 100},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_right_window),
     .show_key = "show_right_window",
     .shown_by_default = true,
     .shown_by_reset = true,
     .menu_label = "📋 Mémoires & Base EiBi"},
    {.kind = WindowKind::Scope,
     .key_prefix = "scope",
     .viewport_id = "scope_viewport",
     .title = "📈 Analyseur de Spectre & Waterfall",
     .resize_word = "Spectre/Waterfall",
     .focus_name = "scope_window",
     .min_size = Size{604, 390},
     .default_geometry = {600, 360, 200, 550},
     .show_flag = TALVANE_SHOW_FLAG(scope.scope_show_window),
     .show_key = "scope_show_window",
     .shown_by_reset = true,
     .tune = tune_scope_window,
     .menu_label = "📈 Spectre & Waterfall"},
    {.kind = WindowKind::Keyer,
     .key_prefix = "keyer",
     .viewport_id = "keyer_viewport",
     .title = "🎙 Lanceur d'Appel / Balise",
     .resize_word = "Keyer",
     .focus_name = "keyer_window",
     .min_size = Size{717, 400},
     .default_geometry = {550, 420, 300, 300},
     .show_flag = TALVANE_SHOW_FLAG(keyer.window_open),
     .show_key = "show_keyer_window",
     .stored_show_flag = TALVANE_SHOW_FLAG(windows.show_keyer_window),
     .shown_by_reset = true,
     .menu_label = "🎙 Lanceur d'Appel"},
    {.kind = WindowKind::Clock,
     .key_prefix = "clock",
     .viewport_id = "clock_viewport",
     .title = "⏰ Horloge Station",
     .resize_word = "Horloge",
     .focus_name = "clock_window",
     .min_size = Size{267, 140},
     .default_geometry = {220, 120, 500, 300},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_clock_window),
     .show_key = "show_clock_window",
     .shown_by_reset = true,
     .menu_label = "⏰ Horloge UTC / CET"},
    {.kind = WindowKind::Menu,
     .key_prefix = "menu",
     .viewport_id = "menu_viewport",
     .title = "📂 Menu Principal & Outils",
     .resize_word = "Menu",
     .min_size = Size{240, 400},
     .default_geometry = {260, 450, 200, 200},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_menu_window),
     .show_key = "show_menu_window",
     .shown_by_reset = true},
    {.kind = WindowKind::MemoryManager,
     .key_prefix = "mem",
     .viewport_id = "mem_viewport",
     .title = "📚 Gestionnaire des Mémoires SQL",
     .resize_word = "Mémoires SQL",
     .min_size = Size{600, 400},
     .default_geometry = {650, 500, 300, 200},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_mem_window),
     .shown_by_reset = true,
     .menu_label = "📕 Gérer les Mémoires SQL"},
    {.kind = WindowKind::Config,
     .key_prefix = "config",
     .viewport_id = "config_viewport",
     .title = "Paramètres de Communication",
     .resize_word = "Config",
     .min_size = Size{320, 300},
     .default_geometry = {380, 340, 300, 200},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_config_window),
     .menu_label = "⚙ Configuration COM"},
    {.kind = WindowKind::Wiki,
     .key_prefix = "wiki",
     .viewport_id = "wiki_viewport",
     .title = "Mini-Wiki - Guide d'Utilisation v{}",
     .resize_word = "Wiki",
     .min_size = Size{400, 300},
     .default_geometry = {540, 420, 300, 200},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_wiki_window),
     .menu_label = "ℹ Mini-Wiki / Info"},
    {.kind = WindowKind::Csv,
     .key_prefix = "csv",
     .viewport_id = "csv_viewport",
     .title = "Importateur / Exportateur CSV",
     .resize_word = "CSV",
     .min_size = Size{380, 320},
     .default_geometry = {420, 360, 300, 200},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_csv_window),
     .menu_label = "📥 Import/Export CSV"},
    {.kind = WindowKind::Gains,
     .viewport_id = "gains",
     .title = "🎚 Réglages Gains & Niveaux",
     .resize_word = "",
     .default_geometry = {320, 540, 0, 0},
     .show_flag = TALVANE_SHOW_FLAG(windows.show_gains_window),
     .menu_label = "🎚 Réglages Gains"},
}};

#undef TALVANE_SHOW_FLAG

// Lets window_info index kWindows by kind: a row out of kind order stops the build here.
constexpr bool rows_in_kind_order() {
    for (std::size_t i = 0; i < kWindows.size(); ++i) {
        if (index_of(kWindows[i].kind) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_kind_order());

// The stored windows are exactly the first kStoredWindowCount kinds.
constexpr bool stored_windows_come_first() {
    for (std::size_t i = 0; i < kWindows.size(); ++i) {
        // An empty key prefix must mark exactly the rows from kStoredWindowCount on, so that
        // default_window_geometry's first rows and stores_geometry agree.
        if (kWindows[i].key_prefix.empty() != (i >= kStoredWindowCount)) {
            return false;
        }
    }
    return true;
}
static_assert(stored_windows_come_first());

template <std::size_t N>
constexpr bool each_kind_at_most_once(const std::array<WindowKind, N>& kinds) {
    // One mark per kind, indexed like the table; a second sighting of a kind fails. It does not
    // require every kind to appear.
    std::array<bool, kWindowCount> seen{};
    for (WindowKind kind : kinds) {
        if (seen[index_of(kind)]) {
            return false;
        }
        seen[index_of(kind)] = true;
    }
    return true;
}
// With twelve distinct entries the draw order covers every kind, while the raise order's eleven
// leave out only gains.
static_assert(each_kind_at_most_once(kWindowDrawOrder));
static_assert(each_kind_at_most_once(kWindowRaiseOrder));
static_assert(each_kind_at_most_once(kMenuToolWindows));
static_assert(each_kind_at_most_once(kMenuDeskWindows));

} // namespace

// A view of the static table, valid for the whole run.
std::span<const WindowInfo> window_registry() {
    return kWindows;
}

const WindowInfo& window_info(WindowKind kind) {
    return kWindows[index_of(kind)];
}

// Only the keyer row sets a stored flag, so the key of every other window reads and writes its
// show flag.
bool& stored_show_field(StationApp& app, const WindowInfo& window) {
    return window.stored_show_flag != nullptr ? window.stored_show_flag(app)
                                              : window.show_flag(app);
}

// True for the first kStoredWindowCount kinds, which the key-prefix check above guarantees.
bool stores_geometry(WindowKind kind) {
    return !window_info(kind).key_prefix.empty();
}

// Copies the defaults of the first rows, which that same check makes the stored ones.
std::array<WindowGeometry, kStoredWindowCount> default_window_geometry() {
    std::array<WindowGeometry, kStoredWindowCount> geometry;
    for (std::size_t k = 0; k < kStoredWindowCount; ++k) {
        geometry[k] = kWindows[k].default_geometry;
    }
    return geometry;
}

// The title is a run-time format string. Titles without "{}" come out unchanged because fmt
// ignores the unused argument, while the wiki title gets the version.
std::string window_title(WindowKind kind) {
    return fmt::format(fmt::runtime(window_info(kind).title), kVersionText);
}

std::string viewport_id(WindowKind kind) {
    return std::string(window_info(kind).viewport_id);
}

} // namespace talvane
