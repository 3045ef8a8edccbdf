// The reception and metering window: the receiver's front-panel switches, the live bar meters
// and the button that opens the gains window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// The whole content of the window for this frame, as wide as the current ImGui window's
// available width.
void draw_reception_window(StationApp& app);

// The "FILTRES & RÉCEPTION" group (without its frame): filter, preamplifier and AGC rows and
// the four on/off switches. A click stamps link.last_user_change, changes the field and sends its
// command while the link is synchronised.
void draw_reception_group(StationApp& app);

// The metering group (without its frame): the S-meter while receiving, power, SWR, ALC and
// compression while transmitting.
void draw_meters_section(bool transmitting, const RadioMeters& meters);

// Which meter a bar shows; each has its own value text.
enum class MeterKind { S, Po, Swr, Alc, Comp };

// One labelled 24-segment bar meter across the available width; `full_scale` is the reading
// at which every segment is lit. The value text is drawn in `value_colour` as given: the
// caller makes it readable in the theme (panel_text_colour, panel_level_colour).
void draw_bar_meter(MeterKind kind, std::string_view label, std::uint8_t reading, float full_scale,
                    Color value_colour);

// A bar meter's body and its 1-point outline, dark in every theme.
inline constexpr Color kMeterBarFill = rgb(18, 18, 22);
inline constexpr Color kMeterBarOutline = rgb(45, 45, 50);

// The full-width "REGLAGES GAINS & PUISSANCE" button; a click inverts `show_gains_window`.
void draw_gains_toggle(bool& show_gains_window);

// --- what the meters show, computed in single precision as the radio's scale wants ---------

inline constexpr int kMeterSegments = 24;

// "S0" … "S9", "S9 +{}dB"; "{}W"; "1.0" … "3.0", ">3.0"; "{}%"; "{}dB".
std::string meter_value_text(MeterKind kind, std::uint8_t reading);

// round(clamp(reading / full_scale, 0, 1) × 24), half away from zero.
int lit_segments(std::uint8_t reading, float full_scale);

// Green at rest, amber at half scale, red at full scale (241).
Color s_meter_colour(std::uint8_t reading);

// Segments 0-13 green, 14-19 amber, 20-23 red, bright when lit.
Color segment_colour(int index, bool lit);

// Widths of the reception group's buttons for an available width `w`.
float three_button_width(float w);
float two_button_width(float w);

} // namespace talvane::gui
