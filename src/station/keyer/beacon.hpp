// The beacon loop of the call launcher: key the transmitter (data mode first when the slot
// asks for it), play the selected slot's recording for its transmit duration, unkey, listen
// for its interval, and start over until stopped. It has no thread: the per-frame update calls
// step_beacon once per frame while the loop runs, so all timing is in whole frames.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.hpp"
#include "platform/ui_context.hpp"
#include "station/station_app.hpp"

namespace talvane {

// Shown by the call launcher and the status line when a disconnect or a lost link has ended
// the loop; starting it again is the user's act.
inline constexpr const char* kBeaconStoppedText = "Balise arrêtée : liaison CAT coupée";

// One step of the loop; does nothing unless `keyer.running`. Asks for a repaint in 50 ms so
// that the countdown moves without input. Commands go out whenever `connected`.
void step_beacon(StationApp& app, UiContext& ui);

// Ends the loop: sound off, then SetPtt(off) and SetDataMode(off) when connected.
void stop_beacon(StationApp& app);

// A slot's duration or interval in seconds as a phase length in whole nanoseconds.
Duration phase_length_of(float seconds);

// The file to open for a stored MP3 path. Stored paths join folder and file name with a
// backslash ("samples\cq.mp3") so that stored settings read the same on every system; on
// this one a backslash is an ordinary character, so each becomes '/' when the file is opened.
std::string mp3_file_path(std::string_view stored);

} // namespace talvane
