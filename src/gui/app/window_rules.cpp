/*
 * Decides per frame what each floating window shows and does: its title, whether it is open, where
 * to place it, and how wheel and arrow keys tune the radio over the VFO and scope windows.
 * Observed sizes and positions flow back into StationApp's stored geometry. geometry_applied links
 * the calls: pending_placement offers stored geometry until observe_window marks it applied, and
 * finish_window clears the mark when a window closes, so its next opening is placed again. Gains
 * is the only kind without stored geometry.
 */
#include "gui/app/window_rules.hpp"

#include <array>
#include <cmath>
#include <fmt/format.h>

#include "main/program_version.hpp"

namespace talvane {

namespace {

using namespace std::chrono_literals;
using Size = std::pair<float, float>;

// Indexed by WindowKind, so rows must stay in enum order. Each row holds kind, title, default
// size, focus name and the word used in resize messages.
const std::array<WindowInfo, 12> kWindows = {{
    {WindowKind::Vfo, "🎛 Double VFO & Modes", Size{460, 548}, "vfo_window", "VFO"},
    {WindowKind::Mid, "📊 Réception & Métrologie", Size{280, 545}, "mid_window", "Métrologie"},
    {WindowKind::Right, "📋 Bandes, Mémoires & Base EiBi", Size{316, 488}, "right_window",
     "Bandes/Mémoires"},
    {WindowKind::Scope, "📈 Analyseur de Spectre & Waterfall", Size{604, 390}, "scope_window",
     "Spectre/Waterfall"},
    {WindowKind::Keyer, "🎙 Lanceur d'Appel / Balise", Size{717, 400}, "keyer_window", "Keyer"},
    {WindowKind::Clock, "⏰ Horloge Station", Size{267, 140}, "clock_window", "Horloge"},
    {WindowKind::Menu, "📂 Menu Principal & Outils", Size{240, 400}, std::nullopt, "Menu"},
    {WindowKind::Mem, "📚 Gestionnaire des Mémoires SQL", Size{600, 400}, std::nullopt,
     "Mémoires SQL"},
    {WindowKind::Config, "Paramètres de Communication", Size{320, 300}, std::nullopt, "Config"},
    {WindowKind::Wiki, "Mini-Wiki - Guide d'Utilisation v{}", Size{400, 300}, std::nullopt, "Wiki"},
    {WindowKind::Csv, "Importateur / Exportateur CSV", Size{380, 320}, std::nullopt, "CSV"},
    {WindowKind::Gains, "🎚 Réglages Gains & Niveaux", std::nullopt, std::nullopt, ""},
}};

// Step sizes in Hz from finest to coarsest; step_after_arrows moves one rung at a time.
constexpr std::array<std::uint64_t, 7> kStepLadder = {1,      10,      100,      1'000,
                                                      10'000, 100'000, 1'000'000};

bool stored(WindowKind kind) {
    return kind != WindowKind::Gains;
}

void capture_geometry(StationApp& app, WindowKind kind, const WindowObservation& seen) {
    WindowGeometry& g = app.geometry_of(kind);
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
    // Clamps to INT64_MAX instead of wrapping to a negative value.
    return value > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                         : static_cast<std::int64_t>(value);
}

void tune_by(StationApp& app, std::int64_t delta) {
    set_frequency(app, signed_of(app.frequency) + delta);
}

// Left/Right move along the step ladder, judged from the step at the start of the frame;
// every Up and Down press, auto-repeats included, tunes by the step.
void arrow_keys(StationApp& app, const WindowInput& input) {
    // Arrows are gathered first, so the ladder moves at most one rung per frame however many Left
    // or Right events arrived. Up and Down in the same frame then use the step after that move.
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
    app.vfo_step = step_after_arrows(app.vfo_step, left, right);
    for (const TuningKeyEvent& e : input.keys) {
        if (!e.pressed) {
            continue;
        }
        if (e.key == TuningKey::Up) {
            tune_by(app, signed_of(app.vfo_step));
        } else if (e.key == TuningKey::Down) {
            tune_by(app, -signed_of(app.vfo_step));
        }
    }
}

} // namespace

const WindowInfo& window_info(WindowKind kind) {
    return kWindows[index_of(kind)];
}

std::string window_title(WindowKind kind) {
    // The version is filled in at call time; the table's Wiki title, with its braces, is never
    // returned.
    if (kind == WindowKind::Wiki) {
        return fmt::format("Mini-Wiki - Guide d'Utilisation v{}", kVersionText);
    }
    return std::string(window_info(kind).title);
}

// Scope and Keyer openness live in their own sub-states; the rest are StationApp flags.
bool window_shown(const StationApp& app, WindowKind kind) {
    switch (kind) {
    case WindowKind::Vfo:
        return app.show_vfo_window;
    case WindowKind::Mid:
        return app.show_mid_window;
    case WindowKind::Right:
        return app.show_right_window;
    case WindowKind::Scope:
        return app.scope.scope_show_window;
    case WindowKind::Keyer:
        return app.keyer.window_open;
    case WindowKind::Clock:
        return app.show_clock_window;
    case WindowKind::Menu:
        return app.show_menu_window;
    case WindowKind::Mem:
        return app.show_mem_window;
    case WindowKind::Config:
        return app.show_config_window;
    case WindowKind::Wiki:
        return app.show_wiki_window;
    case WindowKind::Csv:
        return app.show_csv_window;
    case WindowKind::Gains:
        return app.show_gains_window;
    }
    return false;
}

void close_window(StationApp& app, WindowKind kind) {
    switch (kind) {
    case WindowKind::Vfo:
        app.show_vfo_window = false;
        break;
    case WindowKind::Mid:
        app.show_mid_window = false;
        break;
    case WindowKind::Right:
        app.show_right_window = false;
        break;
    case WindowKind::Scope:
        app.scope.scope_show_window = false;
        break;
    case WindowKind::Keyer:
        // Both keyer flags are cleared, so the stored show_keyer_window matches the closed window.
        app.keyer.window_open = false;
        app.show_keyer_window = false;
        break;
    case WindowKind::Clock:
        app.show_clock_window = false;
        break;
    case WindowKind::Menu:
        app.show_menu_window = false;
        break;
    case WindowKind::Mem:
        app.show_mem_window = false;
        break;
    case WindowKind::Config:
        app.show_config_window = false;
        break;
    case WindowKind::Wiki:
        app.show_wiki_window = false;
        break;
    case WindowKind::Csv:
        app.show_csv_window = false;
        break;
    case WindowKind::Gains:
        app.show_gains_window = false;
        break;
    }
}

std::optional<WindowGeometry> pending_placement(const StationApp& app, WindowKind kind) {
    // Answers the stored geometry until the window has been observed once. Gains has no stored row
    // and never gets a placement.
    if (!stored(kind) || app.geometry_applied[index_of(kind)]) {
        return std::nullopt;
    }
    return app.geometry[index_of(kind)];
}

std::optional<std::string> observe_window(StationApp& app, WindowKind kind,
                                          const WindowObservation& seen, bool main_closing) {
    if (!stored(kind)) {
        return std::nullopt;
    }
    const WindowInfo& info = window_info(kind);
    // Marked on first observation, so pending_placement answers nothing from then on.
    app.geometry_applied[index_of(kind)] = true;
    if (info.focus_name && seen.focused) {
        app.focused_viewport = std::string(*info.focus_name);
    }
    // Position is captured only while the main window closes; size is tracked on every frame
    // below.
    if (main_closing) {
        capture_geometry(app, kind, seen);
    }
    if (!seen.inner_size) {
        return std::nullopt;
    }
    WindowGeometry& g = app.geometry_of(kind);
    const auto [width, height] = *seen.inner_size;
    // Changes of 2 points or less are ignored: width 300 seen as 301.5 changes nothing, while 303
    // updates the stored size and answers "Resize VFO -> L: 303.0, H: 420.0". When
    // capture_geometry has just copied the size, the difference is zero and no message is made.
    if (std::fabs(width - g.width) > 2.0f || std::fabs(height - g.height) > 2.0f) {
        g.width = width;
        g.height = height;
        return fmt::format("Resize {} -> L: {:.1f}, H: {:.1f}", info.resize_word, width, height);
    }
    return std::nullopt;
}

void finish_window(StationApp& app, WindowKind kind, const WindowObservation& seen) {
    // On close, the last geometry is kept and geometry_applied is cleared, so the next opening is
    // placed from it.
    if (!seen.close_requested) {
        return;
    }
    if (stored(kind)) {
        capture_geometry(app, kind, seen);
        app.geometry_applied[index_of(kind)] = false;
    }
    close_window(app, kind);
}

std::uint64_t step_after_arrows(std::uint64_t step, bool left, bool right) {
    // Step 100 is rung 2: Left gives 1000 and Right gives 10. A step off the ladder, such as 25,
    // is returned unchanged. With both arrows pressed, Right is applied last and wins; at the
    // ends, Left at 1000000 and Right at 1 keep the step.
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
        result = rung > 0 ? kStepLadder[rung - 1] : step;
    }
    return result;
}

void tune_vfo_window(StationApp& app, UiContext& ui, const WindowInput& input) {
    // Wheel and arrows act only while the VFO area is hovered and the link is synced. Each frame
    // with wheel movement tunes one step, whatever the wheel amount.
    if (app.vfo_hovered && app.synced) {
        ui.request_repaint_after(150ms);
        if (input.wheel_y != 0.0f) {
            tune_by(app, input.wheel_y > 0 ? signed_of(app.vfo_step) : -signed_of(app.vfo_step));
        }
        if (!input.widget_has_keyboard) {
            arrow_keys(app, input);
        }
    }
    // Repeats are dropped, so holding Space yields one press and one release for push-to-talk.
    // Nothing is sent while a widget is taking keyboard input.
    if (!input.widget_has_keyboard && (input.hovered || input.focused) && app.synced) {
        std::vector<SpaceKey> space;
        for (const TuningKeyEvent& e : input.keys) {
            if (e.key == TuningKey::Space && !e.repeat) {
                space.push_back(SpaceKey{e.pressed});
            }
        }
        handle_space_ptt(app, ui, space, true);
    }
}

void tune_scope_window(StationApp& app, UiContext& ui, const WindowInput& input) {
    if (!app.synced) {
        return;
    }
    if (input.hovered) {
        ui.request_repaint_after(150ms);
        if (input.wheel_y != 0.0f) {
            // The wheel step follows the span: 100 Hz at 50 kHz or less, 1 kHz above. Unlike the
            // VFO window, arrows here need focus rather than hover.
            const std::int64_t step = app.scope.scope_span <= 50'000 ? 100 : 1'000;
            tune_by(app, input.wheel_y > 0 ? step : -step);
        }
    }
    if (input.focused && !input.widget_has_keyboard) {
        arrow_keys(app, input);
    }
}

} // namespace talvane
