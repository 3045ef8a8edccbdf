/*
 * Draws the custom widgets the windows share on top of ImGui: styled buttons, LEDs, recoloured
 * selectables, framed groups, separators, and text helpers that pass every string through
 * imgui_text and native_text. Colours come from current_visuals() at draw time, so each widget
 * follows the theme last given to apply_theme in this context. Custom shapes are drawn straight
 * into the window's draw list, and Dummy, ItemSize or groups reserve their space so that ImGui's
 * layout and hover tests see them. FramedGroup draws its content into draw-list channel 1 first,
 * then the frame into channel 0 once the content's size is known, and merges the two so the frame
 * lies beneath.
 */
#include "gui/windows/widgets.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>
#include <imgui_stdlib.h>

namespace talvane::gui {

namespace {

// Green when lit; off, the large LED is red.
constexpr Color kLedOn = palette::kSignalGreen;
constexpr Color kLedOff = rgb(229, 57, 53);
// The small LED's off colour, drawn with no halo.
constexpr Color kSmallLedOff = rgb(80, 80, 85);
// Halo alphas: the selected button's halo and the lit LED's.
constexpr std::uint8_t kButtonHaloAlpha = 35;
constexpr std::uint8_t kLedHaloAlpha = 40;
constexpr float kButtonRounding = 4.0f;
constexpr float kHaloRounding = 5.0f;
// Every styled button's caption is 11-point Regular, whatever font is pushed.
constexpr float kButtonTextSize = 11.0f;

std::string_view shown_part(std::string_view label) {
    // Cuts the label at its first "##", or keeps all of it when find gives npos; "TX ACTIF###ptt"
    // shows as "TX ACTIF".
    return label.substr(0, std::min(label.find("##"), label.size()));
}

void draw_led_at(float box, float body_radius, Color body, float halo_radius) {
    // The Dummy reserves the square box, and its item rectangle gives the centre for the drawing
    // that follows.
    ImGui::Dummy(ImVec2(box, box));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 c = (ImGui::GetItemRectMin() + ImGui::GetItemRectMax()) * 0.5f;
    if (halo_radius > 0.0f) {
        // The halo has the body's colour at alpha 40 and is drawn first so that the body covers
        // its middle.
        dl->AddCircleFilled(c, halo_radius, draw_list_colour(body.with_alpha(kLedHaloAlpha)));
    }
    dl->AddCircleFilled(c, body_radius, draw_list_colour(body));
    dl->AddCircle(c, body_radius, draw_list_colour(kWidgetOutline), 0, 1.0f);
}

} // namespace

ImU32 draw_list_colour(Color c) {
    // GetColorU32 scales the colour's alpha by the style's global Alpha, so custom drawing fades
    // along with ImGui's own widgets.
    return ImGui::GetColorU32(c.u32());
}

void vertical_gap(float points) {
    // The next item already gets ItemSpacing.y after the last one, so it is subtracted; e.g. with
    // a spacing of 4, a gap of 10 moves the cursor 6 and the total stays 10.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points - ImGui::GetStyle().ItemSpacing.y);
}

float centred_offset(float available, float width) {
    // Floored to whole points and never negative; e.g. 401 available and a width of 400 give
    // floor(0.5) = 0.
    return std::max(0.0f, std::floor((available - width) / 2));
}

bool draw_styled_button(std::string_view label, bool selected, float width, float height) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Nothing is laid out or drawn in a window that skips its items.
    if (window->SkipItems) {
        return false;
    }
    // The ID is hashed from the whole label; ImGui restarts the hash at "###", so a caption that
    // changes before "###" keeps its ID.
    const ImGuiID id = window->GetID(label.data(), label.data() + label.size());
    const ImVec2 size(std::max(width, 1.0f), std::max(height, 1.0f));
    const ImRect bb(window->DC.CursorPos, window->DC.CursorPos + size);
    ImGui::ItemSize(size);
    // A clipped button is still laid out but is neither drawn nor clickable.
    if (!ImGui::ItemAdd(bb, id)) {
        return false;
    }
    bool hovered = false;
    bool held = false;
    const bool clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held);
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }

    const ThemeVisuals& visuals = current_visuals();
    const Color fill = selected ? visuals.active_fill : visuals.inactive_fill;
    const Color text = selected ? visuals.active_text : visuals.inactive_text;
    // "Pressed" is ImGui's held: the press began on the button and the button is still down.
    const bool sunken = selected || held;
    ImDrawList* dl = window->DrawList;
    const float x0 = bb.Min.x, y0 = bb.Min.y, x1 = bb.Max.x, y1 = bb.Max.y;

    // The shadow is drawn first, 1.5 points lower, so that the body covers all of it but a strip
    // along the bottom.
    dl->AddRectFilled(ImVec2(x0, y0 + 1.5f), ImVec2(x1, y1 + 1.5f), draw_list_colour(kButtonShadow),
                      kButtonRounding);
    // A pressed body moves down by 1 point and still stays above the shadow's lower edge.
    const float shift = sunken ? 1.0f : 0.0f;
    const ImVec2 body_min(x0, y0 + shift);
    const ImVec2 body_max(x1, y1 + shift);
    if (selected) {
        // The selected halo reaches 2 points beyond the body on every side.
        dl->AddRectFilled(body_min - ImVec2(2, 2), body_max + ImVec2(2, 2),
                          draw_list_colour(fill.with_alpha(kButtonHaloAlpha)), kHaloRounding);
    }
    dl->AddRectFilled(body_min, body_max, draw_list_colour(fill), kButtonRounding);

    // The bevel is drawn along the top and left edges only; it is heavier when pressed.
    const ImU32 bevel = draw_list_colour(sunken ? kButtonSunkenBevel : kButtonRaisedBevel);
    const float bevel_width = sunken ? 1.2f : 1.0f;
    const ImVec2 corner(x0 + 1, body_min.y + 1);
    dl->AddLine(corner, ImVec2(x1 - 1, body_min.y + 1), bevel, bevel_width);
    dl->AddLine(corner, ImVec2(x0 + 1, body_max.y - 1), bevel, bevel_width);

    dl->AddRect(body_min, body_max, draw_list_colour(kWidgetOutline), kButtonRounding, 0, 1.0f);
    // The hover overlay lies over the fill and the outline, and only unselected buttons get it.
    if (hovered && !selected) {
        dl->AddRectFilled(body_min, body_max, draw_list_colour(kButtonHoverOverlay),
                          kButtonRounding);
    }

    const std::string caption = imgui_text(shown_part(label));
    if (!caption.empty()) {
        ImFont* f = font(FontFace::Regular, kButtonTextSize);
        const char* begin = caption.data();
        const char* end = begin + caption.size();
        const ImVec2 extent = f->CalcTextSizeA(kButtonTextSize, FLT_MAX, 0.0f, begin, end);
        // Centred in the shifted body, so the caption moves down with the press.
        const ImVec2 at = (body_min + body_max - extent) * 0.5f;
        dl->AddText(f, kButtonTextSize, at, draw_list_colour(text), begin, end);
        if (selected) {
            // A second pass half a point to the right reads as bold. ImGui puts text on whole
            // points, so the pass is drawn in place and its vertices moved afterwards.
            const int first_vertex = dl->VtxBuffer.Size;
            dl->AddText(f, kButtonTextSize, at, draw_list_colour(text), begin, end);
            for (int i = first_vertex; i < dl->VtxBuffer.Size; ++i) {
                dl->VtxBuffer[i].pos.x += 0.5f;
            }
        }
    }
    return clicked;
}

void draw_led(bool on) {
    // The large LED always has a halo, lit or not.
    draw_led_at(14.0f, 4.0f, on ? kLedOn : kLedOff, 6.5f);
}

void draw_small_led(bool on) {
    // When off, the small LED has no halo.
    draw_led_at(12.0f, 3.5f, on ? kLedOn : kSmallLedOff, on ? 5.5f : 0.0f);
}

bool draw_selectable(const char* label, bool selected, ImGuiSelectableFlags flags,
                     const ImVec2& size) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The vertex count before the Selectable marks where its own vertices begin.
    const int first = dl->VtxBuffer.Size;
    const bool clicked = ImGui::Selectable(label, selected, flags, size);
    // Only a selected item that is not under the pointer is recoloured; the others keep ImGui's
    // colours.
    if (!selected || ImGui::IsItemHovered()) {
        return clicked;
    }
    // The label's glyphs are the item's vertices in the text colour; the fill behind them
    // takes ImGui's white texel.
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 stroke = draw_list_colour(current_visuals().selection_stroke);
    const ImVec2 white = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer[i];
        // Matching on the text colour with a texture coordinate other than the white texel keeps
        // only glyph vertices, leaving the fill untouched.
        if (v.col == text && (v.uv.x != white.x || v.uv.y != white.y)) {
            v.col = stroke;
        }
    }
    return clicked;
}

const std::string* draw_text_choices(std::span<const std::string> texts,
                                     const std::string& current) {
    // Returns a pointer into texts, so it stays valid only as long as that storage does; null when
    // nothing was clicked.
    const std::string* chosen = nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The index gives equal texts distinct IDs.
        ImGui::PushID(static_cast<int>(i));
        if (draw_selectable(imgui_text(texts[i]).c_str(), texts[i] == current)) {
            chosen = &texts[i];
        }
        ImGui::PopID();
    }
    return chosen;
}

ImFont* font(FontFace face, float size) {
    return shared_fonts().get(face, size);
}

// Pushes on construction and pops on destruction, so the scope must close within the same frame
// and window.
FontScope::FontScope(FontFace face, float size) {
    ImGui::PushFont(font(face, size));
}
FontScope::~FontScope() {
    ImGui::PopFont();
}

void text_colored(FontFace face, float size, Color colour, std::string_view text) {
    // The colour is pushed only around this one text, then popped.
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    text_styled(face, size, text);
    ImGui::PopStyleColor();
}

void text_styled(FontFace face, float size, std::string_view text) {
    FontScope scope(face, size);
    const std::string shown = imgui_text(text);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
}

ImVec2 text_size(FontFace face, float size, std::string_view text) {
    // Converted exactly as text_styled converts, so the measured size matches what is drawn.
    const std::string shown = imgui_text(text);
    return font(face, size)
        ->CalcTextSizeA(size, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size());
}

void label_before_widget(const char* text) {
    // Lowers the text to the baseline of a framed widget and keeps the next widget on the same
    // line.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
}

bool standard_button(std::string_view label) {
    return ImGui::Button(imgui_text(label).c_str());
}

void item_tooltip(std::string_view text) {
    // Applies to the last item submitted.
    if (ImGui::IsItemHovered()) {
        const std::string shown = imgui_text(text);
        ImGui::SetTooltip("%s", shown.c_str());
    }
}

bool text_field(const char* id, std::string& value, float width, std::string_view hint) {
    // ImGui edits a converted copy; value is written back, through native_text, only on a frame
    // that reports a change.
    std::string shown = imgui_text(value);
    // A width of 0 or less leaves ImGui's default item width.
    if (width > 0.0f) {
        ImGui::SetNextItemWidth(width);
    }
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackCharFilter;
    bool changed = false;
    if (hint.empty()) {
        // text_input_filter is called for every typed character.
        changed = ImGui::InputText(id, &shown, flags, text_input_filter);
    } else {
        const std::string hint_text = imgui_text(hint);
        changed = ImGui::InputTextWithHint(id, hint_text.c_str(), &shown, flags, text_input_filter);
    }
    if (changed) {
        value = native_text(shown);
    }
    return changed;
}

FrameStyle framed_group_style() {
    const ThemeVisuals& v = current_visuals();
    FrameStyle style;
    // Only the border and fill come from the theme; margin and rounding keep the FrameStyle
    // defaults.
    style.border_width = v.noninteractive_border_width;
    style.border = v.noninteractive_border;
    style.fill = v.noninteractive_fill;
    return style;
}

FramedGroup::FramedGroup(const FrameStyle& style) : style_(style) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    draw_list_ = window->DrawList;
    // Content goes to channel 1; the frame, sized at the end, to channel 0 beneath it.
    splitter_.Split(draw_list_, 2);
    // Content drawn from now on goes to channel 1, above the frame that end() draws into channel
    // 0.
    splitter_.SetCurrentChannel(draw_list_, 1);
    start_ = window->DC.CursorPos;
    // The outer group starts at start_; the inner one, opened after the margin, holds the content.
    ImGui::BeginGroup();
    // The right margin: content that fills the available width stops short of the border.
    saved_work_max_x_ = window->WorkRect.Max.x;
    saved_content_max_x_ = window->ContentRegionRect.Max.x;
    // The saved edges are restored in end(), which must therefore run in the same window.
    window->WorkRect.Max.x -= style_.inner_margin.x;
    window->ContentRegionRect.Max.x -= style_.inner_margin.x;
    ImGui::SetCursorScreenPos(start_ + style_.inner_margin);
    ImGui::BeginGroup();
}

FramedGroup::~FramedGroup() {
    // After an explicit end(), the ended_ flag makes this do nothing.
    end();
}

void FramedGroup::end() {
    if (ended_) {
        return;
    }
    ended_ = true;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::EndGroup();
    // The inner group's rectangle ends at the content's bottom-right corner.
    const ImVec2 content_max = ImGui::GetItemRectMax();
    window->WorkRect.Max.x = saved_work_max_x_;
    window->ContentRegionRect.Max.x = saved_content_max_x_;
    // The bottom and right margins, as an item so the outer group grows over them.
    ImGui::SetCursorScreenPos(ImVec2(start_.x, content_max.y));
    // E.g. start_.x 100, content right at 300 and a margin of 8 give a 208-point-wide dummy, so
    // the outer group spans 100 to 308 and adds the bottom margin.
    ImGui::Dummy(ImVec2(content_max.x + style_.inner_margin.x - start_.x, style_.inner_margin.y));
    ImGui::EndGroup();

    // The outer group's rectangle is the frame: top and left margins come from where it began,
    // right and bottom from the dummy.
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    splitter_.SetCurrentChannel(draw_list_, 0);
    draw_list_->AddRectFilled(min, max, draw_list_colour(style_.fill), style_.rounding);
    // A border width of 0 draws the fill alone.
    if (style_.border_width > 0.0f) {
        draw_list_->AddRect(min, max, draw_list_colour(style_.border), style_.rounding, 0,
                            style_.border_width);
    }
    // Merge puts channel 0 under channel 1, so the frame lies beneath the content drawn earlier.
    splitter_.Merge(draw_list_);
}

void draw_separator(float spacing) {
    const float width = ImGui::GetContentRegionAvail().x;
    // The dummy reserves the full width and the spacing, and the line is drawn through its middle.
    ImGui::Dummy(ImVec2(std::max(width, 0.0f), spacing));
    const ImVec2 min = ImGui::GetItemRectMin();
    const float y = min.y + spacing * 0.5f;
    const ThemeVisuals& v = current_visuals();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, y), ImVec2(min.x + width, y),
                                        draw_list_colour(v.noninteractive_border),
                                        v.noninteractive_border_width);
}

} // namespace talvane::gui
