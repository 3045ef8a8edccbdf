// The CAT bridge: serves another CI-V program (SSTV, logging) on a virtual serial port as if
// it were the radio. Frequency and mode queries are answered from a cache fed by the link's
// events; tuning and push-to-talk requests are forwarded to the link as CatCommands.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"
#include "comm/civ_frame.hpp"
#include "comm/civ_types.hpp"
#include "platform/channel.hpp"
#include "platform/result.hpp"
#include "platform/serial_port.hpp"
#include "platform/stop_flag.hpp"
#include "platform/ui_context.hpp"

namespace talvane {

// What the bridge knows of the radio: only the radio's own reports change it, so a frequency
// the client asks for is answered back only once the radio has reported it.
struct BridgeCache {
    std::uint64_t frequency = 14'074'000;
    Mode mode = Mode::Usb;
    std::uint8_t filter = 1;
    bool data = false;

    friend bool operator==(const BridgeCache&, const BridgeCache&) = default;
};

// Frequency and ModeReport events update the cache; every other event is ignored.
void update_bridge_cache(BridgeCache& cache, const CatEvent& event);

struct BridgeAnswer {
    std::optional<CatCommand> forward; // for the CAT link
    Bytes reply;                       // for the client, from the radio's address to E0
};

// The bridge's answer to one client frame (FE FE rr E0 ... FD, as its address test accepts):
// - 03 and 25 00 (read): the cached frequency; 04: mode, filter and 01 when in data mode;
//   26 00 (read): mode, data flag, filter; 19 00: the radio's address.
// - 05 (11 bytes or more) and 25 00 (12 bytes or more) within 30 kHz..`tuning_ceiling`:
//   SetFrequency; 1C 00 with a data byte: SetPtt. Both answered FB.
// - FB also for every 07, the reads 25 01 and 26 01, any other 1C and a 05 that is short or
//   out of range; FA for everything else (so clients see a set they asked for refused).
BridgeAnswer answer_bridge_request(std::span<const std::uint8_t> frame, const BridgeCache& cache,
                                   std::uint8_t radio_address, std::uint64_t tuning_ceiling);

// The answer to a frame that was already waiting when the bridge port opened: a client's
// request to key the transmitter (1C 00 01) was sent while no connection held the radio, may
// have timed out long ago, and is refused with FA and not forwarded; anything else is
// answered as answer_bridge_request says.
BridgeAnswer answer_waiting_bridge_request(std::span<const std::uint8_t> frame,
                                           const BridgeCache& cache, std::uint8_t radio_address,
                                           std::uint64_t tuning_ceiling);

struct CatBridgeArgs {
    SerialPort port;
    std::uint8_t radio_address = kDefaultRadioAddress;
    std::uint64_t tuning_ceiling = kDefaultTuningCeilingHz;
    Sender<CatCommand> command_tx;
    Receiver<CatEvent> event_rx;
    Sender<CatEvent> gui_tx; // the GUI's event channel, for the bridge's own end
    UiContextHandle ui;      // may be empty: no repaint is asked then
    StopFlag stop_flag;
    bool backlog_at_open = false; // the client had sent requests before the port opened
};

// Opens the virtual port like the radio's and starts the bridge thread, which is never
// joined. On failure: "Erreur d'ouverture du port proxy virtuel: {}", and the channel ends
// and the flag clone are dropped.
Status start_cat_bridge(const std::string& port_name, std::uint32_t baud_rate,
                        std::uint8_t radio_address, std::uint64_t tuning_ceiling,
                        Sender<CatCommand> command_tx, Receiver<CatEvent> event_rx,
                        Sender<CatEvent> gui_tx, UiContextHandle ui, StopFlag stop_flag);

// The thread body. First, when bytes were waiting at open, the requests the client had queued
// before this session (more may sit in the buffers of a chain of virtual ports): read until
// the port has been quiet for 150 ms (at most 2 s), answered as answer_waiting_bridge_request
// says, so that a key-up from before the session never reaches the radio however deep the
// backlog. Then it serves the client until the stop flag, within one pass of it. Answers are
// written without waiting: what a client that does not read cannot take is dropped. When its
// port fails, the bridge asks the link for push-to-talk off if the last one it forwarded was
// on, and tells the GUI BridgeEnded "Pont CAT arrêté : {}" with the port's error text.
void run_cat_bridge(CatBridgeArgs args);

// Blocks until every bridge thread started by start_cat_bridge has ended (its port closed),
// or until `timeout`; true when none runs any more.
bool wait_for_cat_bridges_to_end(std::chrono::milliseconds timeout);

} // namespace talvane
