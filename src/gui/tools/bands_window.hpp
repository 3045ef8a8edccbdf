// The bands, memories and EiBi window: band buttons, memory groups and the EiBi search over a
// scrolling list, then the stations probably on the air within ±2 kHz of the tuned frequency.
#pragma once

#include <vector>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "gui/windows/theme.hpp"
#include "platform/ui_context.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// What the window asks of the system; an empty member takes the system's own (the UTC system
// clock, the browser through open_url). Tests put a fixed time and a recorder here.
struct BandsWindowHooks {
    std::function<std::int64_t()> utc_seconds;            // seconds since 1970-01-01 UTC
    std::function<void(const std::string& url)> open_url; // the web search of a station
};

// The whole content for this frame, at the cursor of the current ImGui window. `ui` is
// handed to the schedule download thread (its repaint requests) and asked for the repaints
// that animate the spinner while a download runs.
void draw_bands_window(StationApp& app, UiContextHandle ui, const BandsWindowHooks& hooks = {});

// "📥 Télécharger", or the spinner while a download runs; a click starts the download
// (start_eibi_download).
void draw_eibi_download_button(StationApp& app, const UiContextHandle& ui);

// The web search of a station: `engine` (scheme and host) + "/search?q=" + the form-encoded
// "{name} {kHz} kHz".
std::string station_search_url(std::string_view engine, std::string_view name, std::uint64_t hz);

// The amber of the "Cibi (11m) & Pirate" label and of the memory groups' category headings.
inline constexpr Color kCategoryHeading = rgb(255, 200, 100);
// The fill of a probable station's row while it is on the air.
inline constexpr Color kOnAirRowFill = rgba(46, 125, 50, 45);

// Adds the texts with pictograms that the bands window draws (for the font atlas).
void collect_bands_window_texts(std::vector<std::string_view>& texts);

} // namespace talvane::gui
