// The connection bar: main menu button, version, link LED and state, the status line, and
// the connect / power / layout buttons laid out from the right edge.

#include "gui/windows/connection_bar.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui_internal.h>

#include "gui/platform/fonts.hpp"
#include "gui/windows/hover_tip.hpp"
#include "gui/windows/widgets.hpp"
#include "main/program_version.hpp"

namespace talvane::gui {

namespace {

// The texts with pictograms that this window draws; the font atlas bakes their characters.
constexpr const char* kMenuButton = "📂 Menu Principal";
constexpr const char* kResetLayoutButton = "Recentrer 🚨";

constexpr float kSeparatorSpacing = 6.0f;
constexpr Color kTopPanelFill = rgb(20, 20, 25);
constexpr Color kCentralPanelFill = rgb(15, 15, 20);

// Places the bar's items left to right on one row, each centred vertically in it. Items are
// positioned explicitly: ImGui's SameLine would align them by their tops.
class BarRow {
public:
    BarRow() : origin_(ImGui::GetCursorPos()), x_(origin_.x) {}

    float x() const { return x_; }
    void set_x(float x) { x_ = x; }
    float right_edge() const { return ImGui::GetWindowContentRegionMax().x - kTopPanelMargin; }

    // Moves the layout cursor to the next item of this size.
    void place(float width, float height) {
        ImGui::SetCursorPos(ImVec2(x_, origin_.y + (kBarRowHeight - height) / 2));
        x_ += width;
    }
    void gap(float width) { x_ += width; }

    // A thin vertical line in the middle of a separator gap.
    void separator() {
        const ImVec2 window = ImGui::GetWindowPos();
        const float x = std::floor(window.x + x_ + kSeparatorSpacing / 2) + 0.5f;
        const float top = window.y + origin_.y;
        ImGui::GetWindowDrawList()->AddLine(ImVec2(x, top + 2), ImVec2(x, top + kBarRowHeight - 2),
                                            current_visuals().noninteractive_border, 1.0f);
        x_ += kSeparatorSpacing;
    }

    void label(FontFace face, float size, Color colour, std::string_view text) {
        const ImVec2 extent = text_size(face, size, text);
        place(extent.x, extent.y);
        text_colored(face, size, colour, text);
    }

private:
    ImVec2 origin_;
    float x_;
};

Color state_colour(LinkState state) {
    switch (state) {
    case LinkState::Online:
        return palette::kLiveGreen;
    case LinkState::WaitingForRadio:
        return rgb(255, 145, 0);
    case LinkState::Offline:
        break;
    }
    return palette::kLabelGrey;
}

struct BarButton {
    enum Kind { Plain, Styled } kind;
    const char* label;
    float width = 0;
    bool selected = false;
};

float plain_button_width(const char* label) {
    return text_size(FontFace::Regular, kBodyFontSize, label).x +
           ImGui::GetStyle().FramePadding.x * 2;
}

float buttons_width(const std::vector<BarButton>& buttons) {
    float total = 0;
    for (const BarButton& b : buttons) {
        total += b.width;
    }
    return total + kSeparatorSpacing * static_cast<float>(buttons.size() - 1);
}

// Buttons listed from the right edge leftwards, the leftmost starting at `left`; answers the
// index of the clicked one.
std::optional<std::size_t> right_aligned_buttons(BarRow& row, const std::vector<BarButton>& buttons,
                                                 float left) {
    row.set_x(left);
    std::optional<std::size_t> clicked;
    for (std::size_t n = buttons.size(); n-- > 0;) {
        const BarButton& b = buttons[n];
        row.place(b.width, kBarRowHeight);
        const bool hit = b.kind == BarButton::Plain
                             ? ImGui::Button(b.label, ImVec2(b.width, kBarRowHeight))
                             : draw_styled_button(b.label, b.selected, b.width, kBarRowHeight);
        if (hit) {
            clicked = n;
        }
        if (n > 0) {
            row.separator();
        }
    }
    return clicked;
}

// The width of one line of text as the ellipsis rendering measures it (in whole points), so
// that a text given that much is never cut.
float label_width(FontFace face, float size, std::string_view text) {
    FontScope scope(face, size);
    return ImGui::CalcTextSize(imgui_text(text).c_str()).x;
}

// One line of text cut with an ellipsis to `width` points. The whole text shows on hover when
// it was cut, and always with `tip_always`.
void cut_label(BarRow& row, FontFace face, float size, Color colour, std::string_view text,
               float width, bool tip_always) {
    const std::string shown = imgui_text(text);
    FontScope scope(face, size);
    // Measured as the ellipsis rendering measures, so a text that fits is never cut.
    const ImVec2 full = ImGui::CalcTextSize(shown.c_str());
    width = std::clamp(width, 0.0f, full.x);
    row.place(width, full.y);
    ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
    if (width >= full.x) {
        ImGui::TextUnformatted(shown.c_str());
    } else {
        const ImVec2 start = ImGui::GetCursorScreenPos();
        // Cut on the right only: the clip reaches below the line, so descenders stay whole.
        const ImVec2 end(start.x + width, start.y + 2 * full.y);
        ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), start, end, end.x, end.x,
                                  shown.c_str(), nullptr, &full);
        ImGui::Dummy(ImVec2(std::max(width, 1.0f), full.y));
    }
    ImGui::PopStyleColor();
    if ((tip_always || width < full.x) && ImGui::IsItemHovered()) {
        ask_hover_tip(shown);
    }
}

// The status line (the ready line, a lost link, a failed connection) reads whole first: the
// state text before it, whose port name may be long, is cut first, down to this much. Its
// size lets both read whole, with a usual port name, offline and while the radio is off.
constexpr float kStateMinRoom = 150.0f;
constexpr float kStatusFontSize = 10.0f;

// The status line after its separator, cut to what is left of `room` (the whole text shows on
// hover).
void status_line(BarRow& row, const std::string& status_text, float room) {
    if (room < kSeparatorSpacing) {
        return;
    }
    row.separator();
    const bool ready = status_text == kReadyStatus;
    const Color colour = ready ? palette::kHintGrey : palette::kWarningOrange;
    cut_label(row, FontFace::Regular, kStatusFontSize, colour, status_text,
              room - kSeparatorSpacing, !ready);
}

// What the status line takes of `room`, its separator and the gap before the buttons
// included: all it needs, the gap giving way before the state text (`state_width` whole) is
// cut, and the state text keeping at least its least room.
float status_line_room(const std::string& status_text, float state_width, float room) {
    const float needs =
        kSeparatorSpacing + label_width(FontFace::Regular, kStatusFontSize, status_text);
    if (state_width + needs <= room) {
        return std::min(room - state_width, needs + kSeparatorSpacing);
    }
    return std::clamp(room - kStateMinRoom, 0.0f, needs + kSeparatorSpacing);
}

} // namespace

void draw_connection_bar(StationApp& app, UiContextHandle ui) {
    BarRow row;
    row.place(130, kBarRowHeight);
    if (draw_styled_button(kMenuButton, app.windows.show_menu_window, 130, kBarRowHeight)) {
        app.windows.show_menu_window = !app.windows.show_menu_window;
    }
    row.separator();
    row.label(FontFace::Regular, kBodyFontSize, dark_panel_text_colour(rgb(96, 96, 96)),
              fmt::format("v{}", kVersionText));
    row.separator();

    const LinkState state = link_state(app);
    row.place(14, 14);
    draw_led(state == LinkState::Online);
    row.gap(2);
    std::vector<BarButton> buttons;
    if (state == LinkState::Offline) {
        buttons = {{BarButton::Plain, " Connecter le Transceiver ",
                    plain_button_width(" Connecter le Transceiver ")},
                   {BarButton::Styled, kResetLayoutButton, 90},
                   {BarButton::Styled, "Allumer", 85}};
    } else {
        buttons = {{BarButton::Plain, " Déconnecter ", plain_button_width(" Déconnecter ")},
                   {BarButton::Styled, kResetLayoutButton, 90}};
        if (app.link.synced) {
            buttons.push_back({BarButton::Styled, "Éteindre", 85, true});
        } else {
            buttons.push_back({BarButton::Styled, "Allumer", 85});
        }
    }
    // The buttons keep their place at the right end; the state and the status line share
    // what is left before them, cut when it is too little.
    const float buttons_left = row.right_edge() - buttons_width(buttons);
    const std::string state_text = link_state_text(app);
    const float room = buttons_left - row.x();
    const float status_room = status_line_room(
        app.status_text, label_width(FontFace::Bold, kBodyFontSize, state_text), room);
    cut_label(row, FontFace::Bold, kBodyFontSize, state_colour(state), state_text,
              room - status_room, false);
    status_line(row, app.status_text, status_room);

    const auto clicked = right_aligned_buttons(row, buttons, buttons_left);
    if (!clicked) {
        return;
    }
    switch (*clicked) {
    case 0:
        if (state == LinkState::Offline) {
            press_connect(app, ui);
        } else {
            disconnect(app);
        }
        break;
    case 1:
        reset_window_layout(app);
        break;
    case 2:
        if (state == LinkState::Offline) {
            press_power_on(app, ui);
        } else if (app.link.synced) {
            press_power_off(app);
        } else {
            press_power_on_while_waiting(app);
        }
        break;
    default:
        break;
    }
}

void draw_top_panel(StationApp& app, UiContextHandle ui) {
    ImGui::SetCursorPos(ImVec2(kTopPanelMargin, kTopPanelMargin));
    draw_connection_bar(app, std::move(ui));
}

void draw_central_panel(const ImVec2& min, const ImVec2& max) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, kCentralPanelFill);
    const char* title = "Talvane - Bureau Virtuel Flottant";
    ImFont* italic = font(FontFace::Italic, kBodyFontSize);
    const ImVec2 size = italic->CalcTextSizeA(italic->FontSize, FLT_MAX, 0, title);
    const ImVec2 at((min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2);
    draw->PushClipRect(min, max, true);
    draw->AddText(italic, italic->FontSize, at, dark_panel_text_colour(rgb(38, 38, 43)), title);
    draw->PopClipRect();
}

void draw_main_window(StationApp& app, UiContextHandle ui) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kTopPanelFill.vec4());
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##main", nullptr, flags);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);

    draw_top_panel(app, std::move(ui));
    const float panel_bottom = kTopPanelMargin * 2 + kBarRowHeight;
    const ImVec2 origin = ImGui::GetWindowPos();
    const ThemeVisuals& v = current_visuals();
    ImGui::GetWindowDrawList()->AddLine(
        ImVec2(origin.x, origin.y + panel_bottom + 0.5f),
        ImVec2(origin.x + io.DisplaySize.x, origin.y + panel_bottom + 0.5f),
        v.noninteractive_border, 1.0f);
    draw_central_panel(ImVec2(origin.x, origin.y + panel_bottom + 1),
                       ImVec2(origin.x + io.DisplaySize.x, origin.y + io.DisplaySize.y));
    ImGui::End();
}

void collect_connection_bar_texts(std::vector<std::string_view>& texts) {
    texts.insert(texts.end(), {kMenuButton, kResetLayoutButton});
}

} // namespace talvane::gui
