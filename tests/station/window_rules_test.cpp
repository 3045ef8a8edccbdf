/*
 * Tests the window rules. pending_placement gives a window's stored geometry (width, height, x, y)
 * until observe_window has seen it once. observe_window stores a size that moves by more than two
 * points and returns a "Resize" notice. It stores the position only on a close request or when its
 * last argument is true. finish_window then applies the close. The flag tests tie each WindowKind
 * to its show flag through window_shown, close_window and window_info, and check the stored
 * defaults and reset_window_layout. The remaining tests drive step_after_arrows, tune_vfo_window
 * and tune_scope_window with TuningInput.
 */
#include <gtest/gtest.h>

#include "station/app_fixture.hpp"
#include "station/window_rules.hpp"

namespace talvane {
namespace {

using test::AppFixture;
using test::TestLink;
using P = std::pair<float, float>;

TEST(WindowGeometry, AWindowIsPlacedAtItsStoredGeometryUntilDrawnOnce) {
    AppFixture f;
    // Only mid_window_x is stored, so the placement carries 640 as x and fixture values elsewhere.
    StationApp app = f.build({{"mid_window_x", "640"}});
    auto placement = pending_placement(app, WindowKind::Reception);
    ASSERT_TRUE(placement.has_value());
    EXPECT_EQ(*placement, (WindowGeometry{280, 420, 640, 100}));
    (void)observe_window(app, WindowKind::Reception, {P{640, 100}, P{280, 545}, false, false},
                         false);
    EXPECT_FALSE(pending_placement(app, WindowKind::Reception).has_value());
    // Gains starts hidden, as the stored-flag test shows, and has no pending placement.
    EXPECT_FALSE(pending_placement(app, WindowKind::Gains).has_value());
}

// The stored VFO size is 460 by 548, and a seen size replaces it only when a side moves by more
// than 2.0. A change of 1 or exactly 2 is ignored, while 3 or 3.5 stores it and returns a notice
// with width as L and height as H, to one decimal. A nullopt position leaves x and y at 100.
TEST(WindowGeometry, ResizeRuleNeedsMoreThanTwoPoints) {
    struct Case {
        P seen;
        std::optional<std::string> notice;
        WindowGeometry stored;
    };
    const Case cases[] = {
        {P{461, 548}, std::nullopt, {460, 548, 100, 100}},
        {P{462, 550}, std::nullopt, {460, 548, 100, 100}}, // exactly 2.0 changes nothing
        {P{463, 548}, "Resize VFO -> L: 463.0, H: 548.0", {463, 548, 100, 100}},
        {P{460, 551.5f}, "Resize VFO -> L: 460.0, H: 551.5", {460, 551.5f, 100, 100}},
    };
    for (const Case& c : cases) {
        AppFixture f;
        StationApp app = f.build({{"vfo_window_width", "460"}, {"vfo_window_height", "548"}});
        auto notice =
            observe_window(app, WindowKind::Vfo, {std::nullopt, c.seen, false, false}, false);
        EXPECT_EQ(notice, c.notice);
        EXPECT_EQ(app.windows.geometry_of(WindowKind::Vfo), c.stored);
    }
}

TEST(WindowGeometry, FirstFrameAtTheMinimumSizeStoresItAndNamesTheWindow) {
    AppFixture f;
    StationApp app = f.build();
    // With the third observation field set, the size is stored on this first frame. The notice
    // names the window by its title, and the focus note takes the window's name.
    auto notice =
        observe_window(app, WindowKind::Bands, {P{700, 100}, P{316, 488}, true, false}, false);
    EXPECT_EQ(notice, "Resize Bandes/Mémoires -> L: 316.0, H: 488.0");
    // Bands records "right_window" as the focused viewport.
    EXPECT_EQ(app.windows.focused_viewport, std::optional<std::string>("right_window"));
    // Windows without a focus name leave the focus note alone.
    app.windows.focused_viewport.reset();
    (void)observe_window(app, WindowKind::Menu, {P{1, 1}, P{260, 450}, true, false}, false);
    EXPECT_FALSE(app.windows.focused_viewport.has_value());
}

// Moving the keyer while it stays open keeps the stored x at 300. A close request stores the whole
// seen geometry, negative x included, and finish_window then clears both keyer flags. The next
// placement reopens the window at the stored geometry.
TEST(WindowGeometry, PositionIsCapturedOnlyWhenClosingAndReopeningUsesIt) {
    AppFixture f;
    StationApp app = f.build();
    app.windows.show_keyer_window = true;
    app.keyer.window_open = true;
    const WindowObservation moved{P{-8, 40}, P{717, 420}, false, false};
    (void)observe_window(app, WindowKind::Keyer, moved, false);
    EXPECT_EQ(app.windows.geometry_of(WindowKind::Keyer).x, 300); // moved but left open: not stored

    WindowObservation closing = moved;
    closing.close_requested = true;
    (void)observe_window(app, WindowKind::Keyer, closing, false);
    finish_window(app, WindowKind::Keyer, closing);
    EXPECT_FALSE(app.keyer.window_open);
    EXPECT_FALSE(app.windows.show_keyer_window);
    EXPECT_EQ(app.windows.geometry_of(WindowKind::Keyer), (WindowGeometry{717, 420, -8, 40}));
    EXPECT_EQ(pending_placement(app, WindowKind::Keyer), (WindowGeometry{717, 420, -8, 40}));
}

TEST(WindowGeometry, MainWindowClosingCapturesEveryShownWindow) {
    AppFixture f;
    StationApp app = f.build();
    (void)observe_window(app, WindowKind::Reception, {P{410, 120}, P{280, 545}, false, false},
                         true);
    EXPECT_EQ(app.windows.geometry_of(WindowKind::Reception), (WindowGeometry{280, 545, 410, 120}));
}

// Each window is shown by its own flag, and closing it clears that flag and no other.
TEST(WindowFlags, EachWindowIsShownAndClosedThroughItsOwnFlag) {
    struct Case {
        WindowKind kind;
        // A function pointer returning a reference lets one entry both read and write the window's
        // flag; the lambdas capture nothing, so they convert to it.
        bool& (*flag)(StationApp&);
    };
    const Case cases[] = {
        {WindowKind::Vfo, [](StationApp& a) -> bool& { return a.windows.show_vfo_window; }},
        {WindowKind::Reception, [](StationApp& a) -> bool& { return a.windows.show_mid_window; }},
        {WindowKind::Bands, [](StationApp& a) -> bool& { return a.windows.show_right_window; }},
        {WindowKind::Scope, [](StationApp& a) -> bool& { return a.scope.scope_show_window; }},
        {WindowKind::Keyer, [](StationApp& a) -> bool& { return a.keyer.window_open; }},
        {WindowKind::Clock, [](StationApp& a) -> bool& { return a.windows.show_clock_window; }},
        {WindowKind::Menu, [](StationApp& a) -> bool& { return a.windows.show_menu_window; }},
        {WindowKind::MemoryManager,
         [](StationApp& a) -> bool& { return a.windows.show_mem_window; }},
        {WindowKind::Config, [](StationApp& a) -> bool& { return a.windows.show_config_window; }},
        {WindowKind::Wiki, [](StationApp& a) -> bool& { return a.windows.show_wiki_window; }},
        {WindowKind::Csv, [](StationApp& a) -> bool& { return a.windows.show_csv_window; }},
        {WindowKind::Gains, [](StationApp& a) -> bool& { return a.windows.show_gains_window; }},
    };
    // A WindowKind added without a row here fails this count.
    ASSERT_EQ(std::size(cases), kWindowCount);
    AppFixture f;
    StationApp app = f.build();
    // All flags are set and only this one cleared, so window_shown must be false for this kind
    // alone. It is then set again, and close_window must clear it and no other.
    for (const Case& c : cases) {
        for (const Case& other : cases) {
            other.flag(app) = true;
        }
        c.flag(app) = false;
        for (const Case& other : cases) {
            EXPECT_EQ(window_shown(app, other.kind), other.kind != c.kind)
                << window_info(other.kind).title << " while " << window_info(c.kind).title
                << " is hidden";
        }
        c.flag(app) = true;
        close_window(app, c.kind);
        for (const Case& other : cases) {
            EXPECT_EQ(other.flag(app), other.kind != c.kind)
                << window_info(other.kind).title << " after closing " << window_info(c.kind).title;
        }
    }
}

// What the save writes under `key`.
std::string saved_text(const StationApp& app, std::string_view key) {
    // The loop scans the pairs that the save writes and returns the first value under `key`. A
    // missing key returns "(not saved)", which matches no expected value, so the comparison fails.
    for (const SettingsPair& pair : settings_pairs(app)) {
        if (pair.key == key) {
            return pair.value;
        }
    }
    return "(not saved)";
}

// The stored show flags: each under its own key, with its own default when the key is missing.
TEST(WindowFlags, EachStoredShowKeyShowsItsWindowOrTakesItsDefault) {
    struct Case {
        WindowKind kind;
        const char* key;
        bool shown_by_default;
    };
    // Missing keys fall back to these defaults: only the VFO, reception and bands windows start
    // shown. A stored "1" or "0" overrides them, and the save writes the same text back.
    const Case cases[] = {
        {WindowKind::Vfo, "show_vfo_window", true},
        {WindowKind::Reception, "show_mid_window", true},
        {WindowKind::Bands, "show_right_window", true},
        {WindowKind::Scope, "scope_show_window", false},
        {WindowKind::Keyer, "show_keyer_window", false},
        {WindowKind::Clock, "show_clock_window", false},
        {WindowKind::Menu, "show_menu_window", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AppFixture missing;
        EXPECT_EQ(window_shown(missing.build(), c.kind), c.shown_by_default);
        for (const bool stored : {false, true}) {
            AppFixture f;
            StationApp app = f.build({{c.key, stored ? "1" : "0"}});
            EXPECT_EQ(window_shown(app, c.kind), stored);
            EXPECT_EQ(saved_text(app, c.key), stored ? "1" : "0");
        }
    }
    // The tools' windows start hidden, whatever the base holds.
    AppFixture f;
    // Each of these five keys is stored as "1", yet its window must start hidden.
    const StationApp app = f.build({{"show_mem_window", "1"},
                                    {"show_config_window", "1"},
                                    {"show_gains_window", "1"},
                                    {"show_csv_window", "1"},
                                    {"show_wiki_window", "1"}});
    for (WindowKind kind : {WindowKind::MemoryManager, WindowKind::Config, WindowKind::Gains,
                            WindowKind::Csv, WindowKind::Wiki}) {
        EXPECT_FALSE(window_shown(app, kind)) << window_info(kind).title;
    }
}

// "Recentrer" shows the desk and the memory manager, stored flags included, and leaves the
// other tools' windows as they were.
TEST(WindowFlags, ResettingTheLayoutShowsTheDeskAndKeepsTheToolsAsTheyWere) {
    struct Case {
        WindowKind kind;
        bool shown_by_reset;
    };
    // Reset does not show Config, Wiki, Csv or Gains, but keeps them shown if they were shown
    // before, hence `|| shown_before`.
    const Case cases[] = {
        {WindowKind::Vfo, true},   {WindowKind::Reception, true},     {WindowKind::Bands, true},
        {WindowKind::Scope, true}, {WindowKind::Keyer, true},         {WindowKind::Clock, true},
        {WindowKind::Menu, true},  {WindowKind::MemoryManager, true}, {WindowKind::Config, false},
        {WindowKind::Wiki, false}, {WindowKind::Csv, false},          {WindowKind::Gains, false},
    };
    ASSERT_EQ(std::size(cases), kWindowCount);
    for (const bool shown_before : {false, true}) {
        SCOPED_TRACE(shown_before ? "all shown before" : "all hidden before");
        AppFixture f;
        StationApp app = f.build();
        for (const Case& c : cases) {
            if (shown_before) {
                // show_flag is the same writable flag the table above reaches by hand.
                window_info(c.kind).show_flag(app) = true;
            } else {
                // Closing every kind gives the all-hidden starting point.
                close_window(app, c.kind);
            }
        }
        reset_window_layout(app);
        for (const Case& c : cases) {
            EXPECT_EQ(window_shown(app, c.kind), c.shown_by_reset || shown_before)
                << window_info(c.kind).title;
        }
        // The call launcher's stored flag follows, so that the save keeps it shown.
        EXPECT_TRUE(app.windows.show_keyer_window);
        // load_settings holds "1" right after the reset, with no separate save, so the reset
        // writes this flag to the stored base.
        EXPECT_EQ(load_settings().at("show_keyer_window"), "1");
    }
}

TEST(StepLadder, LeftAndRightMoveAlongTheLadder) {
    struct Case {
        std::uint64_t step;
        bool left, right;
        std::uint64_t result;
    };
    // Left moves the step up tenfold and Right down tenfold, within 1 to 1 000 000: 10 goes to 100
    // or 1, and each end holds. 500 is off the ladder and stays. With both pressed, Right's result
    // stands: 100 goes to 10.
    const Case cases[] = {
        {10, true, false, 100}, {10, false, true, 1},    {1'000'000, true, false, 1'000'000},
        {1, false, true, 1},    {500, true, false, 500}, {500, false, true, 500},
        {100, true, true, 10}, // both: Right's result stands
    };
    for (const Case& c : cases) {
        EXPECT_EQ(step_after_arrows(c.step, c.left, c.right), c.result)
            << c.step << " left " << c.left << " right " << c.right;
    }
}

TEST(VfoTuning, WheelAndArrowsTuneOnlyWhileHoveredAndSynchronised) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    app.vfo_window.vfo_hovered = true;
    app.tuning.vfo_step = 1000;

    TuningInput wheel;
    // A wheel of -3.5 moves down exactly one step of 1000: 14 074 000 to 14 073 000.
    wheel.wheel_y = -3.5f; // one step whatever the amount
    tune_vfo_window(app, *f.ui, wheel);
    EXPECT_EQ(app.tuning.frequency, 14'073'000u);

    TuningInput keys;
    keys.keys = {{TuningKey::Up}, {TuningKey::Up, true, true}, {TuningKey::Left}};
    // Left is listed last, yet both Up presses move by 10 000 (14 073 000 + 20 000), so the step
    // change applies before the presses in one call.
    tune_vfo_window(app, *f.ui, keys);
    EXPECT_EQ(app.tuning.vfo_step, 10'000u);
    EXPECT_EQ(app.tuning.frequency, 14'093'000u); // two Up presses by the new step

    // While a widget holds the keyboard, the same keys change nothing.
    keys.widget_has_keyboard = true;
    tune_vfo_window(app, *f.ui, keys);
    EXPECT_EQ(app.tuning.frequency, 14'093'000u);

    // An unsynchronised link also blocks wheel tuning.
    app.link.synced = false;
    tune_vfo_window(app, *f.ui, wheel);
    EXPECT_EQ(app.tuning.frequency, 14'093'000u);
}

TEST(VfoTuning, DownFromBelowTheStepLandsOnTheFloor) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    app.tuning.frequency = app.tuning.vfo_a.frequency = 100'000;
    app.tuning.vfo_step = 1'000'000;
    app.vfo_window.vfo_hovered = true;
    TuningInput down;
    down.keys = {{TuningKey::Down}};
    // A step of 1 000 000 down from 100 000 would pass the floor, so the frequency stops at 30
    // 000, the same floor set_frequency clamps to.
    tune_vfo_window(app, *f.ui, down);
    EXPECT_EQ(app.tuning.frequency, 30'000u);
}

// Space works as push-to-talk: the press starts transmitting and the release stops it, each
// queuing set_ptt. It acts only while the window is hovered or focused.
TEST(VfoTuning, SpaceKeysOverTheWindowOrWithItsFocus) {
    AppFixture f;
    StationApp app = f.build();
    TestLink link = TestLink::attach(app, true);
    TuningInput space;
    space.keys = {{TuningKey::Space, true}};
    tune_vfo_window(app, *f.ui, space); // neither hovered nor focused
    EXPECT_FALSE(app.transmit.transmitting);
    space.focused = true;
    tune_vfo_window(app, *f.ui, space);
    EXPECT_TRUE(app.transmit.transmitting);
    space.keys = {{TuningKey::Space, false}};
    tune_vfo_window(app, *f.ui, space);
    EXPECT_FALSE(app.transmit.transmitting);
    EXPECT_EQ(link.drain(), (std::vector{CatCommand::set_ptt(true), CatCommand::set_ptt(false)}));
}

TEST(ScopeTuning, WheelStepFollowsTheSpan) {
    struct Case {
        std::uint32_t span;
        std::uint64_t after_up;
    };
    for (const Case c :
         {Case{50'000, 14'074'100}, Case{50'001, 14'075'000}, Case{5'000, 14'074'100}}) {
        AppFixture f;
        StationApp app = f.build();
        TestLink link = TestLink::attach(app, true);
        app.scope.scope_span = c.span;
        TuningInput input;
        input.hovered = true;
        input.wheel_y = 1;
        tune_scope_window(app, *f.ui, input);
        EXPECT_EQ(app.tuning.frequency, c.after_up) << c.span;
    }
}

} // namespace
} // namespace talvane
