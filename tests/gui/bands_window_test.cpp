/*
 * Tests the bands window's right-hand panel by drawing it in a 420 by 800 scene, reading back the
 * drawn text runs and fill colours, and clicking at the centres of texts. RightScene pins the
 * clock to a settable `now` and records every URL the window asks to open instead of opening it.
 * Each frame first takes the workers' messages, then draws the window, so what a worker sent shows
 * in that same frame. Tests set application state, settle, then count or locate texts; a click
 * goes through click_text, which settles first so the layout matches the state. The download tests
 * serve the schedule from a local HTTP server and poll frames until the status channel closes.
 */
#include "gui/tools/bands_window.hpp"

#include <atomic>
#include <cfloat>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL_scancode.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "database/csv_backup.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/windows/hover_tip.hpp"
#include "gui/windows/theme.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "station/tools/memory_tools.hpp"
#include "support/http_server.hpp"
#include "support/param_name.hpp"
#include "support/temp_dir.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

using namespace std::chrono_literals;
using test::HttpResponse;
using test::HttpServer;
using test::PrintTo;
using test::store_memories;
using test::TestLink;

// Seconds in one day.
constexpr std::int64_t kDay = 86'400;

std::int64_t utc(int hour, int minute) {
    // Day 20,000 after the epoch starts a whole day, so only hour and minute show in the drawn UTC
    // time: utc(9, 5) is 1,728,000,000 + 32,400 + 300 and reads as 09:05.
    return 20'000 * kDay + hour * 3600 + minute * 60;
}

// Only category, name, frequency and mode are set; filter, preamp and the data flag keep the
// Memory defaults.
Memory memory(std::string category, std::string name, std::uint64_t hz, Mode mode = Mode::Am) {
    Memory m;
    m.category = std::move(category);
    m.name = std::move(name);
    m.frequency = hz;
    m.mode = mode;
    return m;
}

void store_schedule(const std::string& lines) {
    // The file uses the semicolon layout with frequencies in Hz, unlike the kHz file served in the
    // download tests.
    test::write_file("schedule.csv", "frequency;station;time;language;target\n" + lines);
    // ASSERT_TRUE returns only from this helper; the failure is still recorded on the calling
    // test.
    ASSERT_TRUE(import_eibi_csv("schedule.csv").ok());
}

struct RightScene : StationWindowScene {
    RightScene() : StationWindowScene(ImVec2(420, 800)) {}

    // 09:05 is why the probable-stations header reads "UTC 09:05" in tests that leave the clock
    // alone.
    std::int64_t now = utc(9, 5);
    std::vector<std::string> opened;
    // The clock hook reads `now` at each call, so a test may change `now` before settling; the URL
    // hook records instead of opening.
    BandsWindowHooks hooks{[this] { return now; },
                           [this](const std::string& url) { opened.push_back(url); }};

    // The centre of a drawn text, also when it is part of a longer run (labels a whole
    // number of blanks apart read back as one run, like the tab row).
    std::optional<ImVec2> locate(std::string_view text) const {
        // An exact run is preferred; the fallback below is only for labels merged into a longer
        // run.
        if (const auto r = first_run(text)) {
            return r->rect.center();
        }
        for (const DrawnText& t : h.texts()) {
            const std::size_t at = t.text.find(text);
            if (at == std::string::npos) {
                continue;
            }
            const auto width = [&](std::string_view part) {
                // The part is measured as drawn, after imgui_text, with the run's own font and
                // size.
                const std::string shown = imgui_text(part);
                return t.font->CalcTextSizeA(t.size, FLT_MAX, 0.0f, shown.c_str()).x;
            };
            const float left = t.origin.x + width(std::string_view(t.text).substr(0, at));
            // E.g. origin.x 10, prefix 40 wide, text 20 wide: the centre is at x = 10 + 40 + 10 =
            // 60, level with the run's centre.
            return ImVec2(left + width(text) * 0.5f, t.rect.center().y);
        }
        return std::nullopt;
    }
    bool click_text(std::string_view text) {
        // Settling first makes the located position match the current state.
        settle();
        const auto at = locate(text);
        if (!at) {
            // Failing without aborting lets callers wrap the call in ASSERT_TRUE.
            ADD_FAILURE() << "no text \"" << text << "\" drawn";
            return false;
        }
        // draw() is handed to the harness so the click is delivered within a frame of this window.
        h.click(*at, draw());
        return true;
    }
    // The caption of the first tab, as drawn.
    std::string bands_tab_label() const {
        for (const DrawnText& t : h.texts()) {
            if (t.text.starts_with("BANDES")) {
                // The tab labels read back as one run, so the caption is cut where "MEM." starts;
                // if "MEM." is absent, find gives npos and the whole run is kept.
                std::string label = t.text.substr(0, t.text.find("MEM."));
                // Blanks between the tab labels would otherwise stay on the caption.
                while (label.ends_with(' ')) {
                    label.pop_back();
                }
                return label;
            }
        }
        // Empty when no run starts with "BANDES", e.g. on another tab.
        return {};
    }
    // The band of the row that holds the text, the whole window wide.
    std::optional<Rect> row_of(std::string_view text) const {
        const auto r = first_run(text);
        if (!r) {
            return std::nullopt;
        }
        // 8 points above and below the text, from x 0 to the scene's 420, so a row fill anywhere
        // across the window is found.
        return Rect{ImVec2(0, r->rect.min.y - 8), ImVec2(420, r->rect.max.y + 8)};
    }

protected:
    // As the frame does: what the workers sent, then the window.
    void content() override {
        take_worker_messages(app, *fx.ui);
        draw_bands_window(app, fx.ui, hooks);
    }
};

// --- tab row and bands tab ----------------------------------------------------------------

struct TabCase {
    // Tuned frequency; label is the expected first-tab caption, selected the bands drawn selected,
    // vhf_row whether the VHF / UHF / SHF row is shown.
    std::uint64_t hz;
    RadioModel model;
    const char* label;
    std::vector<const char*> selected;
    bool vhf_row;
};

std::string label_of(const TabCase& c) {
    // E.g. "3500000Hz_" followed by the model's settings text.
    return fmt::format("{}Hz_{}", c.hz, radio_model_info(c.model).settings_text);
}

class BandsTab : public ::testing::TestWithParam<TabCase> {};

// A selected styled button draws its caption twice (the second pass reads as bold).
TEST_P(BandsTab, StarsTheTabAndSelectsTheBandsThatHoldTheFrequency) {
    const TabCase& c = GetParam();
    RightScene s;
    s.app.connection.selected_radio = c.model;
    s.app.tuning.frequency = c.hz;
    s.settle();
    EXPECT_EQ(s.bands_tab_label(), c.label);
    const std::set<std::string_view> vhf = {"2m VHF", "70cm UHF", "23cm SHF"};
    for (const BandButton& band : kBandTable) {
        // Bands of the VHF row are absent (0) when the row is hidden, otherwise drawn once; a
        // selected band counts 2 for its bold second pass.
        std::size_t expected = vhf.contains(band.label) && !c.vhf_row ? 0 : 1;
        for (const char* on : c.selected) {
            if (band.label == on) {
                expected = 2;
            }
        }
        EXPECT_EQ(s.count(band.label), expected) << band.label;
    }
    // The row's heading follows the model: the IC-705 and IC-9700 cases show it even on 20 m.
    EXPECT_EQ(s.count("Radioamateurs VHF / UHF / SHF"), c.vhf_row ? 1u : 0u);
}

// 14,350,000 Hz still selects 20m while 14,350,001 selects nothing and the tab loses its star;
// 3,500,000 Hz selects two bands at once.
INSTANTIATE_TEST_SUITE_P(
    Table, BandsTab,
    ::testing::Values(TabCase{3'500'000, RadioModel::Ic7300, "BANDES ★", {"80m", "88m"}, false},
                      TabCase{14'350'000, RadioModel::Ic7610, "BANDES ★", {"20m"}, false},
                      TabCase{14'350'001, RadioModel::Ic7300, "BANDES", {}, false},
                      TabCase{27'555'000, RadioModel::Ic7300, "BANDES ★", {"11m DX"}, false},
                      TabCase{27'200'000, RadioModel::Ic7300, "BANDES ★", {"CB C19"}, false},
                      TabCase{145'500'000, RadioModel::Ic705, "BANDES ★", {"2m VHF"}, true},
                      TabCase{14'074'000, RadioModel::Ic9700, "BANDES ★", {"20m"}, true}),
    test::ByLabel());

struct BandClickCase {
    const char* label;
    RadioModel model;
    std::uint64_t hz;
    Mode mode;
};

class BandClick : public ::testing::TestWithParam<BandClickCase> {};

// Each case: the band clicked, the radio model, and the frequency and mode the band sets.
TEST_P(BandClick, TunesAndSendsFrequencyModeAndDataWhenSynced) {
    const BandClickCase& c = GetParam();
    RightScene s;
    s.app.connection.selected_radio = c.model;
    // Filter 2 is expected to come back inside set_mode.
    s.app.tuning.filter = 2;
    // The second argument makes the link synchronised; the test below passes false.
    TestLink link = TestLink::attach(s.app, true);
    ASSERT_TRUE(s.click_text(c.label));
    EXPECT_EQ(s.app.tuning.frequency, c.hz);
    EXPECT_EQ(s.app.tuning.mode, c.mode);
    // Three commands in this order: frequency, mode with the current filter, and data mode off.
    EXPECT_EQ(link.drain(),
              (std::vector{CatCommand::set_frequency(c.hz), CatCommand::set_mode(2, c.mode),
                           CatCommand::set_data_mode(false)}));
    s.settle();
    // Settling first draws the state the click left behind.
    EXPECT_EQ(s.count(c.label), 2u) << "the clicked band is drawn selected";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BandClick,
    ::testing::Values(BandClickCase{"40m", RadioModel::Ic7300, 7'100'000, Mode::Lsb},
                      BandClickCase{"30m", RadioModel::Ic7300, 10'100'000, Mode::Cw},
                      BandClickCase{"CB C19", RadioModel::Ic7300, 27'185'000, Mode::Am},
                      BandClickCase{"23cm SHF", RadioModel::Ic7100, 1'296'000'000, Mode::Fm}),
    test::ByLabel());

TEST(BandClick, WhileNotSynchronisedNothingIsSent) {
    RightScene s;
    TestLink link = TestLink::attach(s.app, false);
    ASSERT_TRUE(s.click_text("15m"));
    // The tuning still changes locally; only the sending waits for synchronisation.
    EXPECT_EQ(s.app.tuning.frequency, 21'200'000u);
    EXPECT_TRUE(link.drain().empty());
}

TEST(TabRow, ClickingALabelSelectsItsTab) {
    RightScene s;
    ASSERT_TRUE(s.click_text("MEM."));
    EXPECT_EQ(s.app.bands_window.right_tab, talvane::BandsTab::Memories);
    s.settle();
    // The bands tab's buttons are gone once another tab is selected.
    EXPECT_EQ(s.count("160m"), 0u);
    ASSERT_TRUE(s.click_text("EIBI"));
    EXPECT_EQ(s.app.bands_window.right_tab, talvane::BandsTab::Eibi);
    s.settle();
    // The download button is part of the EiBi tab.
    EXPECT_EQ(s.count("📥 Télécharger"), 1u);
    ASSERT_TRUE(s.click_text("BANDES"));
    EXPECT_EQ(s.app.bands_window.right_tab, talvane::BandsTab::Bands);
}

TEST(TabRow, TheSelectedTabIsWrittenInTheSelectionStrokeOnTheGold) {
    RightScene s;
    s.app.selected_theme = Theme::Colorful;
    s.app.bands_window.right_tab = talvane::BandsTab::Memories;
    s.settle();
    const auto selected = s.first_run("MEM.");
    ASSERT_TRUE(selected.has_value());
    // Black text for the selected tab in the Colorful theme, on a gold fill found somewhere in the
    // frame.
    EXPECT_EQ(selected->color, IM_COL32(0, 0, 0, 255));
    EXPECT_TRUE(s.h.color_bounds(IM_COL32(255, 215, 0, 255)).has_value());
}

// The bands window's own colours as designed; the other tests find them by these names.
TEST(BandsColours, AreTheDesignedOnes) {
    EXPECT_EQ(kCategoryHeading, rgb(255, 200, 100));
    EXPECT_EQ(kOnAirRowFill, rgba(46, 125, 50, 45));
}

// --- memory groups tab --------------------------------------------------------------------

TEST(MemoryGroups, AnEmptyListSaysSo) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Memories;
    s.app.memories.clear();
    s.settle();
    EXPECT_EQ(s.count("Aucune mémoire."), 1u);
}

TEST(MemoryGroups, CategoriesDifferingInCaseAreTwoGroupsAndNearRowsAreHighlighted) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Memories;
    s.app.memories =
        store_memories({memory("swl", "Near", 9'401'000, Mode::Usb),
                        memory("SWL", "Far", 9'398'999), memory("SWL", "Other", 5'000'000)});
    s.app.tuning.frequency = 9'400'000;
    s.settle();
    const auto upper = s.first_run("SWL");
    const auto lower = s.first_run("swl");
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->color, kCategoryHeading.u32());
    EXPECT_EQ(lower->color, kCategoryHeading.u32());
    // Sorted by bytes: "SWL" before "swl"; each group lists its own memories.
    EXPECT_LT(upper->rect.min.y, s.first_run("Far")->rect.min.y);
    EXPECT_LT(s.first_run("Other")->rect.min.y, lower->rect.min.y);
    EXPECT_LT(lower->rect.min.y, s.first_run("Near")->rect.min.y);
    EXPECT_EQ(s.count("[USB]"), 1u);
    // Both are also probable stations (within 2 kHz), listed in the lower group.
    EXPECT_EQ(s.count("09.401"), 2u);

    // The highlight takes 1,000 Hz but not 1,001 Hz; row_of limits the colour search to each
    // memory's own row.
    EXPECT_TRUE(s.h.color_bounds(palette::kNearRowFill.u32(), s.row_of("Near")).has_value());
    EXPECT_FALSE(s.h.color_bounds(palette::kNearRowFill.u32(), s.row_of("Far")).has_value());
}

TEST(MemoryGroups, AClickRecallsTheMemory) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Memories;
    Memory m = memory("Test", "Balise", 10'136'000, Mode::Usb);
    // The data flag, filter 3 and preamp 2 each come back as a separate part of the recall.
    m.is_data = true;
    m.filter = 3;
    m.preamp = 2;
    s.app.memories = store_memories({m});
    TestLink link = TestLink::attach(s.app, true);
    ASSERT_TRUE(s.click_text("Balise"));
    EXPECT_EQ(s.app.tuning.frequency, 10'136'000u);
    EXPECT_EQ(s.app.levels.preamp, 2);
    // Frequency, mode with the memory's filter, data mode on, then the preamp; the preamp is also
    // set in app.levels.
    EXPECT_EQ(link.drain(),
              (std::vector{CatCommand::set_frequency(10'136'000),
                           CatCommand::set_mode(3, Mode::Usb), CatCommand::set_data_mode(true),
                           CatCommand::with_value(CatCommand::Kind::SetPreamp, 2)}));
}

// --- probable stations --------------------------------------------------------------------

TEST(ProbableStations, ListsMemoriesWithin2000HzOnly) {
    RightScene s;
    s.app.memories = store_memories(
        {memory("A", "Deux mille", 7'202'000), memory("A", "Deux mille un", 7'197'999)});
    s.app.tuning.frequency = 7'200'000;
    s.settle();
    EXPECT_EQ(s.count("STATIONS PROBABLES (UTC 09:05)"), 1u);
    EXPECT_EQ(s.count("★ MEM"), 1u);
    // Its name is drawn in the lower group only (size 11, bold), the other one nowhere.
    EXPECT_EQ(s.count("Deux mille"), 1u);
    EXPECT_EQ(s.count("Deux mille un"), 0u);
    EXPECT_EQ(s.count("Aucune station à ±2 kHz."), 0u);
}

TEST(ProbableStations, NothingNearSaysSo) {
    RightScene s;
    // 2,001 Hz below the tuning, so just outside the ±2 kHz window.
    s.app.memories = store_memories({memory("A", "Loin", 7'197'999)});
    s.app.tuning.frequency = 7'200'000;
    // Recomputes the lists so the empty result is what gets drawn.
    refresh_eibi_lists(s.app);
    s.settle();
    EXPECT_EQ(s.count("Aucune station à ±2 kHz."), 1u);
    EXPECT_EQ(s.count("★ MEM"), 0u);
}

struct OnAirCase {
    // The UTC time set on the clock, the expected header, and whether the station is on air then.
    int hour;
    int minute;
    const char* header;
    bool on_air;
};

std::string label_of(const OnAirCase& c) {
    // E.g. "UTC_2330".
    return fmt::format("UTC_{:02}{:02}", c.hour, c.minute);
}

class ProbableStationsOnAir : public ::testing::TestWithParam<OnAirCase> {};

TEST_P(ProbableStationsOnAir, MarksTheScheduleLineAtTheUtcTime) {
    const OnAirCase& c = GetParam();
    RightScene s;
    // 14,075,000 Hz is 1,000 Hz from the default tuning of 14,074,000, so it is a probable
    // station; its 2200-0200 slot crosses midnight.
    store_schedule("14075000;Station Nuit;2200-0200;F;EU\n");
    refresh_eibi_lists(s.app);
    // 23:30 is inside the slot, 02:01 just past its end, 09:05 well outside it.
    s.now = utc(c.hour, c.minute);
    s.settle();
    EXPECT_EQ(s.count(c.header), 1u);
    EXPECT_EQ(s.count("[2200-0200]"), 1u);
    // Filled green dot on air, hollow grey dot otherwise, never both.
    const auto dot = s.first_run(c.on_air ? "●" : "○");
    ASSERT_TRUE(dot.has_value());
    EXPECT_EQ(dot->color, c.on_air ? palette::kLiveGreen.u32() : palette::kHintGrey.u32());
    EXPECT_EQ(s.count(c.on_air ? "○" : "●"), 0u);
    // The row fill appears only while on air.
    EXPECT_EQ(s.h.color_bounds(kOnAirRowFill.u32(), s.row_of("Station Nuit")).has_value(),
              c.on_air);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbableStationsOnAir,
    ::testing::Values(OnAirCase{23, 30, "STATIONS PROBABLES (UTC 23:30)", true},
                      OnAirCase{2, 1, "STATIONS PROBABLES (UTC 02:01)", false},
                      OnAirCase{9, 5, "STATIONS PROBABLES (UTC 09:05)", false}),
    test::ByLabel());

TEST(ProbableStations, AClockBefore1970ReadsAsMidnight) {
    RightScene s;
    // 90 seconds before the epoch.
    s.now = -90;
    s.settle();
    EXPECT_EQ(s.count("STATIONS PROBABLES (UTC 00:00)"), 1u);
}

TEST(ProbableStations, AClickOnAStationTunesItInAm) {
    RightScene s;
    store_schedule("14075000;Station Nuit;2200-0200;F;EU\n");
    refresh_eibi_lists(s.app);
    TestLink link = TestLink::attach(s.app, true);
    ASSERT_TRUE(s.click_text("Station Nuit"));
    EXPECT_EQ(s.app.tuning.frequency, 14'075'000u);
    EXPECT_EQ(s.app.tuning.mode, Mode::Am);
    // Only the first queued command is checked, the frequency.
    EXPECT_EQ(link.drain().front(), CatCommand::set_frequency(14'075'000));
}

struct SearchCase {
    // Null keeps the default Google engine; url is the address expected to be opened.
    const char* engine; // stored search_engine_url, or null for none
    const char* url;
};

std::string label_of(const SearchCase& c) {
    return c.engine == nullptr ? "DefaultEngine" : "StoredEngine";
}

class StationWebSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(StationWebSearch, OpensTheEngineWithTheNameAndWholeKhz) {
    RightScene s;
    if (GetParam().engine != nullptr) {
        ASSERT_TRUE(upsert_settings({{"search_engine_url", GetParam().engine}}).ok());
    }
    // 6,175,300 Hz shows as "6175 kHz": whole kHz, the 300 Hz dropped; the blank in the name
    // becomes "+".
    s.app.memories = store_memories({memory("SWL", "Radio Test", 6'175'300)});
    set_frequency(s.app, 6'175'300);
    // Attached after set_frequency, so the drain holds only what the ℹ click sent.
    TestLink link = TestLink::attach(s.app, true);
    ASSERT_TRUE(s.click_text("ℹ"));
    EXPECT_EQ(s.opened, std::vector<std::string>{GetParam().url});
    EXPECT_TRUE(link.drain().empty()) << "the search button does not tune";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StationWebSearch,
    ::testing::Values(SearchCase{nullptr, "https://www.google.com/search?q=Radio+Test+6175+kHz"},
                      SearchCase{"https://search.example.org/",
                                 "https://search.example.org/search?q=Radio+Test+6175+kHz"}),
    test::ByLabel());

TEST(ProbableStations, ALongNameEndsInAnEllipsisBeforeTheSearchColumn) {
    RightScene s;
    // Mixed Latin, Greek and Cyrillic, longer than the name column.
    const std::string station = "Radio Internationale Ελληνική Φωνή Москва Долгое Название";
    store_schedule("14075000;" + station + ";0000-2400;F;EU\n");
    refresh_eibi_lists(s.app);
    s.settle();
    std::optional<DrawnText> cut;
    for (const DrawnText& t : s.h.texts()) {
        if (t.text.starts_with("Radio Intern")) {
            cut = t;
        }
    }
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->text.ends_with("…")) << cut->text;
    const auto info = s.h.texts_equal("ℹ");
    ASSERT_FALSE(info.empty());
    // The cut text ends before the last ℹ button, with at least the frame padding between them.
    EXPECT_LT(cut->rect.max.x, info.back().rect.min.x - ImGui::GetStyle().FramePadding.x);

    (void)take_hover_tip();
    s.h.mouse_move(cut->rect.center());
    s.settle();
    const std::optional<HoverTip> tip = take_hover_tip();
    ASSERT_TRUE(tip.has_value()) << "no whole name on hover";
    EXPECT_EQ(tip->text, imgui_text(station));
    EXPECT_EQ(s.count(station), 0u) << "a tooltip drawn inside the window is cut at its edge";
}

// --- EiBi tab -----------------------------------------------------------------------------

TEST(EibiSearch, TypingAloneKeepsTheResultsAndEnterSearches) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Eibi;
    store_schedule("7100000;Radio Sept;0000-2400;F;EU\n14080000;Radio Quatorze;0000-2400;F;EU\n");
    // Only 14,080,000 is within ±100 kHz of 14,074,000; 7,100,000 is not.
    refresh_eibi_lists(s.app); // empty query: ±100 kHz around 14,074,000
    ASSERT_EQ(s.app.eibi.results.size(), 1u);
    // Clicks the search field by its hint text.
    ASSERT_TRUE(s.click_text("Fréq / Station"));
    s.h.type_text("7100");
    // Typing alone does not search, so the old result stays.
    s.h.frames(2, s.draw());
    EXPECT_EQ(s.app.eibi.query, "7100");
    ASSERT_EQ(s.app.eibi.results.size(), 1u);
    EXPECT_EQ(s.app.eibi.results[0].station, "Radio Quatorze");
    EXPECT_EQ(s.count("Radio Quatorze"), 1u);

    // Enter runs the query, and "7100" now finds Radio Sept.
    s.h.press_key(SDL_SCANCODE_RETURN, s.draw());
    ASSERT_EQ(s.app.eibi.results.size(), 1u);
    EXPECT_EQ(s.app.eibi.results[0].station, "Radio Sept");
    s.settle();
    EXPECT_EQ(s.count("Radio Sept"), 1u);
    EXPECT_EQ(s.count("07.100"), 1u);
}

TEST(EibiSearch, TheButtonSearchesAndARowClickTunesInAm) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Eibi;
    store_schedule("9400000;Radio Bulgaria;0000-2400;F;EU\n");
    // The query is set directly; the 🔍 button runs it.
    s.app.eibi.query = "bulg";
    ASSERT_TRUE(s.click_text("🔍"));
    ASSERT_EQ(s.app.eibi.results.size(), 1u);
    TestLink link = TestLink::attach(s.app, true);
    s.app.tuning.mode = Mode::Usb;
    ASSERT_TRUE(s.click_text("Radio Bulgaria"));
    EXPECT_EQ(s.app.tuning.frequency, 9'400'000u);
    EXPECT_EQ(s.app.tuning.mode, Mode::Am);
    // Three commands go out, as for a band click.
    EXPECT_EQ(link.drain().size(), 3u);
}

// --- schedule download --------------------------------------------------------------------

TEST(EibiDownload, TheSpinnerStandsInForTheButtonUntilTheImportEnds) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Eibi;
    std::atomic<bool> release{false};
    HttpServer server([&](const std::string&) {
        // Held until the test has seen the spinner (never longer than 10 s).
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!release && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        // The served file uses the kHz layout with a Days and an ITU column, unlike the file
        // store_schedule writes.
        return HttpResponse{200,
                            "OK",
                            {},
                            "kHz;Time;Days;ITU;Station;Lng;Target\n"
                            "14074;0000-2400;;;Nouvelle Station;F;Eu\n"
                            "9999;0000-2400;;;Autre Station;E;Eu\n",
                            {}};
    });
    // Points the EiBi download at the local server.
    ASSERT_TRUE(upsert_settings({{kEibiServerKey, server.base_url()}}).ok());

    s.settle();
    const auto button = s.first_run("📥 Télécharger");
    ASSERT_TRUE(button.has_value());
    s.h.click(button->rect.center(), s.draw());
    // The status channel exists as soon as the click starts the download.
    ASSERT_TRUE(s.app.eibi.status_rx.has_value());

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Frames are drawn while waiting so the window takes the worker's first status message.
    while (s.app.eibi.status_text.empty() && std::chrono::steady_clock::now() < deadline) {
        s.h.frame(s.draw());
        std::this_thread::sleep_for(5ms);
    }
    // One more frame draws the status that just arrived.
    s.h.frame(s.draw());
    EXPECT_EQ(s.app.eibi.status_text, "Téléchargement de la base EiBi (A26)...");
    EXPECT_EQ(s.count("Téléchargement de la base EiBi (A26)..."), 1u);
    EXPECT_EQ(s.count("📥 Télécharger"), 0u);
    const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text);
    // From 12 points left of the button's old left edge to 30 points right of it, 8 points above
    // and below: text-coloured pixels there are the spinner.
    const Rect spot{ImVec2(button->rect.min.x - 12, button->rect.min.y - 8),
                    ImVec2(button->rect.min.x + 30, button->rect.max.y + 8)};
    EXPECT_TRUE(s.h.color_bounds(ink, spot).has_value()) << "a spinner where the button was";
    // Nothing was imported yet, so nothing is near the tuning.
    EXPECT_TRUE(s.app.eibi.nearby.empty());

    release = true;
    // Shares the 10 s deadline set before the spinner check.
    while (s.app.eibi.status_rx && std::chrono::steady_clock::now() < deadline) {
        s.h.frame(s.draw());
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(s.app.eibi.status_rx.has_value()) << "the download did not end";
    // Both rows of the served file were stored.
    EXPECT_EQ(s.app.eibi.status_text, "Succès ! 2 stations enregistrées.");
    s.settle();
    EXPECT_EQ(s.count("📥 Télécharger"), 1u);
    EXPECT_EQ(s.count("Succès ! 2 stations enregistrées."), 1u);
    // The new schedule shows at once, without retuning.
    ASSERT_EQ(s.app.eibi.nearby.size(), 1u);
    // 14,074 kHz is exactly the default tuning; 9,999 kHz is far away.
    EXPECT_EQ(s.app.eibi.nearby[0].station, "Nouvelle Station");
    EXPECT_EQ(s.count("Nouvelle Station"), 2u); // the search list and the probable stations
}

TEST(EibiDownload, AFailedDownloadBringsTheButtonBackWithItsText) {
    RightScene s;
    s.app.bands_window.right_tab = talvane::BandsTab::Eibi;
    ASSERT_TRUE(upsert_settings({{kEibiServerKey,
                                  "http://127.0.0.1:" + std::to_string(test::closed_local_port())}})
                    .ok());
    store_schedule("14075000;Ancienne;0000-2400;F;EU\n");
    refresh_eibi_lists(s.app);
    ASSERT_TRUE(s.click_text("📥 Télécharger"));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (s.app.eibi.status_rx && std::chrono::steady_clock::now() < deadline) {
        s.h.frame(s.draw());
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(s.app.eibi.status_rx.has_value());
    EXPECT_TRUE(s.app.eibi.status_text.starts_with("Erreur réseau : ")) << s.app.eibi.status_text;
    // The schedule stored before the failed download is still listed.
    ASSERT_EQ(s.app.eibi.nearby.size(), 1u);
    EXPECT_EQ(s.app.eibi.nearby[0].station, "Ancienne");
}

} // namespace
} // namespace talvane::gui
