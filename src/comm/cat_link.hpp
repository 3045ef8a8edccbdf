// The CAT link: one detached thread per connection that owns the radio's port.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"
#include "comm/civ_model.hpp"
#include "comm/civ_types.hpp"
#include "platform/channel.hpp"
#include "platform/result.hpp"
#include "platform/serial_port.hpp"
#include "platform/stop_flag.hpp"
#include "platform/ui_context.hpp"

namespace talvane {

inline constexpr const char* kWatchdogText =
    "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)";

struct CatLinkConfig {
    std::string port_name;
    std::uint32_t baud_rate = 115200;
    std::uint8_t radio_address = kDefaultRadioAddress;
    std::uint64_t tuning_ceiling = kDefaultTuningCeilingHz;
    std::optional<std::string> bridge_port_name;
    CivModelCommands commands = kDefaultModelCommands; // the connected model's own bytes
};

// Opens the radio's port and starts the link thread, which is never joined. On failure the
// answer is "Erreur d'ouverture: {}" and every channel end passed in is dropped.
Status start_cat_link(CatLinkConfig config, Sender<CatCommand> bridge_command_tx,
                      Sender<CatEvent> event_tx, Receiver<CatCommand> command_rx,
                      StopFlag stop_flag, UiContextHandle ui);

// Everything the link thread owns for its connection; dropped when the thread ends.
struct CatLinkArgs {
    SerialPort port;
    std::uint32_t baud_rate = 115200;
    std::uint8_t radio_address = kDefaultRadioAddress;
    std::uint64_t tuning_ceiling = kDefaultTuningCeilingHz;
    CivModelCommands commands = kDefaultModelCommands;
    std::optional<std::string> bridge_port_name;
    Sender<CatCommand> bridge_command_tx; // handed to the bridge, if one starts
    Sender<CatEvent> event_tx;            // to the GUI
    Receiver<CatCommand> command_rx;
    StopFlag stop_flag;
    UiContextHandle ui; // may be empty: no repaint is asked then
};

// The thread body: writes commands, polls, decodes, and ends on the stop flag, a silent radio
// (LinkLost kWatchdogText) or a port error (LinkLost "Liaison série perdue : {}"). Commands
// wait in PendingCommands (a newer setting of a control replaces the waiting one, a release
// goes first), and each pass writes them for at most about 60 ms before it polls and reads;
// the radio is read between commands too, and the watchdog counts the time since its last
// frame, but for time the process did not run (a gap of more than 1 s between two looks at
// the clock restarts the count). A write waits at most 50 ms for room in a full output queue.
// A release that is not written whole (the radio stopped reading) is owed: the output queue
// is dropped and the release written again first on every pass, and the GUI is told
// ReleaseOwed (on) until the radio reports push-to-talk off (also when a release written is
// not confirmed within 300 ms). A power-off is written after the release of a keyed radio.
// The stop flag is looked at between commands and during their pauses, and goes ahead of the
// queue: what is still queued is dropped (but for a power-off, written after the release).
// However it ends, when a key-up it wrote may still hold, its last act on the port is
// FE FE rr E0 1C 00 00 FD (retried for 1 s over a full queue) and a flush, before any
// LinkLost is given; while it may have the radio keyed, a crash of the process writes that
// release too (CrashRelease). A bridge starts only once the previous connection's bridge has
// ended (BridgeEnded when it does not within 1 s).
void run_cat_link(CatLinkArgs args);
// The thread's entry point; names the thread and runs the body.
void cat_thread_main(CatLinkArgs args);

// Blocks until every link thread started by start_cat_link has ended (its port closed), or
// until `timeout`; true when none runs any more. The program's exit waits here, so that a link
// told to stop still releases a keyed radio before the process ends.
bool wait_for_cat_links_to_end(std::chrono::milliseconds timeout);

// Delivers one event: a copy to the GUI (and a repaint request if it was taken), then the
// event itself to the bridge when `bridge_tx` is given; refused sends are dropped.
void emit_cat_event(CatEvent event, const Sender<CatEvent>& gui_tx, UiContext* ui,
                    const Sender<CatEvent>* bridge_tx);

} // namespace talvane
