// The station clock window. Nothing survives from one frame to the next: each frame shows the
// time of the frame it is drawn in, and asks for no repaint of its own.

#include "gui/windows/clock_window.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string_view>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/windows/widgets.hpp"

namespace talvane::gui {

namespace {

constexpr float kLabelSize = 16.0f;
constexpr float kTimeSize = 22.0f;
constexpr float kDateSize = 11.0f;
// Gap kept between each row edge and its label or time.
constexpr float kRowInset = 10.0f;

struct ClockColours {
    Color label;
    Color utc;
    Color local;
};

// Any theme other than Light gets the second set.
ClockColours clock_colours(Theme theme) {
    if (theme == Theme::Light) {
        return {rgb(80, 80, 85), palette::kLightAccent, rgb(46, 125, 50)};
    }
    return {palette::kLabelGrey, palette::kSkyBlue, palette::kSignalGreen};
}

// The label 10 points from the left, the time 10 points from the right, both centred on the
// row's middle.
void time_row(std::string_view label, Color label_colour, const std::string& time,
              Color time_colour) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float available = ImGui::GetContentRegionAvail().x;
    const ImVec2 label_size = text_size(FontFace::Bold, kLabelSize, label);
    const ImVec2 time_size = text_size(FontFace::MonoBold, kTimeSize, time);
    const float height = std::max(label_size.y, time_size.y);

    const float label_x = origin.x + kRowInset;
    // Each text is centred on the taller of the two, floored to whole points: a height of 26 with
    // a label of 18 puts the label 4 points down.
    ImGui::SetCursorScreenPos(ImVec2(label_x, origin.y + std::floor((height - label_size.y) / 2)));
    text_colored(FontFace::Bold, kLabelSize, label_colour, label);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The time is right-aligned, but it never starts before the label's end plus item spacing.
    // With available 300, label 60 and time 100 wide, it starts at 190. With available 150, the
    // right-aligned x would be 40, so the time starts at 78 instead and runs past the right edge.
    const float time_x =
        std::max(label_x + label_size.x + spacing, origin.x + available - kRowInset - time_size.x);
    ImGui::SetCursorScreenPos(ImVec2(time_x, origin.y + std::floor((height - time_size.y) / 2)));
    text_colored(FontFace::MonoBold, kTimeSize, time_colour, time);

    // The cursor goes back to the row start, and a dummy of the full row claims the space, so the
    // layout advances by exactly one row height. The width is kept at least 1.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(available, 1.0f), height));
}

void centred_date(const std::string& text) {
    const float available = ImGui::GetContentRegionAvail().x;
    const float width = text_size(FontFace::Regular, kDateSize, text).x;
    // The shift comes from centred_offset of the available width and the date's width.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + centred_offset(available, width));
    text_colored(FontFace::Regular, kDateSize, panel_text_colour(palette::kHintGrey), text);
}

} // namespace

std::string clock_time_text(const CivilTime& t) {
    // Zero-padded to two digits each, so 9, 5 and 3 give "09:05:03".
    return fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second);
}

std::string clock_date_text(const CivilTime& t) {
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
}

std::uint64_t seconds_now() {
    return seconds_since_epoch(std::chrono::system_clock::now());
}

void draw_clock_window(Theme theme) {
    // The clock is read once, so both rows of a frame show the same second.
    draw_clock_window_at(theme, seconds_now());
}

void draw_clock_window_at(Theme theme, std::uint64_t seconds) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    const StationTimes times = station_times(seconds);
    const ClockColours colours = clock_colours(theme);

    // Leaves 8 points above the first row.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 8.0f);
    ImGui::BeginGroup();
    time_row("UTC :", colours.label, clock_time_text(times.utc), colours.utc);
    centred_date(fmt::format("Date UTC : {}", clock_date_text(times.utc)));
    vertical_gap(4);
    draw_separator(6);
    vertical_gap(4);
    // The zone label follows times.summer, the same reading that gave times.local.
    time_row(times.summer ? "CEST (UTC+2) :" : "CET (UTC+1) :", colours.label,
             clock_time_text(times.local), colours.local);
    centred_date(fmt::format("Date Locale : {}", clock_date_text(times.local)));
    ImGui::EndGroup();
}

} // namespace talvane::gui
