// The steps of the per-frame update that need no drawing: the throttled frequency push, the
// automatic reconnection, the intake of the radio's events and of the schedule download's
// texts, and the Space-bar push-to-talk.

#include <chrono>
#include <cstdio>
#include <fmt/format.h>

#include "station/station_app.hpp"
#include "station/window_rules.hpp"

namespace talvane {

namespace {

using namespace std::chrono_literals;

// At most one frequency command goes out per 50 ms. During a faster run of changes, only the value
// current when the interval ends is sent.
constexpr auto kFrequencyPushInterval = 50ms;
// For this long after a user change, guarded radio reports are dropped, so an older value from the
// radio cannot overwrite the newer local one.
constexpr auto kLocalEditGuard = 500ms;
constexpr auto kReconnectDelay = 1500ms;

// Meter readings, scope lines and the link's notices are applied whatever the user just did;
// every other report waits until the user's own change has had time to reach the radio.
bool guarded(CatEvent::Kind kind) {
    using K = CatEvent::Kind;
    return kind != K::Meter && kind != K::ScopeData && kind != K::LinkLost &&
           kind != K::BridgeEnded && kind != K::ReleaseOwed;
}

// Notices of the threads themselves; only the radio's reports show that it answers.
bool from_the_radio(CatEvent::Kind kind) {
    using K = CatEvent::Kind;
    return kind != K::LinkLost && kind != K::BridgeEnded && kind != K::ReleaseOwed;
}

// The time of the change is recorded before sending, so the guard drops the radio's reports of the
// previous PTT state.
void key_on_space(StationApp& app, UiContext& ui, bool on) {
    app.link.last_user_change = app.now();
    app.transmit.transmitting = on;
    send_command_when_connected(app, CatCommand::set_ptt(on));
    ui.request_repaint();
}

} // namespace

// Sends only when connected, synced and changed. For example, after a send at t=0 a change at t=30
// ms asks for a repaint every 10 ms until t≥50 ms, and then the current frequency goes out.
void push_frequency(StationApp& app, UiContext& ui) {
    if (!app.link.connected || !app.link.synced ||
        app.tuning.frequency == app.link.last_frequency_sent) {
        return;
    }
    const Instant now = app.now();
    if (now - app.link.last_send_time < kFrequencyPushInterval) {
        ui.request_repaint_after(10ms);
        return;
    }
    if (app.link.command_tx) {
        app.link.command_tx->send(CatCommand::set_frequency(app.tuning.frequency));
    }
    // This is recorded even without a command channel, so the same value is not attempted again.
    app.link.last_frequency_sent = app.tuning.frequency;
    app.link.last_send_time = now;
}

// While the deadline is pending, a repaint every 100 ms keeps the frames running without input.
// The deadline is cleared before connecting, so a failed attempt is not repeated each frame. A
// failure also zeroes the retries, so the next lost link shows its text and schedules no
// reconnect.
void handle_reconnect_deadline(StationApp& app, UiContextHandle ui) {
    if (!app.link.reconnect_deadline) {
        return;
    }
    if (app.now() < *app.link.reconnect_deadline) {
        ui->request_repaint_after(100ms);
        return;
    }
    app.link.reconnect_deadline.reset();
    Status result = connect(app, ui);
    if (!result) {
        const std::string text = fmt::format("Échec reconnexion automatique : {}", result.error());
        std::fprintf(stderr, "%s\n", text.c_str());
        app.status_text = text;
        app.link.reconnect_retries = 0;
    }
}

// Each VFO must be selected before its frequency, mode and data mode are set, and the active VFO
// is selected again afterwards, so the order of this list matters. PTT is sent only when ptt is
// Send.
void push_full_state(StationApp& app, PushPtt ptt) {
    if (!app.link.command_tx) {
        return;
    }
    using K = CatCommand::Kind;
    // level_field maps the command kind to a member pointer into app.levels, so each level command
    // carries its own stored value.
    auto level = [&](K set) {
        return CatCommand::with_value(set, app.levels.*level_field(set).field);
    };
    const CatCommand commands[] = {
        CatCommand::select_vfo(0),
        CatCommand::set_frequency(app.tuning.vfo_a.frequency),
        CatCommand::set_mode(app.tuning.vfo_a.filter, app.tuning.vfo_a.mode),
        CatCommand::set_data_mode(app.tuning.vfo_a.is_data_mode),
        CatCommand::select_vfo(1),
        CatCommand::set_frequency(app.tuning.vfo_b.frequency),
        CatCommand::set_mode(app.tuning.vfo_b.filter, app.tuning.vfo_b.mode),
        CatCommand::set_data_mode(app.tuning.vfo_b.is_data_mode),
        CatCommand::select_vfo(app.tuning.active_vfo),
        CatCommand::set_split(app.tuning.split_active),
        level(K::SetAfGain),
        level(K::SetRfGain),
        level(K::SetSquelch),
        level(K::SetMicGain),
        level(K::SetRfPower),
        level(K::SetCompLevel),
        level(K::SetMonitorLevel),
        CatCommand::with_value(K::SetPreamp, app.levels.preamp),
        CatCommand::with_flag(K::SetAttenuator, app.switches.attenuator),
        CatCommand::with_value(K::SetAgc, app.levels.agc),
        CatCommand::with_flag(K::SetTuner, app.switches.tuner),
        CatCommand::with_flag(K::SetNoiseBlanker, app.switches.noise_blanker),
        CatCommand::with_flag(K::SetNoiseReduction, app.switches.noise_reduction),
        level(K::SetNoiseBlankerLevel),
        level(K::SetNoiseReductionLevel),
        CatCommand::set_scope_enabled(app.scope.scope_enabled),
        CatCommand::set_scope_span(app.scope.scope_span),
        level(K::SetUsbRxLevel),
        level(K::SetUsbTxLevel),
    };
    for (const CatCommand& command : commands) {
        app.link.command_tx->send(command);
    }
    if (ptt == PushPtt::Send) {
        app.link.command_tx->send(CatCommand::set_ptt(app.transmit.transmitting));
    }
}

// Level reports are resolved by table lookup and return early; the switch handles the rest.
// frequency_applied and link_text collect results over a whole batch for the caller.
void apply_cat_event(StationApp& app, const CatEvent& e, bool& frequency_applied,
                     std::optional<std::string>& link_text) {
    using K = CatEvent::Kind;
    if (const LevelField* level = level_field_reported_by(e.kind)) {
        app.levels.*level->field = e.value;
        return;
    }
    switch (e.kind) {
    case K::Frequency:
        app.tuning.active_vfo_state().frequency = e.frequency;
        app.tuning.frequency = e.frequency;
        // Marking the radio's value as already sent keeps push_frequency from echoing it back.
        app.link.last_frequency_sent = e.frequency;
        app.tuning.frequency_text = frequency_text_of(e.frequency);
        frequency_applied = true;
        break;
    case K::ModeReport:
        app.tuning.active_vfo_state().mode = e.mode;
        app.tuning.active_vfo_state().filter = e.filter;
        app.tuning.active_vfo_state().is_data_mode = e.on;
        app.tuning.mode = e.mode;
        app.tuning.filter = e.filter;
        app.tuning.is_data_mode = e.on;
        break;
    // A VFO switch reloads the current tuning from that VFO's stored state.
    case K::ActiveVfo:
        app.tuning.active_vfo = e.value;
        load_current_from_active_vfo(app);
        break;
    case K::Split:
        app.tuning.split_active = e.on;
        break;
    case K::Meter:
        // Meter numbers other than these five are ignored.
        switch (static_cast<CivMeter>(e.meter)) {
        case CivMeter::S:
            app.meters.s = e.value;
            break;
        case CivMeter::Power:
            app.meters.po = e.value;
            break;
        case CivMeter::Swr:
            app.meters.swr = e.value;
            break;
        case CivMeter::Alc:
            app.meters.alc = e.value;
            break;
        case CivMeter::Comp:
            app.meters.comp = e.value;
            break;
        default:
            break;
        }
        break;
    case K::Ptt:
        app.transmit.transmitting = e.on;
        break;
    case K::Preamp:
        app.levels.preamp = e.value;
        break;
    case K::Attenuator:
        app.switches.attenuator = e.on;
        break;
    case K::Agc:
        app.levels.agc = e.value;
        break;
    case K::Tuner:
        app.switches.tuner = e.on;
        break;
    case K::NoiseBlanker:
        app.switches.noise_blanker = e.on;
        break;
    case K::NoiseReduction:
        app.switches.noise_reduction = e.on;
        break;
    case K::ScopeData:
        push_scope_line(app.scope, e.line);
        break;
    case K::ScopeSpan:
        app.scope.scope_span = e.span;
        break;
    case K::LinkLost:
        // Only the last lost-link text of a batch is kept; the disconnection happens after the
        // loop.
        link_text = e.text;
        break;
    case K::BridgeEnded:
        std::fprintf(stderr, "%s\n", e.text.c_str());
        app.status_text = e.text;
        break;
    case K::ReleaseOwed:
        app.transmit.release_owed = e.on;
        break;
    default: // the levels, taken above
        break;
    }
}

void apply_cat_events(StationApp& app, UiContext& ui) {
    if (!app.link.event_rx) {
        return;
    }
    bool event_received = false;
    bool frequency_applied = false;
    std::optional<std::string> link_text;

    CatEvent event;
    while (app.link.event_rx && app.link.event_rx->try_recv(event) == RecvStatus::Value) {
        event_received = true;
        // Sync is checked before the guard, so even a dropped report proves the radio answers and
        // triggers the single full-state push.
        if (from_the_radio(event.kind) && !app.link.synced) {
            app.link.synced = true;
            app.link.reconnect_retries = 0;
            push_full_state(app);
        }
        // For example, after a user change at t=1.0 s, a frequency report at t=1.3 s is dropped
        // and one at t=1.6 s is applied.
        if (guarded(event.kind) && app.now() - app.link.last_user_change < kLocalEditGuard) {
            continue;
        }
        apply_cat_event(app, event, frequency_applied, link_text);
    }

    // With retries left, one is used: the link is closed and a reconnect is set 1.5 s ahead for
    // handle_reconnect_deadline. Without retries, the link is closed and its own text is shown.
    if (link_text) {
        if (app.link.reconnect_retries > 0) {
            --app.link.reconnect_retries;
            disconnect(app);
            app.status_text = "Réaffectation USB... Reconnexion dans 1.5s";
            app.link.reconnect_deadline = app.now() + kReconnectDelay;
        } else {
            disconnect(app);
            app.status_text = *link_text;
        }
    }
    // The EiBi lists are refreshed once per batch, not once per frequency report.
    if (frequency_applied) {
        refresh_eibi_lists(app);
    }
    if (event_received) {
        ui.request_repaint();
    }
}

// Radio events are taken first, then the schedule download's status.
void take_worker_messages(StationApp& app, UiContext& ui) {
    apply_cat_events(app, ui);
    drain_eibi_status(app);
}

// With tx_lock, each press toggles transmission and releases are ignored. Clearing
// keyed_by_held_space also keeps end_held_space_transmission from unkeying it. Without the lock, a
// press keys and a release unkeys. A press and a release in one batch therefore key and unkey
// within the same frame.
void handle_space_ptt(StationApp& app, UiContext& ui, const std::vector<SpaceKey>& events,
                      bool allowed) {
    if (!allowed || events.empty()) {
        return;
    }
    if (app.transmit.tx_lock) {
        // Two presses in one batch return the transmitter to its earlier state.
        for (const SpaceKey& e : events) {
            if (e.pressed) {
                key_on_space(app, ui, !app.transmit.transmitting);
            }
        }
        app.transmit.keyed_by_held_space = false;
        return;
    }
    bool pressed = false;
    bool released = false;
    for (const SpaceKey& e : events) {
        (e.pressed ? pressed : released) = true;
    }
    // The flag is set only when the press itself keys up; pressing while already transmitting from
    // the TX button leaves it unset.
    if (pressed && !app.transmit.transmitting) {
        key_on_space(app, ui, true);
        app.transmit.keyed_by_held_space = true;
    }
    if (released && app.transmit.transmitting) {
        key_on_space(app, ui, false);
    }
    if (released) {
        app.transmit.keyed_by_held_space = false;
    }
}

// Unkeys only a transmission that a held Space started, either on its release or once keyboard
// focus has left the program's windows. This covers a release the windows never receive.
void end_held_space_transmission(StationApp& app, UiContext& ui, bool space_released,
                                 bool keyboard_in_our_windows) {
    if (!app.transmit.transmitting) {
        // Ended some other way (the TX button, a disconnection, the radio's report).
        app.transmit.keyed_by_held_space = false;
        return;
    }
    if (app.transmit.keyed_by_held_space && (space_released || !keyboard_in_our_windows)) {
        key_on_space(app, ui, false);
        app.transmit.keyed_by_held_space = false;
    }
}

// Acts only when the focused viewport changes. When the main viewport gains focus, every shown
// window is listed in kWindowRaiseOrder order and focus_main is set.
RaiseRequest windows_to_raise(StationApp& app) {
    RaiseRequest raise;
    if (app.windows.focused_viewport == app.windows.previous_focused_viewport) {
        return raise;
    }
    // Forgetting the previous viewport makes a later return to the same viewport count as a change
    // again.
    if (!app.windows.focused_viewport) {
        app.windows.previous_focused_viewport.reset();
        return raise;
    }
    if (*app.windows.focused_viewport == kMainViewportId) {
        for (WindowKind kind : kWindowRaiseOrder) {
            if (window_shown(app, kind)) {
                raise.windows.push_back(kind);
            }
        }
        raise.focus_main = true;
    }
    app.windows.previous_focused_viewport = app.windows.focused_viewport;
    return raise;
}

} // namespace talvane
