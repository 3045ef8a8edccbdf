// The call launcher window: the twenty call memories, the editor of the selected one (name,
// MP3 file with upload into "samples" and duration measurement, durations, data flag), the
// sound card, and the start/stop of the beacon loop with its countdown and last error.
//
// The window itself (native viewport, title, geometry) is the shell's; it calls
// draw_keyer_window inside the window's content panel every frame while the window is shown.
// Every change to a slot or to the sound card is saved at once with save_settings.
#pragma once

#include <vector>

#include <optional>
#include <string>
#include <string_view>

#include "gui/platform/file_dialog.hpp"
#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// The upload's file dialog while it is open, and the slot that asked for it.
struct UploadDialog {
    FileDialog dialog;
    std::size_t slot = 0;
};

// The one file type the upload offers: "Audio MP3", *.mp3.
FileTypeFilter mp3_file_filter();

// The window's colours; they depend only on whether the theme is Light.
struct KeyerColours {
    Color text;         // list heading
    Color accent;       // editor heading
    Color row_running;  // selected slot while the loop runs
    Color row_selected; // selected slot, loop stopped
    Color row_other;    // the other slots
    Color stopped;      // "Boucle automatique en arrêt"
    Color transmitting; // transmit status
    Color listening;    // listening status
    Color route_radio;  // routing status on the radio's card
    Color route_other;  // routing status on any other card
    Color error;        // the error line
};
KeyerColours keyer_colours(Theme theme);

// True when the routing status names the radio's card: it holds "Icom" or "CODEC".
bool routes_to_radio(std::string_view audio_status);

// The content of the window for this frame, at the cursor of the current ImGui window. The
// upload opens `upload`'s dialog and takes its answer in a later frame, asking `ui` for frames
// while it is open; the first form uses the program's one dialog.
void draw_keyer_window(StationApp& app, UiContext& ui);
void draw_keyer_window(StationApp& app, UiContext& ui, UploadDialog& upload);

// Adds the texts with pictograms that the call launcher draws (for the font atlas).
void collect_keyer_window_texts(std::vector<std::string_view>& texts);

} // namespace talvane::gui
