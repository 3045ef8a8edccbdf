// The communication settings window: radio model, radio port, baud rate and the CAT bridge's
// virtual port, all taken for the next connection and locked while connected.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "station/station_app.hpp"

namespace talvane::gui {

// The content of the window for this frame, at the cursor of the current ImGui window.
void draw_config_window(StationApp& app);

// The baud rates the baud combo box offers, in its order.
std::span<const std::uint32_t> offered_baud_rates();

// What the closed bridge combo box shows: "Désactivé" for an empty or all-blank name.
std::string_view bridge_port_caption(std::string_view bridge_port_name);

} // namespace talvane::gui
