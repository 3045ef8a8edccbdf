#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "database/settings.hpp"
#include "gui/imgui_harness.hpp"
#include "gui/windows/connection_bar.hpp"
#include "gui/windows/theme.hpp"

namespace talvane::gui {
namespace {

using test::AppFixture;
using test::TestLink;

struct BarFixture {
    AppFixture f;
    StationApp app = f.build();
    ImGuiHarness h{ImVec2(900, 45)};
    std::function<void()> draw = [this] {
        apply_theme(build_theme_style(app.selected_theme));
        draw_top_panel(app, f.ui);
    };

    std::optional<DrawnText> text(std::string_view s) {
        auto found = h.texts_equal(s);
        if (found.empty()) {
            return std::nullopt;
        }
        return found.front();
    }
    void click_text(std::string_view s) {
        h.frame(draw);
        auto t = text(s);
        ASSERT_TRUE(t.has_value()) << s;
        h.click(t->rect.center(), draw);
    }
};

TEST(ConnectionBar, ShowsTheThreeLinkStatesWithTheirButtons) {
    struct Case {
        bool connected, synced;
        const char* state;
        ImU32 colour;
        std::vector<const char*> buttons;
    };
    const Case cases[] = {
        {false,
         false,
         "OFFLINE (Prêt sur /dev/ttyUSB0)",
         IM_COL32(220, 220, 220, 255),
         {"Connecter le Transceiver", "Recentrer 🚨", "Allumer"}},
        {true,
         false,
         "ONLINE (/dev/ttyUSB0 Connecté - Poste OFF)",
         IM_COL32(255, 145, 0, 255),
         {"Déconnecter", "Recentrer 🚨", "Allumer"}},
        {true,
         true,
         "ONLINE (Icom IC-7300 : /dev/ttyUSB0 @ 115200 bauds)",
         IM_COL32(0, 255, 0, 255),
         {"Déconnecter", "Recentrer 🚨", "Éteindre"}},
    };
    for (const Case& c : cases) {
        BarFixture b;
        TestLink link;
        if (c.connected) {
            link = TestLink::attach(b.app, c.synced);
        }
        b.h.frame(b.draw);
        auto state = b.text(c.state);
        ASSERT_TRUE(state.has_value()) << c.state;
        EXPECT_EQ(state->color, c.colour) << c.state;
        // The buttons stand in this order from the right edge, all to the right of the state.
        float previous_right = 901;
        for (const char* label : c.buttons) {
            auto button = b.text(label);
            ASSERT_TRUE(button.has_value()) << label;
            EXPECT_LT(button->rect.max.x, previous_right) << label;
            EXPECT_GT(button->rect.min.x, state->rect.max.x) << label;
            previous_right = button->rect.min.x;
        }
        EXPECT_TRUE(b.text("v16.0.1").has_value());
    }
}

TEST(ConnectionBar, MenuButtonTogglesTheMenuWindow) {
    BarFixture b;
    b.click_text("📂 Menu Principal");
    EXPECT_TRUE(b.app.show_menu_window);
    b.click_text("📂 Menu Principal");
    EXPECT_FALSE(b.app.show_menu_window);
}

TEST(ConnectionBar, AFailedConnectionIsShownInTheStatusLineAndOnStandardError) {
    BarFixture b;
    b.app.port_name = "/nonexistent/ttyUSB7";
    ::testing::internal::CaptureStderr();
    b.click_text("Connecter le Transceiver");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string expected = "Erreur : Erreur d'ouverture: No such file or directory";
    EXPECT_EQ(err, expected + "\n");
    EXPECT_EQ(b.app.status_text, expected);
    EXPECT_FALSE(b.app.connected);
    b.h.frame(b.draw);
    bool shown = false;
    for (const DrawnText& t : b.h.texts()) {
        shown |= t.text.rfind("Erreur :", 0) == 0 && t.color == IM_COL32(255, 152, 0, 255);
    }
    EXPECT_TRUE(shown);
}

TEST(ConnectionBar, PowerOnOfflineArmsTheRetriesEvenWhenTheConnectionFails) {
    BarFixture b;
    b.app.port_name = "/nonexistent/ttyUSB7";
    ::testing::internal::CaptureStderr();
    b.click_text("Allumer");
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(b.app.reconnect_retries, 2u);
    EXPECT_FALSE(b.app.connected);
}

TEST(ConnectionBar, PowerButtonsWhileConnected) {
    {
        BarFixture b;
        TestLink link = TestLink::attach(b.app, false);
        b.click_text("Allumer");
        EXPECT_EQ(b.app.reconnect_retries, 2u);
        EXPECT_EQ(link.drain(), std::vector{CatCommand::set_power(true)});
    }
    {
        BarFixture b;
        TestLink link = TestLink::attach(b.app, true);
        b.click_text("Éteindre");
        EXPECT_FALSE(b.app.connected);
        EXPECT_EQ(link.drain(), (std::vector{CatCommand::set_power(false), CatCommand::quit()}));
    }
}

TEST(ConnectionBar, RecentrerRestoresTheLayoutShowsTheWindowsAndSaves) {
    BarFixture b;
    b.app.geometry_of(WindowKind::Mem) = {900, 700, 5, 5};
    b.app.geometry_applied.fill(true);
    b.app.show_mid_window = false;
    b.app.show_wiki_window = true;
    b.click_text("Recentrer 🚨");
    EXPECT_EQ(b.app.geometry, kDefaultWindowGeometry);
    EXPECT_TRUE(b.app.show_mem_window && b.app.show_mid_window && b.app.keyer.window_open &&
                b.app.scope.scope_show_window && b.app.show_menu_window && b.app.show_clock_window);
    EXPECT_TRUE(b.app.show_wiki_window); // kept
    EXPECT_FALSE(b.app.show_gains_window);
    for (bool applied : b.app.geometry_applied) {
        EXPECT_FALSE(applied);
    }
    const SettingsMap saved = load_settings();
    EXPECT_EQ(saved.at("mem_window_width"), "650");
    EXPECT_EQ(saved.at("show_clock_window"), "1");
    EXPECT_EQ(saved.count("show_mem_window"), 0u); // not a stored key
}

} // namespace
} // namespace talvane::gui
