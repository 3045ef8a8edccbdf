/*
 * Tests the configuration window: radio model, baud rate, serial and virtual ports, typed port
 * names, the lock while connected and the bridge heading's colour. ConfigScene draws the window
 * and finds fields by their labels: a combo or text field lies right of its label, so clicks land
 * a fixed distance past the label's right edge plus the item spacing. A combo's list is drawn a
 * frame after the click that opens it, so the helpers draw a frame between opening and picking.
 * Test data come from the application state and from the fixture's fake port scan.
 */
#include "gui/windows/config_window.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/windows/theme.hpp"
#include "imgui_harness.hpp"
#include "station/app_fixture.hpp"
#include "support/param_name.hpp"
#include "window_scene.hpp"

namespace talvane::gui {
namespace {

using test::PrintTo;
using test::TestLink;

constexpr const char* kWarning = "Veuillez vous déconnecter pour modifier ces paramètres.";

struct ConfigScene : WindowScene<draw_config_window> {
    ConfigScene() : WindowScene(ImVec2(600, 500)) {}

    // Frames first, then clicks the last drawn run of the text; returns false without failing so
    // callers can ASSERT.
    bool click_text(std::string_view text) {
        frame();
        const auto run = last_run(text);
        if (!run) {
            return false;
        }
        click_at(run->rect.center());
        return true;
    }
    // A point `into` points inside the 150-point box (combo or text field) right of a label.
    ImVec2 field_right_of(std::string_view label, float into = 20) const {
        const auto run = last_run(label);
        EXPECT_TRUE(run.has_value()) << label;
        if (!run) {
            // The EXPECT above has already failed; (-1, -1) is a point outside the window.
            return ImVec2(-1, -1);
        }
        // E.g. label ending at x 120 with item spacing 8 and the default 20: the click lands at x
        // 148.
        return ImVec2(run->rect.max.x + ImGui::GetStyle().ItemSpacing.x + into,
                      run->rect.center().y);
    }
    // The bottom-right corner of the 600 by 500 window, away from every box, so an open list
    // closes.
    void close_lists() { click_at(ImVec2(590, 490)); }
    // A list opened by a click shows from the frame after (ImGui sizes it first).
    void open_list(std::string_view label) {
        click_at(field_right_of(label));
        frame();
    }
    // Opens the list of the combo box next to `label`, then picks `entry` in it.
    bool choose(std::string_view label, std::string_view entry) {
        // The frame before and the one in click_text let the list open and be drawn before the
        // entry is picked.
        frame();
        click_at(field_right_of(label));
        return click_text(entry);
    }
    // Counting every run shows how many entries an opened list added.
    std::size_t text_count() const { return h.texts().size(); }
};

// --- model and baud rate ------------------------------------------------------------------

struct ModelStep {
    const char* entry;
    // The baud rate expected after the choice, and the model chosen.
    std::uint32_t baud_before; // set by hand before the choice
    RadioModel model;
    std::uint32_t baud_after;
};

// A new model sets its default rate (IC-7100 19200, IC-7300 and IC-9700 115200); choosing the
// model already set keeps the hand-set 9600.
TEST(ConfigModel, ChangingTheModelSetsItsDefaultBaudRateAndReChoosingKeepsIt) {
    ConfigScene s;
    const ModelStep steps[] = {
        {"Icom IC-7100", 115200, RadioModel::Ic7100, 19200},
        {"Icom IC-7300", 4800, RadioModel::Ic7300, 115200},
        {"Icom IC-7300", 9600, RadioModel::Ic7300, 9600}, // the same model again
        {"Icom IC-9700", 38400, RadioModel::Ic9700, 115200},
        {"Icom IC-7100", 57600, RadioModel::Ic7100, 19200},
    };
    for (const ModelStep& step : steps) {
        s.app.connection.baud_rate = step.baud_before;
        ASSERT_TRUE(s.choose("Modèle Radio :", step.entry)) << step.entry;
        EXPECT_EQ(s.app.connection.selected_radio, step.model) << step.entry;
        EXPECT_EQ(s.app.connection.baud_rate, step.baud_after) << step.entry;
        s.frame();
        // One run: the list is closed and the box shows the chosen model.
        EXPECT_EQ(s.h.texts_equal(step.entry).size(), 1u) << "closed, showing the choice";
    }
}

TEST(ConfigBaud, OffersTheSixRatesAndStoresTheChoice) {
    ConfigScene s;
    s.frame();
    const std::size_t closed = s.text_count();
    s.open_list("Baud Rate :");
    // An opened list adds exactly one run per offered rate.
    EXPECT_EQ(s.text_count(), closed + offered_baud_rates().size());
    for (std::uint32_t rate : offered_baud_rates()) {
        EXPECT_TRUE(s.last_run(std::to_string(rate)).has_value()) << rate;
    }
    ASSERT_TRUE(s.click_text("38400"));
    EXPECT_EQ(s.app.connection.baud_rate, 38400u);
    EXPECT_EQ(s.app.connection.selected_radio, RadioModel::Ic7300)
        << "the baud rate leaves the model alone";
}

// --- ports --------------------------------------------------------------------------------

struct PortListCase {
    const char* name;
    std::vector<std::string> ports;
};

class ConfigPortLists : public ::testing::TestWithParam<PortListCase> {};

TEST_P(ConfigPortLists, ListTheSystemsPortsOrSayThereIsNone) {
    const PortListCase& c = GetParam();
    ConfigScene s;
    s.app.connection.available_ports = c.ports;
    // A name outside every list keeps the closed box's caption from repeating any entry.
    s.app.connection.port_name =
        "/dev/ttyS9"; // not in any list, so every entry text is the list's own
    s.frame();
    const std::size_t closed = s.text_count();

    s.open_list("Port Série :");
    const bool none = c.ports.empty();
    // With no ports the list holds a single "Aucun port détecté." entry.
    EXPECT_EQ(s.text_count(), closed + (none ? 1 : c.ports.size()));
    EXPECT_EQ(s.last_run("Aucun port détecté.").has_value(), none);
    for (const std::string& port : c.ports) {
        EXPECT_EQ(s.h.texts_equal(port).size(), 1u) << port;
    }
    s.close_lists();
    s.frame();
    EXPECT_EQ(s.text_count(), closed);

    s.open_list("Port COM Virtuel :");
    // The virtual-port list always offers "Désactivé" first, then the same ports.
    EXPECT_EQ(s.text_count(), closed + 1 + c.ports.size()) << "\"Désactivé\" and the ports";
    EXPECT_EQ(s.h.texts_equal("Désactivé").size(), 2u) << "the closed box and the entry";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigPortLists,
    ::testing::Values(PortListCase{"NoPort", {}}, PortListCase{"OnePort", {"/dev/ttyUSB0"}},
                      PortListCase{"UsbAndAcm", {"/dev/ttyUSB0", "/dev/ttyACM0"}}),
    test::ByLabel());

TEST(ConfigPorts, ChoosingAnEntryCopiesItAndRefreshRescans) {
    ConfigScene s;
    // The fixture's port scan result, picked up by the refresh button.
    s.fx.ports = {"/dev/ttyUSB0", "/dev/ttyACM0"};
    ASSERT_TRUE(s.click_text("Rafraîchir"));
    EXPECT_EQ(s.app.connection.available_ports, s.fx.ports);

    ASSERT_TRUE(s.choose("Port Série :", "/dev/ttyACM0"));
    EXPECT_EQ(s.app.connection.port_name, "/dev/ttyACM0");
    ASSERT_TRUE(s.choose("Port COM Virtuel :", "/dev/ttyUSB0"));
    EXPECT_EQ(s.app.connection.bridge_port_name, "/dev/ttyUSB0");
    ASSERT_TRUE(s.choose("Port COM Virtuel :", "Désactivé"));
    // Choosing "Désactivé" stores an empty bridge name.
    EXPECT_EQ(s.app.connection.bridge_port_name, "");
}

struct TypedCase {
    const char* name;
    const char* label;
    // Member pointer to the name the typed text should land in.
    std::string ConnectionSettings::*field;
    const char* typed;
    const char* caption; // a text expected afterwards…
    std::size_t count;   // …this many times (the closed bridge box, the field)
};

class ConfigTyped : public ::testing::TestWithParam<TypedCase> {};

TEST_P(ConfigTyped, TextFieldsEditTheNamesDirectly) {
    const TypedCase& c = GetParam();
    ConfigScene s;
    // Both names start empty, so the typed text becomes the whole value.
    s.app.connection.port_name.clear();
    s.app.connection.bridge_port_name.clear();
    s.frame();
    // The field lies right of its label.
    s.click_at(s.field_right_of(c.label));
    s.h.type_text(c.typed);
    s.frame();
    // Two frames let the field pass its edit back into the settings.
    s.frame();
    EXPECT_EQ(s.app.connection.*c.field, c.typed);
    EXPECT_EQ(s.h.texts_equal(c.caption).size(), c.count) << c.caption;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigTyped,
    ::testing::Values(
        // The radio port shows in its closed box and in the field.
        TypedCase{"Pty", "Port Manuel :", &ConnectionSettings::port_name, "/dev/pts/5",
                  "/dev/pts/5", 2},
        TypedCase{"Bridge", "Port Virtuel Manuel :", &ConnectionSettings::bridge_port_name,
                  "/dev/pts/7", "/dev/pts/7", 2},
        // A pictograph beyond U+FFFF stays itself in the name, the field and the box.
        TypedCase{"Pictograph", "Port Manuel :", &ConnectionSettings::port_name, "COM🚀3", "COM🚀3",
                  2},
        TypedCase{"BridgePictograph", "Port Virtuel Manuel :",
                  &ConnectionSettings::bridge_port_name, "COM🚀3", "COM🚀3", 2},
        // Blanks draw nothing in the field; the closed box says there is no bridge.
        TypedCase{"Blanks", "Port Virtuel Manuel :", &ConnectionSettings::bridge_port_name, "   ",
                  "Désactivé", 1}),
    test::ByLabel());

TEST(ConfigBridgeCaption, BlankNamesMeanNoBridge) {
    EXPECT_EQ(bridge_port_caption(""), "Désactivé");
    EXPECT_EQ(bridge_port_caption("   "), "Désactivé");
    EXPECT_EQ(bridge_port_caption(" \t"), "Désactivé");
    EXPECT_EQ(bridge_port_caption("/dev/pts/3"), "/dev/pts/3");
    // Only blank names change the caption; surrounding blanks of a real name are kept.
    EXPECT_EQ(bridge_port_caption(" COM15 "), " COM15 ") << "shown unchanged";
}

// --- locked while connected ---------------------------------------------------------------

class ConfigLock : public ::testing::TestWithParam<bool> {};

TEST_P(ConfigLock, ConnectedGreysEverythingAndWarns) {
    const bool connected = GetParam();
    ConfigScene s;
    TestLink link = TestLink::attach(s.app, true);
    s.app.link.connected = connected;
    // Ports the refresh would find, against an empty list, so any refresh shows.
    s.fx.ports = {"/dev/ttyACM3"};
    s.app.connection.available_ports.clear();
    s.frame();

    const auto label = s.last_run("Modèle Radio :");
    ASSERT_TRUE(label.has_value());
    // The alpha byte of the label's colour; a disabled block draws with less than 255.
    const ImU32 alpha = (label->color >> IM_COL32_A_SHIFT) & 0xFF;
    EXPECT_EQ(alpha < 255, connected) << "greyed by the disabled block";
    EXPECT_EQ(s.last_run(kWarning).has_value(), connected);
    if (connected) {
        EXPECT_EQ(s.last_run(kWarning)->color, IM_COL32(255, 150, 0, 255)) << "not greyed";
        // The warning sits below the example line.
        EXPECT_GT(s.last_run(kWarning)->rect.min.y,
                  s.last_run("Exemple : COM15 (reliez MMSSTV sur COM16 avec com0com)")->rect.max.y);
    }

    ASSERT_TRUE(s.click_text("Rafraîchir"));
    // Offline the refresh fills the list; connected it stays empty.
    EXPECT_EQ(s.app.connection.available_ports.empty(), connected);
    s.open_list("Modèle Radio :");
    EXPECT_EQ(s.last_run("Icom IC-705").has_value(), !connected) << "the list opens";
    s.close_lists();
    s.frame();
    // 140 points into the field passes the end of "/dev/ttyUSB0", so the typed X is appended.
    s.click_at(s.field_right_of("Port Manuel :", 140)); // past the text's end
    s.h.type_text("X");
    s.frame();
    // Connected, the field takes no input and the name stays as it was.
    EXPECT_EQ(s.app.connection.port_name, connected ? "/dev/ttyUSB0" : "/dev/ttyUSB0X");
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigLock, ::testing::Bool(), [](const auto& param_info) {
    return param_info.param ? "Connected" : "Offline";
});

TEST(ConfigBridgeHeading, IsBlueInTheLightThemeAndSkyBlueOtherwise) {
    const std::string heading = "🔌 Pont CAT Virtuel (MMSSTV / Log)";
    for (const Theme theme : all_themes) {
        // A fresh scene for each theme, so no state carries over between them.
        ConfigScene s;
        s.app.selected_theme = theme;
        s.frame();
        const auto run = s.last_run(heading);
        ASSERT_TRUE(run.has_value());
        EXPECT_EQ(run->color,
                  theme == Theme::Light ? palette::kLightAccent.u32() : palette::kSkyBlue.u32());
    }
}

} // namespace
} // namespace talvane::gui
