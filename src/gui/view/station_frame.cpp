/*
 * One frame of the station, and the loop around it. update_frame runs the core's steps first:
 * frequency, reconnect deadline, worker messages and, while it runs, the beacon. It then applies
 * the theme and draws the main window. Each shown floating window follows, in kWindowDrawOrder,
 * then the one hover tip asked for during the frame. Space-bar push-to-talk and the raising of
 * windows come last. run_station repeats wait, begin, update and end until the host reports a
 * quit, then disconnects and saves the settings.
 */
#include "gui/view/station_frame.hpp"

#include <SDL2/SDL_scancode.h>

#include "gui/view/hover_tip_window.hpp"
#include "gui/view/window_shell.hpp"
#include "gui/windows/connection_bar.hpp"
#include "gui/windows/theme.hpp"
#include "station/keyer/beacon.hpp"
#include "station/window_rules.hpp"

namespace talvane::gui {

namespace {

// Keeps the Space events in order, as presses and releases, dropping auto-repeats so a held key
// counts once.
std::vector<SpaceKey> space_events(const std::vector<KeyEvent>& keys) {
    std::vector<SpaceKey> events;
    for (const KeyEvent& e : keys) {
        if (e.scancode == SDL_SCANCODE_SPACE && !e.repeat) {
            events.push_back(SpaceKey{e.pressed});
        }
    }
    return events;
}

} // namespace

void update_frame(StationApp& app, WindowHost& host) {
    UiContextHandle ui = host.ui_context();
    const ViewportFrame& main = host.main_frame();
    const bool main_closing = host.quit_requested();

    app.windows.focused_viewport.reset();
    if (main.focused) {
        app.windows.focused_viewport = std::string(kMainViewportId);
    }
    push_frequency(app, *ui);
    handle_reconnect_deadline(app, ui);
    take_worker_messages(app, *ui);
    if (app.keyer.running) {
        step_beacon(app, *ui);
    }

    const ThemeVisuals visuals = build_theme_style(app.selected_theme);
    apply_theme(visuals);
    (void)take_hover_tip(); // one frame's ask at most
    set_tip_placement(tip_placement_of(main, true));
    draw_main_window(app, ui);

    // Only on the first frame does the saved show_keyer_window open the keyer. From then on,
    // window_open drives that flag.
    if (!app.first_frame_done) {
        if (app.windows.show_keyer_window) {
            app.keyer.window_open = true;
        }
        app.first_frame_done = true;
    }
    app.windows.show_keyer_window = app.keyer.window_open;
    if (app.services.audio != nullptr) {
        // The call launcher lists the sound cards in every frame it is shown.
        app.services.audio->keep_open(app.keyer.window_open);
    }
    for (WindowKind kind : kWindowDrawOrder) {
        if (window_shown(app, kind)) {
            show_window_viewport(kind, host, ui, app, visuals, main_closing);
        }
    }
    // Taken after every window has drawn, so an ask from any of them this frame is seen.
    if (const std::optional<HoverTip> tip = take_hover_tip()) {
        show_hover_tip(host, *tip);
    }

    // Space keys only while no text field takes typing, the main window is hovered or focused, and
    // the link is synced.
    const bool allowed =
        !ImGui::GetIO().WantTextInput && (main.hovered || main.focused) && app.link.synced;
    handle_space_ptt(app, *ui, space_events(main.keys), allowed);
    const AllWindowsFrame& all = host.all_windows_frame();
    const std::vector<SpaceKey> everywhere = space_events(all.keys);
    // Any window's last Space event being a release ends a held transmission, even one started
    // elsewhere.
    end_held_space_transmission(app, *ui, !everywhere.empty() && !everywhere.back().pressed,
                                all.keyboard_focus);

    const RaiseRequest raise = windows_to_raise(app);
    for (WindowKind kind : raise.windows) {
        host.focus_viewport(viewport_id(kind));
    }
    if (raise.focus_main) {
        host.focus_main();
    }
}

void run_station(StationApp& app, WindowHost& host) {
    while (true) {
        host.wait_for_frame();
        host.begin_frame();
        update_frame(app, host);
        host.end_frame();
        if (host.quit_requested()) {
            break;
        }
    }
    // Runs once, after the last frame has ended.
    disconnect_at_exit(app);
    save_settings(app);
}

} // namespace talvane::gui
