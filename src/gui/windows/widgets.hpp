// The custom widgets of the station windows and the small drawing helpers they share.
//
// Everything here is immediate: nothing is kept between frames, colours come from
// current_visuals() (set by apply_theme before any window is drawn) or are fixed, and the
// pressed/hovered/clicked states are ImGui's interaction state of the item in this frame.
// Shapes go to the current window's draw list with the style alpha applied, so a
// BeginDisabled block greys them like ImGui's own widgets.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <imgui.h>

#include "gui/platform/fonts.hpp"
#include "gui/windows/theme.hpp"

namespace talvane::gui {

// The raised 3D button: exactly width x height points at the cursor, true in the frame it is
// clicked with the left button (ImGui's rule: pressed and released on it). `selected` shows a
// latched or chosen state in the theme's accent. The label is the ImGui ID; text after "##"
// is not shown, so equal captions in one window can be told apart ("OFF##preamp").
bool draw_styled_button(std::string_view label, bool selected, float width, float height);

// The styled button's fixed colours, the same in every theme: the shadow under it, the bevel
// of a raised and of a sunken button and the overlay of a hovered one. The outline is the
// LEDs' too.
inline constexpr Color kButtonShadow = rgb(15, 15, 18);
inline constexpr Color kButtonRaisedBevel = rgb(90, 90, 95);
inline constexpr Color kButtonSunkenBevel = rgb(10, 10, 12);
inline constexpr Color kButtonHoverOverlay = rgba(255, 255, 255, 15);
inline constexpr Color kWidgetOutline = rgb(30, 30, 35);

// The 14 x 14 status LED: green when on, red when off, always with a halo. Not clickable.
void draw_led(bool on);

// The 12 x 12 LED of the VFO panels: green with a halo when on, grey without one when off.
void draw_small_led(bool on);

// ImGui's selectable row or tab (same arguments as ImGui::Selectable). ImGui writes every
// label in the text colour; on the selection fill (selected and not hovered) the label takes
// the theme's selection stroke instead, so it stays readable on the accent.
bool draw_selectable(const char* label, bool selected, ImGuiSelectableFlags flags = 0,
                     const ImVec2& size = ImVec2(0, 0));

// One selectable row per text of a list (a combo's entries: ports, sound cards, categories),
// the text equal to `current` selected; answers the text clicked, if any.
const std::string* draw_text_choices(std::span<const std::string> texts,
                                     const std::string& current);

// --- drawing helpers ------------------------------------------------------------------------

// The colour as it goes to the draw list: with the style alpha, so that a BeginDisabled block
// fades it like ImGui's own widgets.
ImU32 draw_list_colour(Color c);

// Moves the cursor so that the next item starts exactly `points` below the last one.
void vertical_gap(float points);

// Where an item `width` wide starts, from the left of `available`, to stand centred in it:
// on a whole point, and never left of it.
float centred_offset(float available, float width);

// --- text -----------------------------------------------------------------------------------

// The shared font of that face nearest to `size` points.
ImFont* font(FontFace face, float size = kBodyFontSize);

// Pushes a font for the scope of the object (PushFont/PopFont).
class FontScope {
public:
    FontScope(FontFace face, float size);
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;
};

// One label (a layout item) in that face, size and colour.
void text_colored(FontFace face, float size, Color colour, std::string_view text);
// The same in the style's text colour (the theme's label colour).
void text_styled(FontFace face, float size, std::string_view text);
// The size one line of `text` takes in that face and size.
ImVec2 text_size(FontFace face, float size, std::string_view text);

// A label on the baseline of the framed widget that follows it on the same row.
void label_before_widget(const char* text);

// A standard ImGui button whose label may hold pictograms.
bool standard_button(std::string_view label);
// The hover tooltip of the last item.
void item_tooltip(std::string_view text);

// A single-line text field on a UTF-8 string, the one every window uses: what is typed or
// pasted, characters beyond U+FFFF included, is stored as typed (the field edits the ImGui
// form of the text, text_stand_ins.hpp). `width` <= 0 keeps ImGui's default width; the hint
// shows while the field is empty. True when the text changed.
bool text_field(const char* id, std::string& value, float width = 0.0f, std::string_view hint = {});

// --- frames ---------------------------------------------------------------------------------

struct FrameStyle {
    ImVec2 inner_margin{12.0f, 12.0f};
    float rounding = 8.0f;
    float border_width = 1.5f;
    Color border;
    Color fill;
};

// The framed group of the VFO, metering and bands windows: margin 12, radius 8, the theme's
// non-interactive fill and 1.5-point non-interactive border.
FrameStyle framed_group_style();

// A group drawn on a filled, outlined frame that wraps its content plus the margins:
//
//     { FramedGroup frame; ...content... }
//
// Inside, the available width is the outer one less both margins. The fill is painted when
// the group ends (its size known by then) on a draw-list channel below the content. After
// end() the frame is ImGui's last item (GetItemRectMin/Max, IsItemHovered). Groups nest.
class FramedGroup {
public:
    explicit FramedGroup(const FrameStyle& style = framed_group_style());
    ~FramedGroup();
    FramedGroup(const FramedGroup&) = delete;
    FramedGroup& operator=(const FramedGroup&) = delete;

    // Closes the group early; the destructor then does nothing.
    void end();

private:
    FrameStyle style_;
    ImDrawList* draw_list_ = nullptr;
    ImDrawListSplitter splitter_;
    ImVec2 start_;
    float saved_work_max_x_ = 0.0f;
    float saved_content_max_x_ = 0.0f;
    bool ended_ = false;
};

// A horizontal line across the available width in the theme's non-interactive border,
// centred in an item `spacing` points tall.
void draw_separator(float spacing = 6.0f);

} // namespace talvane::gui
