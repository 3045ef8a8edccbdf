// The gains and levels window: eleven level sliders for the radio's audio, RF and USB
// sound-card levels, and a button that closes the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// The content of the window for this frame, at the cursor of the current ImGui window. A
// slider change stamps link.last_user_change and, whenever connected (synchronised or not), sends
// the slider's command with the new value.
void draw_gains_window(StationApp& app);

// One horizontal level slider across the available width: the label and the percentage of
// the value as it was at the start of the call, then the track. Pressing or dragging on the
// track sets the value from the pointer's x. True when the value changed.
bool draw_level_slider(std::string_view label, std::uint8_t& value, Color colour);

// The slider's fixed colours, the same in every theme.
struct LevelSliderColours {
    Color track;
    Color track_border;
    Color sheen; // over the filled part's top
    Color handle;
    Color handle_border;
    Color handle_line; // down the handle's middle
    Color hover_outline;
};
inline constexpr LevelSliderColours kLevelSlider{
    .track = rgb(15, 15, 18),
    .track_border = rgb(45, 45, 50),
    .sheen = palette::kWhite.with_alpha(30),
    .handle = rgb(180, 180, 185),
    .handle_border = rgb(50, 50, 55),
    .handle_line = rgb(30, 30, 35),
    .hover_outline = palette::kWhite,
};

// round(value / 255 × 100), half away from zero.
int level_percent(std::uint8_t value);

// The value a pointer at `x` picks on a track spanning [x0, x1].
std::uint8_t level_at(float x, float x0, float x1);

} // namespace talvane::gui
