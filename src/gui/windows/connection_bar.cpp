// The connection bar: main menu button, version, link LED and state, the status line, and
// the connect / power / layout buttons laid out from the right edge.

#include "gui/windows/connection_bar.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include "gui/windows/widgets.hpp"
#include "platform/gui/fonts.hpp"

namespace talvane::gui {

namespace {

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
        return rgb(0, 255, 0);
    case LinkState::WaitingForRadio:
        return rgb(255, 145, 0);
    case LinkState::Offline:
        break;
    }
    return rgb(220, 220, 220);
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

// Buttons listed from the right edge leftwards; answers the index of the clicked one.
std::optional<std::size_t> right_aligned_buttons(BarRow& row,
                                                 const std::vector<BarButton>& buttons) {
    row.set_x(std::max(row.x(), row.right_edge() - buttons_width(buttons)));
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

// The status line: the last link, reconnection or connection message, cut to the room left
// before the buttons (the whole text shows on hover).
void status_line(BarRow& row, const StationApp& app, float room) {
    if (room < 40.0f) {
        return;
    }
    row.separator();
    room -= 2 * kSeparatorSpacing;
    const bool ready = app.status_text == kReadyStatus;
    const Color colour = ready ? rgb(160, 160, 160) : rgb(255, 152, 0);
    const std::string text = imgui_text(app.status_text);
    const float h = text_size(FontFace::Regular, 11, app.status_text).y;
    row.place(room, h);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    {
        FontScope scope(FontFace::Regular, 11);
        ImGui::PushStyleColor(ImGuiCol_Text, colour.vec4());
        const ImVec2 end(start.x + room, start.y + h);
        ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), start, end, end.x, end.x,
                                  text.c_str(), nullptr, nullptr);
        ImGui::PopStyleColor();
    }
    ImGui::Dummy(ImVec2(room, h));
    if (!ready && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", text.c_str());
    }
}

} // namespace

void draw_connection_bar(StationApp& app, UiContextHandle ui) {
    BarRow row;
    row.place(130, kBarRowHeight);
    if (draw_styled_button("📂 Menu Principal", app.show_menu_window, 130, kBarRowHeight)) {
        app.show_menu_window = !app.show_menu_window;
    }
    row.separator();
    row.label(FontFace::Regular, kBodyFontSize, rgb(96, 96, 96), fmt::format("v{}", kVersionText));
    row.separator();

    const LinkState state = link_state(app);
    row.place(14, 14);
    draw_led(state == LinkState::Online);
    row.gap(2);
    row.label(FontFace::Bold, kBodyFontSize, state_colour(state), link_state_text(app));

    std::vector<BarButton> buttons;
    if (state == LinkState::Offline) {
        buttons = {{BarButton::Plain, " Connecter le Transceiver ",
                    plain_button_width(" Connecter le Transceiver ")},
                   {BarButton::Styled, "Recentrer 🚨", 90},
                   {BarButton::Styled, "Allumer", 85}};
    } else {
        buttons = {{BarButton::Plain, " Déconnecter ", plain_button_width(" Déconnecter ")},
                   {BarButton::Styled, "Recentrer 🚨", 90}};
        if (app.synced) {
            buttons.push_back({BarButton::Styled, "Éteindre", 85, true});
        } else {
            buttons.push_back({BarButton::Styled, "Allumer", 85});
        }
    }
    status_line(row, app, row.right_edge() - row.x() - buttons_width(buttons));

    const auto clicked = right_aligned_buttons(row, buttons);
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
        } else if (app.synced) {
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
    draw->AddText(italic, italic->FontSize, at, rgb(38, 38, 43), title);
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

} // namespace talvane::gui
