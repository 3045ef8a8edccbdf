// The gains and levels window. It holds no state: every slider edits its RadioLevels value,
// which the frame update also overwrites from the radio's reports outside the local-edit
// guard.

#include "gui/windows/gains_window.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include "gui/windows/widgets.hpp"

namespace talvane::gui {

namespace {

constexpr Color kBlue = rgb(13, 71, 161);
constexpr Color kRed = rgb(183, 28, 28);

constexpr Color kNote = rgb(150, 150, 150);

constexpr float kTextSize = 11.0f;
constexpr float kTrackHeight = 14.0f;
constexpr float kTrackRounding = 3.0f;

// One slider row: its label, the command kind whose level_field gives the RadioLevels member it
// edits, and the fill colour.
struct SliderEntry {
    const char* label;
    CatCommand::Kind command; // the level's, which names its field
    Color colour;
};

using K = CatCommand::Kind;
// Drawn in this order. kRed marks RF power and USB TX modulation; every other entry is kBlue.
const SliderEntry kSliders[] = {
    {"Volume / AF Gain", K::SetAfGain, kBlue},
    {"Gain Réception RF", K::SetRfGain, kBlue},
    {"Squelch", K::SetSquelch, kBlue},
    {"Niveau Noise Blanker (NB)", K::SetNoiseBlankerLevel, kBlue},
    {"Niveau Noise Reduction (NR)", K::SetNoiseReductionLevel, kBlue},
    {"Gain Microphone", K::SetMicGain, kBlue},
    {"Niveau Compresseur", K::SetCompLevel, kBlue},
    {"Niveau Moniteur", K::SetMonitorLevel, kBlue},
    {"Puissance Émission RF", K::SetRfPower, kRed},
    {"Volume Carte Son USB (RX)", K::SetUsbRxLevel, kBlue},
    {"Modulation Carte Son USB (TX)", K::SetUsbTxLevel, kRed},
};

// Said under a USB level that the link never sends to the selected model: its menu item there
// is not known, and the same number would change another setting.
constexpr const char* kSetOnTheRadioText = "Niveau à régler sur la radio pour ce modèle";

// True only for the USB RX or TX level when the selected model's command set has no entry for it;
// every other level gives false.
bool set_on_the_radio(const StationApp& app, K command) {
    const CivModelCommands& commands = radio_model_info(app.connection.selected_radio).commands;
    switch (command) {
    case K::SetUsbRxLevel:
        return !commands.usb_rx_level;
    case K::SetUsbTxLevel:
        return !commands.usb_tx_level;
    default:
        return false;
    }
}

} // namespace

// Maps 0..255 to a rounded percentage: 128 gives 50.2, shown as 50, and 255 gives 100.
int level_percent(std::uint8_t value) {
    float percent = value / 255.0f;
    percent = percent * 100.0f;
    return static_cast<int>(std::round(percent));
}

// The fraction of the track reached by x, clamped to 0..1, then rounded to 0..255. On a track from
// 100 to 355, x = 227.5 gives 0.5, so 127.5 rounds to 128. Any x left of x0 gives 0, and any x
// right of x1 gives 255.
std::uint8_t level_at(float x, float x0, float x1) {
    const float fraction = std::clamp((x - x0) / (x1 - x0), 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::round(fraction * 255.0f));
}

bool draw_level_slider(std::string_view label, std::uint8_t& value, Color colour) {
    const std::uint8_t before = value;
    // Scopes the "##track" ID by label, so each slider's track is distinct as long as labels
    // differ.
    ImGui::PushID(label.data(), label.data() + label.size());

    // The row shows the value as it came in; a change shows from the next frame on.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float available = ImGui::GetContentRegionAvail().x;
    text_colored(FontFace::Bold, kTextSize, panel_label_colour(palette::kLabelGrey), label);
    ImGui::SameLine();
    const std::string percent = fmt::format("{} %", level_percent(value));
    const float percent_width = text_size(FontFace::Bold, kTextSize, percent).x;
    const ImVec2 after_label = ImGui::GetCursorScreenPos();
    // The percentage is right-aligned, but never drawn before the label's end.
    ImGui::SetCursorScreenPos(
        ImVec2(std::max(after_label.x, origin.x + available - percent_width), after_label.y));
    text_colored(FontFace::Bold, kTextSize, colour, percent);

    vertical_gap(2);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID("##track");
    // A full-width track of kTrackHeight, at least 1 point wide.
    const ImRect bb(window->DC.CursorPos,
                    window->DC.CursorPos + ImVec2(std::max(available, 1.0f), kTrackHeight));
    ImGui::ItemSize(bb.GetSize());
    // A track that ItemAdd rejects is neither drawn nor sensed; value stays untouched and the call
    // returns false.
    if (!ImGui::ItemAdd(bb, id)) {
        ImGui::PopID();
        return false;
    }
    // ImGui floors the pointer to whole points and leaves a rectangle's right and bottom
    // edges out of it, so the last point of the track would never reach 255: the track
    // senses its edges too.
    const ImRect sensed(bb.Min, bb.Max + ImVec2(1.0f, 1.0f));
    bool hovered = false;
    bool held = false;
    // The value follows the mouse x while held and also on the release frame, provided ImGui
    // reports a valid mouse position.
    const bool released = ImGui::ButtonBehavior(sensed, id, &hovered, &held);
    const float x0 = bb.Min.x;
    const float y0 = bb.Min.y;
    const float x1 = bb.Max.x;
    const float y1 = bb.Max.y;
    if ((held || released) && ImGui::IsMousePosValid()) {
        value = level_at(ImGui::GetIO().MousePos.x, x0, x1);
    }

    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), draw_list_colour(kLevelSlider.track),
                      kTrackRounding);
    dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), draw_list_colour(kLevelSlider.track_border),
                kTrackRounding, 0, 1.0f);

    // Filled length in points: 128 on a 200-point track gives about 100.4. At 0, no fill or sheen
    // is drawn.
    const float f = value / 255.0f * (x1 - x0);
    const float hx = x0 + f;
    if (f > 0.0f) {
        dl->AddRectFilled(ImVec2(x0, y0), ImVec2(hx, y1), draw_list_colour(colour), kTrackRounding);
        dl->AddRectFilled(ImVec2(x0, y0), ImVec2(hx, y0 + 4.0f),
                          draw_list_colour(kLevelSlider.sheen), 1.0f);
    }
    // The handle is 8 points wide around hx and 4 points taller than the track. Its ends never
    // reach more than 2 points past either track end.
    const ImVec2 handle_min(std::max(hx - 4.0f, x0 - 2.0f), y0 - 2.0f);
    const ImVec2 handle_max(std::min(hx + 4.0f, x1 + 2.0f), y1 + 2.0f);
    dl->AddRectFilled(handle_min, handle_max, draw_list_colour(kLevelSlider.handle), 2.0f);
    dl->AddRect(handle_min, handle_max, draw_list_colour(kLevelSlider.handle_border), 2.0f, 0,
                1.0f);
    dl->AddLine(ImVec2(hx, y0 - 1.0f), ImVec2(hx, y1 + 1.0f),
                draw_list_colour(kLevelSlider.handle_line), 1.5f);

    if (hovered || held) {
        dl->AddRect(ImVec2(x0, y0), ImVec2(x1, y1), draw_list_colour(kLevelSlider.hover_outline),
                    kTrackRounding, 0, 1.0f);
    }

    ImGui::PopID();
    // True only when the level ended the frame different from how it came in; dragging back to the
    // starting value reports no change.
    return value != before;
}

void draw_gains_window(StationApp& app) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    bool first = true;
    for (const SliderEntry& slider : kSliders) {
        if (!first) {
            vertical_gap(8);
        }
        first = false;
        // A reference through level_field's member pointer, so the slider writes straight into
        // app.levels.
        std::uint8_t& level = app.levels.*level_field(slider.command).field;
        if (draw_level_slider(slider.label, level, slider.colour)) {
            // The user change time is stamped before the command with the new level is handed to
            // send_command_when_connected.
            app.link.last_user_change = app.now();
            send_command_when_connected(app, CatCommand::with_value(slider.command, level));
        }
        if (set_on_the_radio(app, slider.command)) {
            text_colored(FontFace::Regular, kTextSize, panel_label_colour(kNote),
                         kSetOnTheRadioText);
        }
    }

    vertical_gap(12);
    // The full-width button hides the window by clearing show_gains_window.
    if (ImGui::Button("Fermer", ImVec2(ImGui::GetContentRegionAvail().x, 0.0f))) {
        app.windows.show_gains_window = false;
    }
}

} // namespace talvane::gui
