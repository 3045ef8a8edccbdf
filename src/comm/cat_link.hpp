// The CAT link: one detached thread per connection that owns the radio's port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "comm/cat_command.hpp"
#include "comm/cat_event.hpp"
#include "platform/channel.hpp"
#include "platform/result.hpp"
#include "platform/stop_flag.hpp"
#include "platform/ui_context.hpp"

namespace talvane {

inline constexpr std::uint8_t kControllerAddress = 0xE0;
inline constexpr std::uint64_t kLowestFrequencyHz = 30'000;

inline constexpr const char* kWatchdogText =
    "Liaison CAT perdue : l'émetteur ne répond plus (hors tension ou câble déconnecté)";

struct CatLinkConfig {
    std::string port_name;
    std::uint32_t baud_rate = 115200;
    std::uint8_t radio_address = 0x94;
    std::uint64_t tuning_ceiling = 74'800'000;
    std::optional<std::string> bridge_port_name;
};

// Opens the radio's port and starts the link thread, which is never joined. On failure the
// answer is "Erreur d'ouverture: {}" and every channel end passed in is dropped.
Status start_cat_link(CatLinkConfig config, Sender<CatCommand> bridge_command_tx,
                      Sender<CatEvent> event_tx, Receiver<CatCommand> command_rx,
                      StopFlag stop_flag, UiContextHandle ui);

} // namespace talvane
