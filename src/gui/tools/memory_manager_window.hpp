// The memory manager: an editor form that adds or changes a memory, then every memory
// grouped by category in collapsible groups, each row with its delete and edit buttons.
#pragma once

#include <vector>

#include <string_view>

#include "gui/windows/theme.hpp"
#include "station/station_app.hpp"

namespace talvane::gui {

// The whole content for this frame, at the cursor of the current ImGui window. Every change
// is written to memories.db and the list read back with init_db, so what shows is what is
// stored. Each group's open state is kept by ImGui in this window for the run.
void draw_memory_manager(StationApp& app);

// The parts of the window, top to bottom.
void draw_memory_editor(StationApp& app);
void draw_memory_list(StationApp& app);

// The outline of a memory's row within 1000 Hz of the tuned frequency (palette::kNearRowFill
// fills it).
inline constexpr Color kNearRowOutline = rgba(46, 125, 50, 120);

// Adds the texts with pictograms that the memory manager draws (for the font atlas).
void collect_memory_manager_texts(std::vector<std::string_view>& texts);

} // namespace talvane::gui
