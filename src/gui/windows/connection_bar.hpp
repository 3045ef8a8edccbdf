// The main window: the connection bar in its top panel and the title of its central panel.
#pragma once

#include <imgui.h>

#include "gui/app/station_app.hpp"
#include "platform/ui_context.hpp"

namespace talvane::gui {

inline constexpr float kTopPanelMargin = 8.0f;
inline constexpr float kBarRowHeight = 22.0f;

// Both panels of the main window, drawn into the current (main) ImGui context.
void draw_main_window(StationApp& app, UiContextHandle ui);

void draw_top_panel(StationApp& app, UiContextHandle ui);
void draw_connection_bar(StationApp& app, UiContextHandle ui);
void draw_central_panel(const ImVec2& min, const ImVec2& max);

} // namespace talvane::gui
