#include "station/keyer/beacon.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

using namespace std::chrono_literals;

constexpr auto kRepaintInterval = 50ms;

// Only the first transmission after a start reports audio problems; later ones pass over the
// same problems in silence and simply transmit without sound.
enum class StartForm { First, Repeat };

void report(KeyerState& keyer, StartForm form, std::string text) {
    if (form == StartForm::First) {
        keyer.error_text = std::move(text);
        keyer.audio_output.reset();
    }
}

void begin_transmission(StationApp& app, const KeyerSlot& slot, Instant now, StartForm form) {
    KeyerState& keyer = app.keyer;
    if (form == StartForm::First && keyer.error_text == kBeaconStoppedText) {
        keyer.error_text.reset(); // the notice of the previous run's end
    }
    keyer.phase = BeaconPhase::Transmitting;
    keyer.phase_started = now;
    keyer.phase_length = phase_length_of(transmit_seconds(slot));
    // Data mode before push-to-talk, so that the radio keys up on its data input.
    if (slot.datamode) {
        app.tuning.is_data_mode = true;
        app.link.last_user_change = now;
        send_command_when_connected(app, CatCommand::set_data_mode(true));
    }
    app.transmit.transmitting = true;
    app.link.last_user_change = now;
    send_command_when_connected(app, CatCommand::set_ptt(true));

    if (trim_white_space(slot.mp3path).empty()) {
        return; // a silent transmit phase
    }
    const auto device = find_sound_card(keyer.keyer_chosen_device, *app.services.audio);
    auto stream = app.services.playback->open_stream(device);
    if (!stream) {
        report(keyer, form,
               fmt::format("Initialisation de la carte son échouée : {}", stream.error()));
        return;
    }
    keyer.error_text.reset();
    std::unique_ptr<AudioPlayer> player = stream.value()->create_player();
    player->set_volume(1.0f);

    // On a failure below the new player is dropped first, then its stream with the scope.
    auto file = open_audio_file(mp3_file_path(slot.mp3path));
    if (!file) {
        player.reset();
        report(keyer, form, fmt::format("Fichier audio introuvable : {}", file.error()));
        return;
    }
    auto sound = decode_mp3(std::move(file).value());
    if (!sound) {
        player.reset();
        report(keyer, form, fmt::format("Erreur décodage MP3 : {}", sound.error()));
        return;
    }
    player->append(sound.value());
    keyer.audio_output =
        std::make_unique<AudioOutput>(std::move(stream).value(), std::move(player));
}

void end_transmission(StationApp& app, const KeyerSlot& slot, Instant now) {
    KeyerState& keyer = app.keyer;
    keyer.audio_output.reset(); // a longer recording is cut off here
    keyer.phase = BeaconPhase::Listening;
    keyer.phase_started = now;
    keyer.phase_length = phase_length_of(listen_seconds(slot));
    app.transmit.transmitting = false;
    app.link.last_user_change = now;
    // The data mode stays on: the next transmission needs it again.
    send_command_when_connected(app, CatCommand::set_ptt(false));
}

} // namespace

Duration phase_length_of(float seconds) {
    // The loop gives only held lengths (transmit_seconds, listen_seconds); for anything else a
    // negative or NaN value counts as zero and one beyond the clock's range as the longest.
    if (!(seconds > 0.0f)) {
        return Duration::zero();
    }
    const double nanos = std::floor(static_cast<double>(seconds) * 1e9);
    if (nanos >= static_cast<double>(std::chrono::nanoseconds::max().count())) {
        return Duration::max();
    }
    return std::chrono::duration_cast<Duration>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(nanos)));
}

std::string mp3_file_path(std::string_view stored) {
    std::string path(stored);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void step_beacon(StationApp& app, UiContext& ui) {
    KeyerState& keyer = app.keyer;
    if (!keyer.running) {
        return;
    }
    ui.request_repaint_after(kRepaintInterval);
    const Instant now = app.now();
    // Read afresh each step; the window locks the selection while the loop runs.
    const KeyerSlot slot = keyer.slots[std::min(keyer.selected_slot, kKeyerSlotCount - 1)];

    switch (keyer.phase) {
    case BeaconPhase::Starting:
        begin_transmission(app, slot, now, StartForm::First);
        break;
    case BeaconPhase::Transmitting:
        // Push-to-talk released by someone else: the user has taken over.
        if (!app.transmit.transmitting) {
            stop_beacon(app);
            return;
        }
        if (now - keyer.phase_started >= keyer.phase_length) {
            end_transmission(app, slot, now);
        }
        break;
    case BeaconPhase::Listening:
        if (app.transmit.transmitting) {
            stop_beacon(app);
            return;
        }
        if (now - keyer.phase_started >= keyer.phase_length) {
            begin_transmission(app, slot, now, StartForm::Repeat);
        }
        break;
    }
}

void stop_beacon(StationApp& app) {
    KeyerState& keyer = app.keyer;
    keyer.running = false;
    keyer.phase = BeaconPhase::Starting;
    keyer.audio_output.reset(); // the sound stops at once
    app.tuning.is_data_mode = false;
    app.transmit.transmitting = false;
    app.link.last_user_change = app.now();
    send_command_when_connected(app, CatCommand::set_ptt(false));
    send_command_when_connected(app, CatCommand::set_data_mode(false));
}

} // namespace talvane
