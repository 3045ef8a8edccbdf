/*
 * Tests the clock window, which shows UTC and the legal local time with its zone name, each with a
 * date below. ClockScene draws the window at a fixed second count, so texts, colours, fonts and
 * positions can be checked across the CET and CEST changes, the new year and the epoch. One test
 * instead draws the window that reads the system clock and brackets the frame with readings taken
 * before and after. The time and date text helpers are checked for zero padding on their own.
 */
#include "gui/windows/clock_window.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/windows/theme.hpp"
#include "gui/windows/widgets.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

using namespace std::chrono;
using test::PrintTo;

// Shared by the scene size and the layout checks, which measure from its right edge.
constexpr float kWidth = 320.0f;

std::uint64_t utc_seconds(int y, unsigned m, unsigned d, unsigned hh, unsigned mm, unsigned ss) {
    // E.g. (1970, 1, 1, 0, 0, 0) gives 0; the chrono calendar handles months and leap years.
    const sys_days day{year{y} / month{m} / std::chrono::day{d}};
    const auto t = day + hours{hh} + minutes{mm} + seconds{ss};
    return static_cast<std::uint64_t>(duration_cast<seconds>(t.time_since_epoch()).count());
}

struct ClockScene : StationWindowScene {
    ClockScene() : StationWindowScene(ImVec2(kWidth, 160)) {}

    void frame_at(std::uint64_t seconds) {
        // The stored seconds are what content() draws on the next frame.
        seconds_ = seconds;
        frame();
    }
    // The single run of exactly `text`.
    DrawnText only(std::string_view text) const {
        const auto runs = h.texts_equal(text);
        // Exactly one run is required, so a duplicated or missing text fails here.
        EXPECT_EQ(runs.size(), 1u) << "\"" << text << "\"";
        // With no run, a default DrawnText is returned so later checks fail on its values instead
        // of reading an empty vector.
        return runs.empty() ? DrawnText{} : runs.front();
    }

protected:
    void content() override { draw_clock_window_at(app.selected_theme, seconds_); }

private:
    std::uint64_t seconds_ = 0;
};

struct ShownCase {
    const char* name;
    Theme theme;
    std::uint64_t seconds;
    const char* utc_time;
    const char* utc_date;
    const char* zone;
    const char* local_time;
    const char* local_date;
};

class ClockWindow : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ClockWindow, ShowsUtcAndTheLegalTimeWithItsZoneInTheThemesColours) {
    const ShownCase& c = GetParam();
    ClockScene s;
    s.app.selected_theme = c.theme;
    s.frame_at(c.seconds);

    const bool light = c.theme == Theme::Light;
    const ImU32 label_colour = light ? IM_COL32(80, 80, 85, 255) : palette::kLabelGrey.u32();
    const ImU32 utc_colour = light ? palette::kLightAccent.u32() : palette::kSkyBlue.u32();
    const ImU32 local_colour = light ? IM_COL32(46, 125, 50, 255) : palette::kSignalGreen.u32();
    // The two date lines share one colour in each theme.
    const ImU32 kDate = light ? palette::kLightHint.u32() : palette::kHintGrey.u32();

    const DrawnText utc_label = s.only("UTC :");
    const DrawnText utc_time = s.only(c.utc_time);
    const DrawnText utc_date = s.only(std::string("Date UTC : ") + c.utc_date);
    const DrawnText zone = s.only(c.zone);
    const DrawnText local_time = s.only(c.local_time);
    const DrawnText local_date = s.only(std::string("Date Locale : ") + c.local_date);

    EXPECT_EQ(utc_label.color, label_colour);
    EXPECT_EQ(zone.color, label_colour);
    EXPECT_EQ(utc_time.color, utc_colour);
    EXPECT_EQ(local_time.color, local_colour);
    EXPECT_EQ(utc_date.color, kDate);
    EXPECT_EQ(local_date.color, kDate);

    EXPECT_EQ(utc_label.font, font(FontFace::Bold, 16));
    EXPECT_NEAR(utc_label.size, 16.0f, 0.01f);
    EXPECT_EQ(utc_time.font, font(FontFace::MonoBold, 22));
    EXPECT_NEAR(local_time.size, 22.0f, 0.01f);
    EXPECT_NEAR(utc_date.size, 11.0f, 0.01f);

    // Top to bottom: UTC row, its date, the local row, its date.
    EXPECT_LT(utc_time.rect.max.y, utc_date.rect.min.y);
    EXPECT_LT(utc_date.rect.max.y, local_time.rect.min.y);
    EXPECT_LT(local_time.rect.max.y, local_date.rect.min.y);

    // Labels 10 points in from the left, times 10 points in from the right, dates centred.
    const float padding = ImGui::GetStyle().WindowPadding.x;
    EXPECT_NEAR(utc_label.origin.x, padding + 10, 0.5f);
    EXPECT_NEAR(zone.origin.x, padding + 10, 0.5f);
    const float right = kWidth - padding - 10;
    // A time is 8 characters wide in the monospace font, so origin plus 8 advances of '0' is the
    // time's right edge.
    const float advance = utc_time.font->GetCharAdvance('0') * 8;
    EXPECT_NEAR(utc_time.origin.x + advance, right, 1.0f);
    EXPECT_NEAR(local_time.origin.x + advance, right, 1.0f);
    EXPECT_NEAR(utc_date.rect.center().x, kWidth / 2, 1.5f);
    EXPECT_NEAR(local_date.rect.center().x, kWidth / 2, 1.5f);
}

// 00:59:59 UTC is still CET (UTC+1); at 01:00 UTC the local time jumps to 03:00 CEST; at the
// October change 01:00 UTC reads 02:00 CET again; at 23:30 UTC on the last day of the year the
// local date already reads the next year.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockWindow,
    ::testing::Values(
        ShownCase{"BeforeTheMarchChange", Theme::Dark, utc_seconds(2025, 3, 30, 0, 59, 59),
                  "00:59:59", "2025-03-30", "CET (UTC+1) :", "01:59:59", "2025-03-30"},
        ShownCase{"AtTheMarchChange", Theme::Light, utc_seconds(2025, 3, 30, 1, 0, 0), "01:00:00",
                  "2025-03-30", "CEST (UTC+2) :", "03:00:00", "2025-03-30"},
        ShownCase{"AtTheOctoberChange", Theme::Colorful, utc_seconds(2025, 10, 26, 1, 0, 0),
                  "01:00:00", "2025-10-26", "CET (UTC+1) :", "02:00:00", "2025-10-26"},
        ShownCase{"NewYear", Theme::MediumDark, utc_seconds(2024, 12, 31, 23, 30, 0), "23:30:00",
                  "2024-12-31", "CET (UTC+1) :", "00:30:00", "2025-01-01"},
        ShownCase{"Epoch", Theme::Dark, 0, "00:00:00", "1970-01-01", "CET (UTC+1) :", "01:00:00",
                  "1970-01-01"}),
    test::ByLabel());

TEST(ClockWindow, ReadsTheSystemClockAndChangesNothing) {
    ClockScene s;
    s.app.selected_theme = Theme::Light;
    // Readings before and after the frame bracket the second it was drawn at.
    const std::uint64_t before = seconds_now();
    s.h.frame([&] {
        apply_theme(build_theme_style(s.app.selected_theme));
        draw_clock_window(s.app.selected_theme);
    });
    const std::uint64_t after = seconds_now();
    const std::uint64_t wall = static_cast<std::uint64_t>(
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
    EXPECT_LE(before, wall);
    // after + 1 allows the wall-clock reading, taken later, to have passed into the next second.
    EXPECT_GE(after + 1, wall);

    bool found = false;
    // The second may tick during the frame, so every second in the bracket is tried until one
    // matches all three texts.
    for (std::uint64_t t = before; t <= after && !found; ++t) {
        const StationTimes times = station_times(t);
        found = s.h.texts_equal(clock_time_text(times.utc)).size() == 1 &&
                s.h.texts_equal(clock_time_text(times.local)).size() == 1 &&
                s.h.texts_equal("Date UTC : " + clock_date_text(times.utc)).size() == 1;
    }
    EXPECT_TRUE(found) << "the frame shows the time it was drawn at";
    // Drawing leaves the selected theme untouched.
    EXPECT_EQ(s.app.selected_theme, Theme::Light);
}

TEST(ClockTexts, PadEveryField) {
    EXPECT_EQ(clock_time_text(CivilTime{2025, 1, 2, 3, 4, 5}), "03:04:05");
    EXPECT_EQ(clock_time_text(CivilTime{2025, 1, 2, 23, 59, 59}), "23:59:59");
    EXPECT_EQ(clock_date_text(CivilTime{2025, 1, 2, 3, 4, 5}), "2025-01-02");
    // A three-digit year is padded to four digits.
    EXPECT_EQ(clock_date_text(CivilTime{987, 11, 30, 0, 0, 0}), "0987-11-30");
}

} // namespace
} // namespace talvane::gui
