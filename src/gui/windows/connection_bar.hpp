// The main window: the connection bar in its top panel and the title of its central panel.
#pragma once

#include <vector>

#include <string_view>

#include <optional>
#include <string>

#include <imgui.h>

#include "platform/ui_context.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

inline constexpr float kTopPanelMargin = 8.0f;
inline constexpr float kBarRowHeight = 22.0f;

// Both panels of the main window, drawn into the current (main) ImGui context.
void draw_main_window(StationApp& app, UiContextHandle ui);

void draw_top_panel(StationApp& app, UiContextHandle ui);
void draw_connection_bar(StationApp& app, UiContextHandle ui);
void draw_central_panel(const ImVec2& min, const ImVec2& max);

// A text of the bar that is shown cut, asked for whole while the pointer rests on it. The main
// window is too low to hold it: the shell shows it in a window of its own under the bar. `x`
// is the pointer's, in the main window's points.
struct BarTooltip {
    std::string text; // as ImGui draws it
    float x = 0.0f;
};
// What the bar drawn last asked for; each drawing of the bar replaces it.
std::optional<BarTooltip> take_bar_tooltip();

// Adds the texts with pictograms that the connection bar draws (for the font atlas).
void collect_connection_bar_texts(std::vector<std::string_view>& texts);

} // namespace talvane::gui
