// The one list of the floating windows: for each kind its names (settings keys, native
// viewport, title, focus and resize notices), its sizes, where its show flag lives, how it
// is stored and reset, and its place in the menu. The shell, the window rules, the settings,
// the layout reset and the menu all read it; the drawing of each window is registered beside
// it in the GUI layer (gui/view/window_contents).
//
// To add a window:
//   1. a WindowKind and the counts in station/window_kind.hpp;
//   2. a row in kWindows (window_registry.cpp), in kind order, and the window's place in the
//      draw, raise and menu orders below;
//   3. its show flag in WindowLayout (station/station_app.hpp), which the row points at,
//      and in the row whether "Recentrer" shows it and, for a stored flag, its settings key
//      and default (the settings table stores it after the other show flags);
//   4. its drawing: the window's own file in src/gui/ and a row in gui/view/window_contents.cpp;
//   5. its tests, and its row in the WindowFlags table of tests/station/window_rules_test.cpp;
//   6. the pictograms it draws: its title and menu label are read from the row; any other
//      text with a pictogram goes in the window's own table of pictogram texts, which
//      gui/view/ui_texts.cpp collects for the font atlas.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "station/window_kind.hpp"

namespace talvane {

// The identity of the main window (the connection bar) among the viewports.
inline constexpr std::string_view kMainViewportId = "root";

struct StationApp;
struct TuningInput;
class UiContext;

struct WindowInfo {
    WindowKind kind;
    // Settings keys prefix + "_window_width" ... "_window_y"; empty: the geometry is not stored.
    std::string_view key_prefix = {};
    std::string_view viewport_id; // identity of the native window, fixed across runs
    std::string_view title;       // native title; a "{}" stands for the program version
    std::string_view resize_word; // names the window in the resize notice
    // Noted while it has the keyboard focus.
    std::optional<std::string_view> focus_name = std::nullopt;
    std::optional<std::pair<float, float>> min_size = std::nullopt;
    // Stored windows: their geometry before the user moved them. The others are given this
    // inner size in every frame and placed by the system.
    WindowGeometry default_geometry;
    bool& (*show_flag)(StationApp&);
    // The settings key of the show flag; empty: the window starts hidden in every run.
    std::string_view show_key = {};
    // The field that key reads and writes when it is not the show flag itself (the call
    // launcher keeps a flag of its own, set from the stored one after reading).
    bool& (*stored_show_flag)(StationApp&) = nullptr;
    bool shown_by_default = false; // when its key is missing
    bool shown_by_reset = false;   // "Recentrer" shows it
    // The window-wide tuning run after its content, if any.
    void (*tune)(StationApp&, UiContext&, const TuningInput&) = nullptr;
    std::string_view menu_label = {}; // its check box in the main menu; empty: not listed there
};

// Every window, in WindowKind order.
std::span<const WindowInfo> window_registry();
const WindowInfo& window_info(WindowKind kind);

// The field a window's show key reads and writes: its stored flag, or else its show flag.
bool& stored_show_field(StationApp& app, const WindowInfo& window);

bool stores_geometry(WindowKind kind);
std::array<WindowGeometry, kStoredWindowCount> default_window_geometry();

// The native title, with the program version where the title holds it.
std::string window_title(WindowKind kind);
std::string viewport_id(WindowKind kind);

// The order in which the frame draws the shown windows.
inline constexpr std::array<WindowKind, kWindowCount> kWindowDrawOrder = {
    WindowKind::Wiki,      WindowKind::Config, WindowKind::MemoryManager, WindowKind::Csv,
    WindowKind::Gains,     WindowKind::Keyer,  WindowKind::Menu,          WindowKind::Vfo,
    WindowKind::Reception, WindowKind::Bands,  WindowKind::Scope,         WindowKind::Clock,
};

// The order in which the shown windows are raised when the main window regains the focus
// (the gains window is left where it is).
inline constexpr std::array<WindowKind, kStoredWindowCount> kWindowRaiseOrder = {
    WindowKind::Vfo,    WindowKind::Reception, WindowKind::Bands, WindowKind::Scope,
    WindowKind::Clock,  WindowKind::Menu,      WindowKind::Keyer, WindowKind::MemoryManager,
    WindowKind::Config, WindowKind::Wiki,      WindowKind::Csv,
};

// The main menu's two lists of check boxes: the tools, then the floating desk.
inline constexpr std::array<WindowKind, 5> kMenuToolWindows = {
    WindowKind::Config, WindowKind::MemoryManager, WindowKind::Gains,
    WindowKind::Csv,    WindowKind::Wiki,
};
inline constexpr std::array<WindowKind, 6> kMenuDeskWindows = {
    WindowKind::Vfo,   WindowKind::Reception, WindowKind::Bands,
    WindowKind::Scope, WindowKind::Keyer,     WindowKind::Clock,
};

} // namespace talvane
