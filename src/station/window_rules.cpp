/*
 * Applies the per-frame rules of the floating windows: showing and closing, first placement,
 * following the observed size, and the tuning that the VFO and scope windows run after their
 * contents. pending_placement offers a stored window's saved geometry until observe_window has
 * seen that window once. Closing captures the geometry and clears that mark, so the window reopens
 * where it was. All tuning goes through set_frequency, which clamps the value.
 */
#include "station/window_rules.hpp"

#include <array>
#include <cmath>
#include <fmt/format.h>

namespace talvane {

namespace {

using namespace std::chrono_literals;
// Index 0 is the finest step; Left moves toward the end of the ladder and Right toward the start.
constexpr std::array<std::uint64_t, 7> kStepLadder = {1,      10,      100,      1'000,
                                                      10'000, 100'000, 1'000'000};

void capture_geometry(StationApp& app, WindowKind kind, const WindowObservation& seen) {
    WindowGeometry& g = app.windows.geometry_of(kind);
    if (seen.outer_position) {
        g.x = seen.outer_position->first;
        g.y = seen.outer_position->second;
    }
    if (seen.inner_size) {
        g.width = seen.inner_size->first;
        g.height = seen.inner_size->second;
    }
}

std::int64_t signed_of(std::uint64_t value) {
    // Saturates at INT64_MAX rather than wrapping to a negative value.
    return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                         : static_cast<std::int64_t>(value);
}

void tune_by(StationApp& app, std::int64_t delta) {
    set_frequency(app, signed_of(app.tuning.frequency) + delta);
}

// Left/Right move along the step ladder, judged from the step at the start of the frame;
// every Up and Down press, auto-repeats included, tunes by the step.
void arrow_keys(StationApp& app, const TuningInput& input) {
    bool left = false;
    bool right = false;
    for (const TuningKeyEvent& e : input.keys) {
        if (e.pressed && e.key == TuningKey::Left) {
            left = true;
        }
        if (e.pressed && e.key == TuningKey::Right) {
            right = true;
        }
    }
    // With both arrows pressed in one frame, the finer step results, because step_after_arrows
    // applies Right last.
    app.tuning.vfo_step = step_after_arrows(app.tuning.vfo_step, left, right);
    for (const TuningKeyEvent& e : input.keys) {
        if (!e.pressed) {
            continue;
        }
        if (e.key == TuningKey::Up) {
            // Uses the step just chosen, so Left and Up in one frame tune by the new step.
            tune_by(app, signed_of(app.tuning.vfo_step));
        } else if (e.key == TuningKey::Down) {
            tune_by(app, -signed_of(app.tuning.vfo_step));
        }
    }
}

} // namespace

bool window_shown(const StationApp& app, WindowKind kind) {
    // The accessor only hands out the flag; reading it changes nothing.
    return window_info(kind).show_flag(const_cast<StationApp&>(app));
}

void close_window(StationApp& app, WindowKind kind) {
    const WindowInfo& window = window_info(kind);
    // Clears the show flag and, for the keyer, its stored flag too, so the closed state is what
    // gets saved.
    window.show_flag(app) = false;
    stored_show_field(app, window) = false;
}

std::optional<WindowGeometry> pending_placement(const StationApp& app, WindowKind kind) {
    if (!stores_geometry(kind) || app.windows.geometry_applied[index_of(kind)]) {
        return std::nullopt;
    }
    return app.windows.geometry[index_of(kind)];
}

std::optional<std::string> observe_window(StationApp& app, WindowKind kind,
                                          const WindowObservation& seen, bool main_closing) {
    if (!stores_geometry(kind)) {
        return std::nullopt;
    }
    const WindowInfo& info = window_info(kind);
    // A stored window seen once counts as placed, which ends pending_placement's offers.
    app.windows.geometry_applied[index_of(kind)] = true;
    if (info.focus_name && seen.focused) {
        app.windows.focused_viewport = std::string(*info.focus_name);
    }
    // Position is captured only while the main window closes, for saving; the size follows below
    // in every frame.
    if (main_closing) {
        capture_geometry(app, kind, seen);
    }
    if (!seen.inner_size) {
        return std::nullopt;
    }
    WindowGeometry& g = app.windows.geometry_of(kind);
    const auto [width, height] = *seen.inner_size;
    // Changes of 2 points or less are ignored: with 460 stored, a seen 461.5 keeps 460 and gives
    // no notice, while 463 is stored and gives "Resize VFO -> L: 463.0, H: …".
    if (std::fabs(width - g.width) > 2.0f || std::fabs(height - g.height) > 2.0f) {
        g.width = width;
        g.height = height;
        return fmt::format("Resize {} -> L: {:.1f}, H: {:.1f}", info.resize_word, width, height);
    }
    return std::nullopt;
}

void finish_window(StationApp& app, WindowKind kind, const WindowObservation& seen) {
    if (!seen.close_requested) {
        return;
    }
    if (stores_geometry(kind)) {
        capture_geometry(app, kind, seen);
        // Cleared so that reopening places the window at the geometry just captured.
        app.windows.geometry_applied[index_of(kind)] = false;
    }
    close_window(app, kind);
}

std::uint64_t step_after_arrows(std::uint64_t step, bool left, bool right) {
    // Rung stays at the ladder's size for a step off the ladder, and such a step comes back
    // unchanged.
    std::size_t rung = kStepLadder.size();
    for (std::size_t i = 0; i < kStepLadder.size(); ++i) {
        if (kStepLadder[i] == step) {
            rung = i;
        }
    }
    if (rung == kStepLadder.size()) {
        return step;
    }
    std::uint64_t result = step;
    if (left && rung + 1 < kStepLadder.size()) {
        result = kStepLadder[rung + 1];
    }
    if (right) {
        // From 1000 (rung 3), Left gives 10,000 and Right gives 100; 1 Hz stays for Right and 1
        // MHz stays for Left.
        result = rung > 0 ? kStepLadder[rung - 1] : step;
    }
    return result;
}

void tune_vfo_window(StationApp& app, UiContext& ui, const TuningInput& input) {
    // Wheel and arrows act only while vfo_hovered is set and the link is synced, and the window
    // then asks for a repaint within 150 ms.
    if (app.vfo_window.vfo_hovered && app.link.synced) {
        ui.request_repaint_after(150ms);
        if (input.wheel_y != 0.0f) {
            tune_by(app, input.wheel_y > 0 ? signed_of(app.tuning.vfo_step)
                                           : -signed_of(app.tuning.vfo_step));
        }
        if (!input.widget_has_keyboard) {
            arrow_keys(app, input);
        }
    }
    if (!input.widget_has_keyboard && (input.hovered || input.focused) && app.link.synced) {
        std::vector<SpaceKey> space;
        for (const TuningKeyEvent& e : input.keys) {
            // Only first presses and releases of Space go to handle_space_ptt, never auto-repeats.
            if (e.key == TuningKey::Space && !e.repeat) {
                space.push_back(SpaceKey{e.pressed});
            }
        }
        handle_space_ptt(app, ui, space, true);
    }
}

void tune_scope_window(StationApp& app, UiContext& ui, const TuningInput& input) {
    if (!app.link.synced) {
        return;
    }
    if (input.hovered) {
        ui.request_repaint_after(150ms);
        if (input.wheel_y != 0.0f) {
            // Spans up to 50 kHz tune by 100 Hz per wheel notch and wider ones by 1 kHz; the VFO
            // step is not used here.
            const std::int64_t step = app.scope.scope_span <= 50'000 ? 100 : 1'000;
            tune_by(app, input.wheel_y > 0 ? step : -step);
        }
    }
    // Here arrow keys need the window's focus; hovering alone is not enough.
    if (input.focused && !input.widget_has_keyboard) {
        arrow_keys(app, input);
    }
}

} // namespace talvane
