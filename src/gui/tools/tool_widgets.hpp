// Small drawing helpers shared by the bands, memory manager and CSV windows.
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>

#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"

namespace talvane::gui::tools {

// The plain group frame of the tool windows: a thin border in the theme's non-interactive
// border colour around the content, no fill of its own.
FrameStyle standard_group_style();

// Text on the draw list with its top-left corner at `pos`; answers its size. Not an item.
ImVec2 draw_text_at(ImVec2 pos, FontFace face, float size, Color colour, std::string_view text);

// The same, cut with an ellipsis where it would pass the screen x `right`; while the pointer
// is over a cut text, the hover tip (hover_tip.hpp) shows it whole. Answers the size it takes.
ImVec2 draw_text_clipped_at(ImVec2 pos, FontFace face, float size, Color colour,
                            std::string_view text, float right);

// The width a standard button with this label takes.
float button_width(std::string_view label);

// A vertical scroll area at most `max_height` tall that shrinks to its content (as measured
// in the frame before; the first frame takes the maximum):
//
//     { ScrollArea area("##list", 240); if (area.visible()) { ...content... } }
class ScrollArea {
public:
    ScrollArea(const char* id, float max_height);
    ~ScrollArea();
    ScrollArea(const ScrollArea&) = delete;
    ScrollArea& operator=(const ScrollArea&) = delete;

    bool visible() const { return visible_; }

private:
    ImGuiID height_key_ = 0;
    ImGuiStorage* parent_storage_ = nullptr;
    bool visible_ = false;
};

} // namespace talvane::gui::tools
