// The main window: the connection bar in its top panel and the title of its central panel.
#pragma once

#include <string_view>
#include <vector>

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

// Adds the texts with pictograms that the connection bar draws (for the font atlas).
void collect_connection_bar_texts(std::vector<std::string_view>& texts);

} // namespace talvane::gui
