// The dual-VFO window. Everything is rebuilt from StationApp each frame; the only state kept
// between frames is the knob's angle and drag remainder in app.vfo_window.drag_accumulator.

#include "gui/windows/vfo_window.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include "gui/windows/widgets.hpp"
#include "station/text_format.hpp"

namespace talvane::gui {

namespace {

// The body column is at most 400 points wide; a wider window centres the column in its width.
constexpr float kMaxBodyWidth = 400.0f;

using palette::kHintGrey;
using palette::kWhite;

// Green for " MHz" and the tuning-step caption; like the display's other colours it is the same in
// every theme.
constexpr Color kDisplayCaption = rgb(80, 180, 120);
// Digits are drawn at 36 points, which is also the height of each digit's invisible button and the
// base of the caption's top (top + 36 + 4).
constexpr float kDigitSize = 36.0f;
// Added after each digit and each dot, both when the row is measured and when it is drawn, so the
// centred row ends exactly where " MHz" is placed.
constexpr float kDigitGap = 1.0f;

// The knob's hit area; the outer disc (radius 50) fills its 100-point height and is centred in its
// 120-point width.
const ImVec2 kKnobArea{120.0f, 100.0f};

// Narrows the region that "available width" measures to [left, left + width) until restored.
class RegionClamp {
public:
    // Saves both right edges and lowers them to left + width, never raising them; e.g. a work rect
    // ending at 600 with a 400-point column from x 100 ends at 500, so GetContentRegionAvail and
    // full-width items measure against the column.
    RegionClamp(float left, float width) : window_(ImGui::GetCurrentWindow()) {
        work_max_x_ = window_->WorkRect.Max.x;
        content_max_x_ = window_->ContentRegionRect.Max.x;
        window_->WorkRect.Max.x = std::min(work_max_x_, left + width);
        window_->ContentRegionRect.Max.x = std::min(content_max_x_, left + width);
    }
    // Puts both saved edges back on the window taken at construction, so the clamp must end while
    // that same window is still the one being drawn.
    ~RegionClamp() {
        window_->WorkRect.Max.x = work_max_x_;
        window_->ContentRegionRect.Max.x = content_max_x_;
    }
    // Copies are deleted so that no second destructor can restore the edges again.
    RegionClamp(const RegionClamp&) = delete;
    RegionClamp& operator=(const RegionClamp&) = delete;

private:
    ImGuiWindow* window_;
    float work_max_x_;
    float content_max_x_;
};

// --- VFO blocks ---------------------------------------------------------------------------

struct VfoView {
    // Caption drawn at the left of the block.
    const char* name;
    // The ImGui label of the "Activer" button; its "##" suffix keeps the two blocks' buttons
    // apart, and only the part before it is shown.
    const char* activate_id;
    // A reference into StationApp, so a view must not outlive the VfoState it shows.
    const VfoState& vfo;
    // Chooses the LED state, the name's colour, the frame's colours, and whether the block shows
    // "actif" or the button.
    bool active;
};

// One VFO's framed row; true when its "Activer" button was clicked.
bool draw_vfo_block(const VfoView& view) {
    // The active block gets a green border and a lighter fill; these are fixed colours, not the
    // theme's.
    FrameStyle style;
    style.inner_margin = ImVec2(8.0f, 6.0f);
    style.rounding = 4.0f;
    style.border_width = 1.0f;
    style.border = view.active ? palette::kSignalGreen : rgb(45, 45, 50);
    style.fill = view.active ? rgb(33, 33, 38) : rgb(18, 18, 22);
    FramedGroup frame(style);

    // Every item is measured before anything is drawn, so that the row height can be the tallest
    // of them.
    const std::string frequency = format_frequency(view.vfo.frequency) + " MHz";
    const std::string mode = fmt::format("[{} / FIL{}]", mode_text(view.vfo.mode), view.vfo.filter);
    const ImVec2 name_size = text_size(FontFace::Bold, 12, view.name);
    const ImVec2 frequency_size = text_size(FontFace::MonoBold, 13, frequency);
    const ImVec2 mode_size = text_size(FontFace::Regular, 10, mode);
    const ImVec2 actif_size = text_size(FontFace::Bold, 10, "actif");
    const float button_height = ImGui::GetFrameHeight();
    // At least 12, the small LED's box; e.g. a frame height of 20 makes the row 20 points tall.
    const float row_height =
        std::max({12.0f, name_size.y, frequency_size.y, mode_size.y, button_height});

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The right edge comes from the region already narrowed by RegionClamp and by the frame's
    // inner margin, so the last item sits against the frame's inner right edge.
    const float right = origin.x + ImGui::GetContentRegionAvail().x;
    float x = origin.x;
    // Every item of the row is centred on the row's middle.
    const auto place = [&](float height) {
        // Centres each item vertically; e.g. a row of 20 and a 13-point text give floor(3.5) = 3
        // points down.
        ImGui::SetCursorScreenPos(ImVec2(x, origin.y + std::floor((row_height - height) / 2)));
    };
    const float spacing = ImGui::GetStyle().ItemSpacing.x;

    place(12.0f);
    draw_small_led(view.active);
    // Each item starts from the previous item's right edge: 2 points after the LED, 6 after the
    // name, and the style's item spacing after that.
    x = ImGui::GetItemRectMax().x + 2.0f;
    place(name_size.y);
    text_colored(FontFace::Bold, 12, view.active ? kWhite : kHintGrey, view.name);
    x = ImGui::GetItemRectMax().x + 6.0f;
    place(frequency_size.y);
    text_colored(FontFace::MonoBold, 13, kWhite, frequency);
    x = ImGui::GetItemRectMax().x + spacing;
    place(mode_size.y);
    text_colored(FontFace::Regular, 10, kHintGrey, mode);
    x = ImGui::GetItemRectMax().x + spacing;

    bool clicked = false;
    if (view.active) {
        // Right-aligned unless the texts already reach past that point, in which case the label
        // follows straight after them.
        x = std::max(x, right - actif_size.x);
        place(actif_size.y);
        text_colored(FontFace::Bold, 10, palette::kLiveGreen, "actif");
    } else {
        // Measured in the current font, which is the body font that draw_vfo_window pushes; only
        // the "Activer" part of the id is shown.
        const float width = ImGui::CalcTextSize("Activer").x + ImGui::GetStyle().FramePadding.x * 2;
        x = std::max(x, right - width);
        place(button_height);
        clicked = ImGui::Button(view.activate_id, ImVec2(width, button_height));
    }
    // The block spans the whole width, whatever the row holds.
    ImGui::SetCursorScreenPos(origin);
    // Items placed with SetCursorScreenPos would leave the group ending at the last of them, so
    // this dummy makes the enclosing FramedGroup measure the full width; the minimum of 1 keeps it
    // non-empty when no width is left.
    ImGui::Dummy(ImVec2(std::max(right - origin.x, 1.0f), row_height));
    // The caller applies the activation, after the body frame has been closed.
    return clicked;
}

// --- digit display ------------------------------------------------------------------------

// A '.' stands before the digits at these positions, as in format_frequency.
bool dot_before(std::size_t digit_count, std::size_t position) {
    // Positions index into vfo_digits' string: 8 digits read XX.XXX.XXX and 9 read XXX.XXX.XXX;
    // any other count puts dots before positions 1, 4 and 7 that exist, e.g. X.XXX.XXX.XXX for 10.
    switch (digit_count) {
    case 8:
        return position == 2 || position == 5;
    case 9:
        return position == 3 || position == 6;
    default:
        return position == 1 || position == 4 || position == 7;
    }
}

// Draws the digits as draw-list text over invisible buttons of the same size, so clicking a digit
// makes its step the tuning step.
void draw_digit_display(StationApp& app) {
    FrameStyle style;
    style.inner_margin = ImVec2(14.0f, 18.0f);
    style.rounding = 6.0f;
    style.border_width = 3.0f;
    style.border = rgb(40, 40, 45);
    style.fill = rgb(5, 12, 8);
    FramedGroup frame(style);

    // vfo_digits gives one character per digit; the dots are only added while drawing.
    const std::string digits = vfo_digits(app.tuning.frequency);
    const std::size_t count = digits.size();
    // The index of the digit that shows the current step, or empty when step_digit_position finds
    // none, in which case no digit is highlighted.
    const std::optional<std::size_t> marked =
        step_digit_position(app.tuning.frequency, app.tuning.vfo_step);
    // Blinks at 2 Hz: dim in every even quarter second while the pointer rests on the body.
    const bool dim = app.vfo_window.vfo_hovered &&
                     static_cast<long long>(std::floor(ImGui::GetTime() * 4.0)) % 2 == 0;

    ImFont* digit_font = font(FontFace::Bold, kDigitSize);
    ImFont* unit_font = font(FontFace::Regular, 22);
    // Measures with an explicit font and size, independent of whatever font is pushed.
    const auto width_of = [](ImFont* f, float size, std::string_view text) {
        return f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
    };
    const float dot_width = width_of(digit_font, kDigitSize, ".");
    const std::string_view unit = " MHz";
    const float unit_width = width_of(unit_font, 22, unit);

    // Sums the unit, every digit and dot, and their gaps, in the same order as the drawing loop,
    // so the row can be centred before it is drawn.
    float row_width = unit_width;
    for (std::size_t i = 0; i < count; ++i) {
        if (dot_before(count, i)) {
            row_width += dot_width + kDigitGap;
        }
        row_width += width_of(digit_font, kDigitSize, std::string_view(&digits[i], 1)) + kDigitGap;
    }

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float available = ImGui::GetContentRegionAvail().x;
    const float top = origin.y;
    // centred_offset clamps at 0, so a row wider than the body starts at its left edge rather than
    // before it.
    float x = origin.x + centred_offset(available, row_width);
    ImDrawList* dl = ImGui::GetWindowDrawList();

    // Applied only after the whole display is laid out, so this frame draws every digit with the
    // step it began with.
    std::optional<std::uint64_t> picked_step;
    for (std::size_t i = 0; i < count; ++i) {
        if (dot_before(count, i)) {
            dl->AddText(digit_font, kDigitSize, ImVec2(x, top), draw_list_colour(kVfoDigit), ".");
            x += dot_width + kDigitGap;
        }
        // Points into digits; the end pointer digit + 1 passed to AddText draws that single
        // character.
        const char* digit = &digits[i];
        const float width = width_of(digit_font, kDigitSize, std::string_view(digit, 1));
        ImGui::SetCursorScreenPos(ImVec2(x, top));
        // The index gives each "##digit" button its own ID.
        ImGui::PushID(static_cast<int>(i));
        // The button covers only the digit, width by 36, so the dots between digits cannot be
        // clicked.
        if (ImGui::InvisibleButton("##digit", ImVec2(width, kDigitSize))) {
            picked_step = step_of_digit(count, i);
        }
        ImGui::PopID();
        // Still refers to the digit's button, which remains the last item after PopID.
        if (ImGui::IsItemHovered()) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        // Comparing the optional with i is false when it is empty, so without a marked digit every
        // digit keeps kVfoDigit.
        const Color colour = marked == i ? (dim ? kVfoStepDigitDim : kVfoStepDigit) : kVfoDigit;
        dl->AddText(digit_font, kDigitSize, ImVec2(x, top), draw_list_colour(colour), digit,
                    digit + 1);
        x += width + kDigitGap;
    }
    // " MHz" sits on the digits' baseline.
    const float unit_top = top + digit_font->Ascent - unit_font->Ascent;
    // Drawn at the right end of the digits, after the last gap.
    dl->AddText(unit_font, 22, ImVec2(x, unit_top), draw_list_colour(kDisplayCaption), unit.data(),
                unit.data() + unit.size());
    ImGui::SetCursorScreenPos(ImVec2(x, unit_top));
    // The digits already exist as items through their buttons; this dummy adds the unit to the
    // layout as well.
    ImGui::Dummy(ImVec2(unit_width, 22));

    const std::string label = fmt::format("TUNING STEP: {}", tuning_step_text(app.tuning.vfo_step));
    const ImVec2 label_size = text_size(FontFace::Bold, 11, label);
    // Four points below the digits' 36-point box.
    const float label_top = top + kDigitSize + 4.0f;
    ImGui::SetCursorScreenPos(
        ImVec2(origin.x + centred_offset(available, label_size.x), label_top));
    text_colored(FontFace::Bold, 11, kDisplayCaption, label);
    // The caption's bottom is the display's bottom edge.
    const float bottom = ImGui::GetItemRectMax().y;

    // The display spans the whole width of the body.
    ImGui::SetCursorScreenPos(origin);
    // Spans from the display's origin over the full width and down to the caption, so the frame
    // covers the whole body width.
    ImGui::Dummy(ImVec2(std::max(available, 1.0f), bottom - origin.y));

    if (picked_step) {
        // Clicking the digit that is already marked sets the same step again.
        app.tuning.vfo_step = *picked_step;
    }
}

// --- knob ---------------------------------------------------------------------------------

void draw_knob(StationApp& app) {
    // Centres the 120-point area in the available width, or starts it at the left edge when it
    // does not fit.
    const float available = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + centred_offset(available, kKnobArea.x));
    ImGui::InvisibleButton("##knob", kKnobArea);
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
        // ImGui has no grab-hand cursor; the hand is the nearest.
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    // The drag starts where the button went down: in the press frame the pointer's movement
    // since the last frame is its way to the knob, not a turn.
    if (ImGui::IsItemActive() && !ImGui::IsItemActivated()) {
        // Right and up both count positive: a drag of 5 right and 3 up (delta.y -3) passes 8 to
        // turn_knob, and a diagonal right and down cancels out.
        const ImVec2 delta = ImGui::GetIO().MouseDelta;
        turn_knob(app, delta.x - delta.y);
    }

    // The knob is centred in the invisible button's rectangle.
    const ImVec2 c = (ImGui::GetItemRectMin() + ImGui::GetItemRectMax()) * 0.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Rings drawn from the outside in, from radius 50 down to the face at 38, each covering the
    // centre of the one before.
    dl->AddCircleFilled(c, 50.0f, draw_list_colour(rgb(15, 15, 18)));
    dl->AddCircleFilled(c, 48.0f, draw_list_colour(rgb(45, 45, 48)));
    dl->AddCircle(c, 44.0f, draw_list_colour(rgb(30, 30, 35)), 0, 1.5f);
    dl->AddCircle(c, 40.0f, draw_list_colour(rgb(55, 55, 58)), 0, 1.0f);
    dl->AddCircleFilled(c, 38.0f, draw_list_colour(kKnobFace));
    // Read after turn_knob, so the dot already shows this frame's turn.
    const float angle = app.vfo_window.drag_accumulator.angle_radians;
    // The dot's centre is 33 points out along the angle, so its 7-point radius reaches the ring at
    // 40.
    const ImVec2 dot = c + ImVec2(std::cos(angle), std::sin(angle)) * 33.0f;
    dl->AddCircleFilled(dot, 7.0f, draw_list_colour(kKnobDot));
    dl->AddCircle(dot, 7.0f, draw_list_colour(rgb(85, 85, 90)), 0, 1.5f);
}

// --- buttons ------------------------------------------------------------------------------

void stamp(StationApp& app) {
    // Every handler in this window records the moment of the user's change before it changes the
    // tuning or sends a command.
    app.link.last_user_change = app.now();
}

void draw_vfo_operations(StationApp& app) {
    // Three buttons with two 6-point gaps; e.g. 372 points available gives 120 per button.
    const float width = (ImGui::GetContentRegionAvail().x - 12.0f) / 3.0f;
    if (draw_styled_button("A / B", false, width, 22)) {
        stamp(app);
        // The local state is switched and the current tuning reloaded from the newly active VFO
        // before the exchange command is sent.
        app.tuning.active_vfo = app.tuning.active_vfo == 0 ? 1 : 0;
        load_current_from_active_vfo(app);
        send_command(app, CatCommand::exchange_vfo());
    }
    ImGui::SameLine(0, 6);
    if (draw_styled_button("A = B", false, width, 22)) {
        stamp(app);
        // The other VFO takes the active one's tuning.
        (app.tuning.active_vfo == 0 ? app.tuning.vfo_b : app.tuning.vfo_a) =
            app.tuning.active_vfo_state();
        send_command(app, CatCommand::equalize_vfo());
    }
    ImGui::SameLine(0, 6);
    // Shown selected while split is on.
    if (draw_styled_button("SPLIT", app.tuning.split_active, width, 22)) {
        stamp(app);
        app.tuning.split_active = !app.tuning.split_active;
        // Sends the value after the toggle, that is, the new state.
        send_command(app, CatCommand::set_split(app.tuning.split_active));
    }
}

void draw_mode_buttons(StationApp& app) {
    const float width = (ImGui::GetContentRegionAvail().x - 12.0f) / 3.0f;
    constexpr float kGap = 6.0f + 4.0f;
    const auto mode_button = [&](const char* label, Mode value) {
        // Selected when this is the current mode.
        if (draw_styled_button(label, app.tuning.mode == value, width, 20)) {
            stamp(app);
            app.tuning.mode = value;
            // The mode is kept both in the current tuning and in the active VFO, so a later A/B
            // switch finds it there.
            app.tuning.active_vfo_state().mode = value;
            // The mode is sent with the current filter, and the data flag is sent again after it.
            send_command(app, CatCommand::set_mode(app.tuning.filter, app.tuning.mode));
            send_command(app, CatCommand::set_data_mode(app.tuning.is_data_mode));
        }
    };
    mode_button("LSB", Mode::Lsb);
    ImGui::SameLine(0, kGap);
    mode_button("USB", Mode::Usb);
    ImGui::SameLine(0, kGap);
    mode_button("CW", Mode::Cw);
    // Starts the second row of three.
    vertical_gap(6);
    mode_button("AM", Mode::Am);
    ImGui::SameLine(0, kGap);
    mode_button("FM", Mode::Fm);
    ImGui::SameLine(0, kGap);
    if (draw_styled_button("DATA (D)", app.tuning.is_data_mode, width, 20)) {
        stamp(app);
        app.tuning.is_data_mode = !app.tuning.is_data_mode;
        // The VFO's flag is flipped on its own rather than copied, so the two stay equal only if
        // they already were.
        bool& vfo_flag = app.tuning.active_vfo_state().is_data_mode;
        vfo_flag = !vfo_flag;
        send_command(app, CatCommand::set_data_mode(app.tuning.is_data_mode));
    }
}

void draw_ptt_row(StationApp& app) {
    const float available = ImGui::GetContentRegionAvail().x;
    // "###" keeps one identity for the button whatever its caption says.
    // A radio that may still transmit (its release not through) never reads as receiving.
    const char* transmit = app.transmit.shown_keyed() ? "TX ACTIF###ptt"
                           : app.link.synced          ? "RX ACTIF###ptt"
                                                      : "RX VEILLE###ptt";
    // The 76 points left over take the 6-point gap and the 70-point lock button.
    if (draw_styled_button(transmit, app.transmit.shown_keyed(), available - 76.0f, 32)) {
        stamp(app);
        // A press on "TX ACTIF" releases, even while only the release is owed.
        app.transmit.transmitting = !app.transmit.shown_keyed();
        send_command(app, CatCommand::set_ptt(app.transmit.transmitting));
    }
    ImGui::SameLine(0, 6);
    if (draw_styled_button(app.transmit.tx_lock ? "LOCK\nON###lock" : "LOCK\nOFF###lock",
                           app.transmit.tx_lock, 70, 32)) {
        stamp(app);
        // The lock only changes local state; no CAT command is sent for it.
        app.transmit.tx_lock = !app.transmit.tx_lock;
    }
}

} // namespace

void draw_vfo_window(StationApp& app) {
    // Sizes not given otherwise are the body size, whatever the host's default font.
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    const float available = ImGui::GetContentRegionAvail().x;
    // The column is at most 400 points and is centred in the window; RegionClamp then limits every
    // width measured below to it.
    const float body_width = std::min(kMaxBodyWidth, available);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + centred_offset(available, body_width));
    RegionClamp column(ImGui::GetCursorScreenPos().x, body_width);
    // The framed body and the PTT row form one group inside the clamped column.
    ImGui::BeginGroup();

    // Holds the index of the VFO whose "Activer" was clicked; it is applied after the body frame
    // is closed.
    std::optional<std::uint8_t> activate;
    {
        FramedGroup body;
        text_colored(FontFace::Bold, kBodyFontSize, panel_label_colour(palette::kLabelGrey),
                     "ETAT DOUBLE VFO");
        vertical_gap(5);
        if (draw_vfo_block(
                {"VFO A", "Activer##vfo_a", app.tuning.vfo_a, app.tuning.active_vfo == 0})) {
            activate = 0;
        }
        vertical_gap(4);
        if (draw_vfo_block(
                {"VFO B", "Activer##vfo_b", app.tuning.vfo_b, app.tuning.active_vfo != 0})) {
            activate = 1;
        }
        vertical_gap(8);
        draw_digit_display(app);
        vertical_gap(12);
        draw_knob(app);
        vertical_gap(10);
        draw_separator(6);
        draw_vfo_operations(app);
        vertical_gap(8);
        draw_separator();
        text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(palette::kSkyBlue),
                     "MODE & DATA");
        vertical_gap(6);
        draw_mode_buttons(app);
        // Ended early, so that the last item is the body's outer group when the hover test below
        // reads it; the destructor then does nothing more.
        body.end();
        // While the knob is dragged it is the active item; the pointer still counts as over
        // the body.
        app.vfo_window.vfo_hovered =
            ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    }

    if (activate) {
        stamp(app);
        app.tuning.active_vfo = *activate;
        load_current_from_active_vfo(app);
        // The choice is applied locally first, then sent to the radio.
        send_command(app, CatCommand::select_vfo(*activate));
    }

    vertical_gap(10);
    // Drawn outside the framed body, so the hover flag does not include this row.
    draw_ptt_row(app);
    // The group closes before RegionClamp's destructor runs at the end of the function, so it is
    // measured while the column is still narrowed.
    ImGui::EndGroup();
}

} // namespace talvane::gui
