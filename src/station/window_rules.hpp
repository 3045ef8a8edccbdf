// What every floating window shares, apart from its drawing: whether it is shown, how its stored
// geometry follows the native window; the wheel and arrow-key tuning of the dual-VFO and scope
// windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/station_app.hpp"
#include "station/window_registry.hpp"

namespace talvane {

// Whether a window is shown this frame, and hiding it (the call launcher's stored flag too).
bool window_shown(const StationApp& app, WindowKind kind);
void close_window(StationApp& app, WindowKind kind);

// What the native window looked like in this frame.
struct WindowObservation {
    std::optional<std::pair<float, float>> outer_position;
    std::optional<std::pair<float, float>> inner_size;
    bool focused = false;
    bool close_requested = false;
};

// Where a window not yet placed must go: its stored position and inner size; none once it
// has been placed since it was last opened.
std::optional<WindowGeometry> pending_placement(const StationApp& app, WindowKind kind);

// The geometry steps before the content is drawn: marks the window placed, notes its focus,
// captures its geometry when the main window closes and applies the resize rule. Answers the
// resize notice when one is due (the caller prints it).
std::optional<std::string> observe_window(StationApp& app, WindowKind kind,
                                          const WindowObservation& seen, bool main_closing);

// After the content: a close request captures the geometry and hides the window, which will
// be placed at its stored geometry again when it reopens.
void finish_window(StationApp& app, WindowKind kind, const WindowObservation& seen);

// Keys the tuning of a window listens to.
enum class TuningKey { Left, Right, Up, Down, Space };
struct TuningKeyEvent {
    TuningKey key;
    bool pressed = true; // false: released
    bool repeat = false;
};

// What a window's tuning reads of this frame's input.
struct TuningInput {
    float wheel_y = 0;
    std::vector<TuningKeyEvent> keys;
    bool hovered = false; // the pointer is over the window
    bool focused = false; // the window has the keyboard focus
    bool widget_has_keyboard = false;
};

// The next step of the ladder 1 Hz .. 1 MHz for Left (larger) and Right (smaller) presses;
// a step off the ladder is left alone.
std::uint64_t step_after_arrows(std::uint64_t step, bool left, bool right);

void tune_vfo_window(StationApp& app, UiContext& ui, const TuningInput& input);
void tune_scope_window(StationApp& app, UiContext& ui, const TuningInput& input);

} // namespace talvane
