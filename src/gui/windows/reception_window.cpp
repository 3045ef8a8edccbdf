// The reception and metering window. It keeps no state: the switches show their StationApp
// fields and the meters the last readings the frame update stored.

#include "gui/windows/reception_window.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include "gui/windows/widgets.hpp"
#include "station/text_format.hpp"

namespace talvane::gui {

namespace {

// Value-text colours of the four transmit meters; in the Light theme, panel_text_colour maps them
// through its table to the orange, red, accent and yellow counterparts.
constexpr Color kPoColour = rgb(255, 110, 64);
constexpr Color kSwrColour = rgb(245, 0, 87);
constexpr Color kAlcColour = rgb(41, 182, 246);
constexpr Color kCompColour = rgb(255, 235, 59);

// Readings at which each bar is fully lit: reading 120 on the S scale lights round(120 / 241 × 24)
// = round(11.95) = 12 of the 24 segments.
constexpr float kSFullScale = 241.0f;
constexpr float kPoFullScale = 213.0f;
constexpr float kSwrFullScale = 120.0f;
constexpr float kAlcFullScale = 120.0f;
constexpr float kCompFullScale = 210.0f;

constexpr float kRowLabelWidth = 54.0f;
constexpr float kButtonHeight = 22.0f;
constexpr float kButtonSpacing = 6.0f;
constexpr float kBarHeight = 14.0f;
constexpr float kSegmentGap = 1.5f;
constexpr float kMeterTextSize = 11.0f;

// Called before the field changes and its command is sent.
void stamp(StationApp& app) {
    app.link.last_user_change = app.now();
}

// A float rounded half away from zero to a whole number, capped.
int rounded_capped(float v, int cap) {
    // std::round takes halves away from zero, and only the upper end is capped: 25.5 rounds to 26,
    // and a cap of 25 gives 25.
    return std::min(static_cast<int>(std::round(v)), cap);
}

// A plain label centred in a 54 x 22 box at the left of a button row.
void row_label(const char* text) {
    // The Dummy makes the box an item, so the following SameLine buttons line up after it; the
    // text is painted on the draw list and takes no layout.
    ImGui::Dummy(ImVec2(kRowLabelWidth, kButtonHeight));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const ImVec2 extent = ImGui::CalcTextSize(text);
    ImGui::GetWindowDrawList()->AddText((min + max - extent) * 0.5f,
                                        ImGui::GetColorU32(ImGuiCol_Text), text);
}

struct Choice {
    const char* caption;
    std::uint8_t value;
};

// A labelled row of three buttons, the one whose value is `current` selected; answers the
// value of the button clicked, if any.
std::optional<std::uint8_t> choice_row(const char* label, const std::array<Choice, 3>& choices,
                                       std::uint8_t current, float width) {
    std::optional<std::uint8_t> clicked;
    row_label(label);
    for (const Choice& choice : choices) {
        ImGui::SameLine();
        // A button shows as selected only when `current` equals its value; a value outside the
        // three leaves none selected.
        if (draw_styled_button(choice.caption, current == choice.value, width, kButtonHeight)) {
            clicked = choice.value;
        }
    }
    return clicked;
}

// Stamps, flips the field, then sends the flipped value, so the command carries the new state.
void toggle_button(StationApp& app, const char* caption, bool& field, CatCommand::Kind kind,
                   float width) {
    if (draw_styled_button(caption, field, width, kButtonHeight)) {
        stamp(app);
        field = !field;
        send_command(app, CatCommand::with_flag(kind, field));
    }
}

} // namespace

// --- values ---------------------------------------------------------------------------------

std::string meter_value_text(MeterKind kind, std::uint8_t reading) {
    // S-meter: 0-12 gives S0; 13-119 gives reading / 13 by integer division (65 -> S5, 119 -> S9);
    // from 120, each 2 steps add 1 dB (241 -> S9 +60dB).
    switch (kind) {
    case MeterKind::S:
        if (reading <= 12) {
            return "S0";
        }
        if (reading < 120) {
            return fmt::format("S{}", reading / 13);
        }
        return fmt::format("S9 +{}dB", (reading - 120) / 2);
    case MeterKind::Po: {
        // 107 × 100 / 213 = 50.2 gives 50W; 255 would give 119.7, capped to 100W.
        constexpr float kWattsPerStep = 100.0f / 213.0f;
        return fmt::format("{}W", rounded_capped(reading * kWattsPerStep, 100));
    }
    case MeterKind::Swr: {
        if (reading == 0) {
            return "1.0";
        }
        if (reading > 120) {
            return ">3.0";
        }
        // Linear from 1.0 at 0 to 3.0 at 120: reading 60 gives 0.5 × 2 + 1 = 2.0.
        float swr = reading / 120.0f;
        swr = swr * 2.0f;
        swr = swr + 1.0f;
        return one_decimal_text(swr);
    }
    case MeterKind::Alc: {
        float alc = reading / 120.0f;
        alc = alc * 100.0f;
        return fmt::format("{}%", rounded_capped(alc, 100));
    }
    case MeterKind::Comp: {
        // 105 gives 0.5 × 25.5 = 12.75, shown as 13dB; 210 gives 25.5, which rounds to 26 and is
        // capped at 25dB.
        float comp = reading / 210.0f;
        comp = comp * 25.5f;
        return fmt::format("{}dB", rounded_capped(comp, 25));
    }
    }
    return {};
}

int lit_segments(std::uint8_t reading, float full_scale) {
    // Readings above full_scale clamp to 1, so all 24 segments light and no more.
    const float fraction = std::clamp(reading / full_scale, 0.0f, 1.0f);
    return static_cast<int>(std::round(fraction * static_cast<float>(kMeterSegments)));
}

Color s_meter_colour(std::uint8_t reading) {
    // Below half scale (readings up to about 120) the colour blends from green (0, 230, 118) to
    // amber (255, 215, 0); above it, from amber to red (255, 0, 40), which is reached at 241 and
    // held beyond.
    const float f = std::min(reading / kSFullScale, 1.0f);
    if (f < 0.5f) {
        const float t = 2.0f * f;
        return Color{channel_of(255.0f * t), channel_of(230.0f - 15.0f * t),
                     channel_of(118.0f * (1.0f - t)), 255};
    }
    const float t = 2.0f * (f - 0.5f);
    return Color{255, channel_of(215.0f * (1.0f - t)), channel_of(40.0f * t), 255};
}

Color segment_colour(int index, bool lit) {
    // With 24 segments: 14 green (0-13), 6 amber (14-19), 4 red (20-23); an unlit segment keeps a
    // dim shade of its band.
    if (index < 14) {
        return lit ? rgb(0, 230, 118) : rgb(10, 45, 25);
    }
    if (index < 20) {
        return lit ? rgb(255, 215, 0) : rgb(55, 45, 10);
    }
    return lit ? rgb(255, 40, 40) : rgb(55, 15, 15);
}

float three_button_width(float w) {
    // The label and three 6-point gaps fill the width: w = 300 gives (300 - 54 - 12) / 3 - 2 = 76,
    // and 54 + 3 × (76 + 6) = 300. The floor of 10 keeps widths positive in narrow windows.
    return std::max(10.0f, (w - kRowLabelWidth - 12.0f) / 3.0f - 2.0f);
}

float two_button_width(float w) {
    // w = 300 gives (300 - 6) / 2 - 2 = 145; the two buttons and the gap take 296.
    return std::max(10.0f, (w - kButtonSpacing) / 2.0f - 2.0f);
}

// --- drawing --------------------------------------------------------------------------------

void draw_bar_meter(MeterKind kind, std::string_view label, std::uint8_t reading, float full_scale,
                    Color value_colour) {
    const std::string value = meter_value_text(kind, reading);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float available = ImGui::GetContentRegionAvail().x;

    text_colored(FontFace::Bold, kMeterTextSize, panel_label_colour(palette::kLabelGrey), label);
    ImGui::SameLine();
    const float value_width = text_size(FontFace::Bold, kMeterTextSize, value).x;
    const ImVec2 after_label = ImGui::GetCursorScreenPos();
    // Right-aligns the value, but never left of where the label ended, so in a narrow window the
    // value moves right instead of covering the label.
    ImGui::SetCursorScreenPos(
        ImVec2(std::max(after_label.x, origin.x + available - value_width), after_label.y));
    text_colored(FontFace::Bold, kMeterTextSize, value_colour, value);

    vertical_gap(2);
    ImGui::Dummy(ImVec2(std::max(available, 1.0f), kBarHeight));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, draw_list_colour(kMeterBarFill), 4.0f);
    dl->AddRect(min, max, draw_list_colour(kMeterBarOutline), 4.0f, 0, 1.0f);

    const int lit = lit_segments(reading, full_scale);
    // The 24 segments share the width less 25 gaps of 1.5: a 300-point bar gives (300 - 37.5) / 24
    // ≈ 10.94 per segment.
    const float segment =
        (max.x - min.x - kSegmentGap * (kMeterSegments + 1)) / static_cast<float>(kMeterSegments);
    for (int i = 0; i < kMeterSegments; ++i) {
        const float left = min.x + kSegmentGap + static_cast<float>(i) * (segment + kSegmentGap);
        // Each segment is inset 2 points top and bottom inside the 14-point bar; the first `lit`
        // segments use the bright colour.
        dl->AddRectFilled(ImVec2(left, min.y + 2.0f), ImVec2(left + segment, max.y - 2.0f),
                          draw_list_colour(segment_colour(i, i < lit)), 1.0f);
    }
}

void draw_meters_section(bool transmitting, const RadioMeters& meters) {
    text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(palette::kSkyBlue), "MÉTROLOGIE");
    vertical_gap(6);
    // While receiving, only the S-meter shows; the four transmit meters replace it while
    // transmitting.
    if (!transmitting) {
        draw_bar_meter(MeterKind::S, "Indicateur Signal (S-Meter / RX)", meters.s, kSFullScale,
                       panel_level_colour(s_meter_colour(meters.s)));
        return;
    }
    draw_bar_meter(MeterKind::Po, "Puissance Émission (PO)", meters.po, kPoFullScale,
                   panel_text_colour(kPoColour));
    vertical_gap(6);
    draw_bar_meter(MeterKind::Swr, "Rapport d'Ondes Stationnaires (SWR)", meters.swr, kSwrFullScale,
                   panel_text_colour(kSwrColour));
    vertical_gap(6);
    draw_bar_meter(MeterKind::Alc, "Contrôle ALC", meters.alc, kAlcFullScale,
                   panel_text_colour(kAlcColour));
    vertical_gap(6);
    draw_bar_meter(MeterKind::Comp, "Taux de Compression (COMP)", meters.comp, kCompFullScale,
                   panel_text_colour(kCompColour));
}

void draw_reception_group(StationApp& app) {
    using Kind = CatCommand::Kind;
    text_colored(FontFace::Bold, kBodyFontSize, panel_text_colour(palette::kSkyBlue),
                 "FILTRES & RÉCEPTION");
    vertical_gap(8);

    const float w = ImGui::GetContentRegionAvail().x;
    // The width helpers assume 6-point gaps, so this spacing is pushed for the whole group; the
    // pop at its end must stay paired with it.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        ImVec2(kButtonSpacing, ImGui::GetStyle().ItemSpacing.y));
    const float three = three_button_width(w);
    const float two = two_button_width(w);

    // Filter values are 1-3. A change is stored in tuning and in the active VFO's state, then sent
    // as a mode command carrying the new filter and the current mode, followed by the current
    // data-mode flag.
    if (const auto n = choice_row("Filtre:", {{{"FIL1", 1}, {"FIL2", 2}, {"FIL3", 3}}},
                                  app.tuning.filter, three)) {
        stamp(app);
        app.tuning.filter = *n;
        app.tuning.active_vfo_state().filter = *n;
        send_command(app, CatCommand::set_mode(*n, app.tuning.mode));
        send_command(app, CatCommand::set_data_mode(app.tuning.is_data_mode));
    }
    vertical_gap(6);
    // Preamp uses 0 for OFF and AGC uses 1-3; each sends its value as one command.
    if (const auto v = choice_row("P.AMP:", {{{"OFF", 0}, {"AMP1", 1}, {"AMP2", 2}}},
                                  app.levels.preamp, three)) {
        stamp(app);
        app.levels.preamp = *v;
        send_command(app, CatCommand::with_value(Kind::SetPreamp, *v));
    }
    vertical_gap(6);
    if (const auto v =
            choice_row("AGC:", {{{"FAST", 1}, {"MID", 2}, {"SLOW", 3}}}, app.levels.agc, three)) {
        stamp(app);
        app.levels.agc = *v;
        send_command(app, CatCommand::with_value(Kind::SetAgc, *v));
    }

    vertical_gap(8);
    draw_separator(6);
    vertical_gap(8);

    toggle_button(app, "NOISE BLANKER", app.switches.noise_blanker, Kind::SetNoiseBlanker, two);
    ImGui::SameLine();
    toggle_button(app, "NOISE REDUCTION", app.switches.noise_reduction, Kind::SetNoiseReduction,
                  two);
    vertical_gap(6);
    toggle_button(app, "ATT 20dB", app.switches.attenuator, Kind::SetAttenuator, two);
    ImGui::SameLine();
    toggle_button(app, "TUNER INT.", app.switches.tuner, Kind::SetTuner, two);
    ImGui::PopStyleVar();
}

void draw_gains_toggle(bool& show_gains_window) {
    const float width = ImGui::GetContentRegionAvail().x;
    // Shows as selected while the gains window is open; a click only flips the flag, with no
    // command and no stamp.
    if (draw_styled_button("REGLAGES GAINS & PUISSANCE", show_gains_window, width, 26.0f)) {
        show_gains_window = !show_gains_window;
    }
}

void draw_reception_window(StationApp& app) {
    // Sizes not given otherwise are the body size, whatever the host's default font.
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    // The group makes the three framed blocks one item; each FramedGroup's braces limit it to a
    // single block.
    ImGui::BeginGroup();
    {
        FramedGroup frame;
        draw_reception_group(app);
    }
    vertical_gap(10);
    {
        FramedGroup frame;
        draw_meters_section(app.transmit.transmitting, app.meters);
    }
    vertical_gap(10);
    {
        FramedGroup frame;
        draw_gains_toggle(app.windows.show_gains_window);
    }
    ImGui::EndGroup();
}

} // namespace talvane::gui
