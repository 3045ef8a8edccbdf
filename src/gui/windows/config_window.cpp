// The communication settings window. Every change goes straight into StationApp and is used
// by the next connect; nothing is checked here (a wrong port only fails when connecting).

#include "gui/windows/config_window.hpp"

#include <array>
#include <string>

#include <imgui.h>

#include "gui/windows/widgets.hpp"

namespace talvane::gui {

namespace {

constexpr float kComboWidth = 150.0f;
constexpr std::array<std::uint32_t, 6> kBaudRates = {4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::string_view kNoBridge = "Désactivé";

bool begin_combo(const char* id, const std::string& preview) {
    ImGui::SetNextItemWidth(kComboWidth);
    return ImGui::BeginCombo(id, imgui_text(preview).c_str());
}

void draw_model_row(ConnectionSettings& connection) {
    label_before_widget("Modèle Radio :");
    const RadioModel before = connection.selected_radio;
    if (begin_combo("##radio_model_cb", std::string(radio_model_info(before).display_text))) {
        for (RadioModel model : all_radio_models) {
            const std::string text(radio_model_info(model).display_text);
            if (draw_selectable(text.c_str(), model == connection.selected_radio)) {
                connection.selected_radio = model;
            }
        }
        ImGui::EndCombo();
    }
    // Only a real change of model resets the speed; re-choosing the same model keeps it.
    if (connection.selected_radio != before) {
        connection.baud_rate = radio_model_info(connection.selected_radio).default_baud_rate;
    }
}

void draw_port_rows(StationApp& app) {
    label_before_widget("Port Série :");
    if (begin_combo("##port_cb", app.connection.port_name)) {
        if (app.connection.available_ports.empty()) {
            ImGui::TextUnformatted("Aucun port détecté.");
        } else if (const std::string* chosen = draw_text_choices(app.connection.available_ports,
                                                                 app.connection.port_name)) {
            app.connection.port_name = *chosen;
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button("Rafraîchir")) {
        rescan_serial_ports(app);
    }

    vertical_gap(5);
    // Any name may be typed, such as a pseudo-terminal (/dev/pts/N) that the system's
    // enumeration does not list.
    label_before_widget("Port Manuel :");
    text_field("##port_manual", app.connection.port_name, kComboWidth);
}

void draw_baud_row(ConnectionSettings& connection) {
    label_before_widget("Baud Rate :");
    if (begin_combo("##baud_cb", std::to_string(connection.baud_rate))) {
        for (std::uint32_t rate : kBaudRates) {
            if (draw_selectable(std::to_string(rate).c_str(), rate == connection.baud_rate)) {
                connection.baud_rate = rate;
            }
        }
        ImGui::EndCombo();
    }
}

void draw_bridge_rows(ConnectionSettings& connection, Theme theme) {
    text_colored(FontFace::Bold, kBodyFontSize, heading_colour(theme),
                 imgui_text("🔌 Pont CAT Virtuel (MMSSTV / Log)"));

    vertical_gap(4);
    label_before_widget("Port COM Virtuel :");
    if (begin_combo("##proxy_port_cb",
                    std::string(bridge_port_caption(connection.bridge_port_name)))) {
        if (draw_selectable(std::string(kNoBridge).c_str(), connection.bridge_port_name.empty())) {
            connection.bridge_port_name.clear();
        }
        if (const std::string* chosen =
                draw_text_choices(connection.available_ports, connection.bridge_port_name)) {
            connection.bridge_port_name = *chosen;
        }
        ImGui::EndCombo();
    }

    vertical_gap(4);
    label_before_widget("Port Virtuel Manuel :");
    text_field("##proxy_port_manual", connection.bridge_port_name, kComboWidth);
}

} // namespace

std::span<const std::uint32_t> offered_baud_rates() {
    return kBaudRates;
}

std::string_view bridge_port_caption(std::string_view bridge_port_name) {
    // The same test as the connection's: a name of white space alone opens no bridge.
    return bridge_port_from_setting(std::string(bridge_port_name)) ? bridge_port_name : kNoBridge;
}

void draw_config_window(StationApp& app) {
    FontScope body_font(FontFace::Regular, kBodyFontSize);
    // The link keeps the port, speed and bridge it was opened with: nothing may change while
    // it runs.
    ImGui::BeginDisabled(app.link.connected);
    draw_model_row(app.connection);
    vertical_gap(5);
    draw_port_rows(app);
    vertical_gap(10);
    draw_baud_row(app.connection);
    vertical_gap(10);
    draw_separator(6);
    vertical_gap(4);
    draw_bridge_rows(app.connection, app.selected_theme);
    text_colored(FontFace::Italic, 10, panel_text_colour(palette::kHintGrey),
                 "Exemple : COM15 (reliez MMSSTV sur COM16 avec com0com)");
    ImGui::EndDisabled();

    if (app.link.connected) {
        vertical_gap(10);
        text_colored(FontFace::Regular, kBodyFontSize, panel_text_colour(rgb(255, 150, 0)),
                     "Veuillez vous déconnecter pour modifier ces paramètres.");
    }
}

} // namespace talvane::gui
