// Start-up: the version, the update check before any window, then the main window and the
// frame loop until it closes.

#include <clocale>
#include <cstdio>
#include <fmt/format.h>
#include <libintl.h>

#include "database/settings.hpp"
#include "gui/platform/desktop.hpp"
#include "gui/platform/fonts.hpp"
#include "gui/platform/window_host.hpp"
#include "gui/view/station_frame.hpp"
#include "main/program_version.hpp"
#include "main/update_check.hpp"
#include "platform/crash_release.hpp"
#include "platform/process.hpp"
#include "station/station_app.hpp"

using namespace talvane;

namespace {

// True when the user chose to download a newer version (the browser is then open on it).
bool offer_update() {
    const SettingsMap settings = load_settings();
    const auto server = settings.find(kUpdateServerKey);
    if (server == settings.end() || server->second.empty()) {
        return false;
    }
    const auto offer = check_for_update(server->second + kUpdatePagePath, kProgramVersion);
    if (!offer) {
        return false;
    }
    const std::string message = fmt::format(
        "Une version plus récente ({}) de l'application est disponible sur le serveur.\n\n"
        "Voulez-vous ouvrir votre navigateur pour la télécharger ?",
        offer->version_text);
    if (!gui::ask_yes_no("Mise à jour disponible", message)) {
        return false;
    }
    gui::open_url(offer->installer_address);
    return true;
}

} // namespace

int main() {
    // Before anything is written: the update check opens memories.db, the window host writes
    // the font atlas. A write past the file-size limit then fails where it is made.
    ignore_file_size_signal();
    // The system's messages (a port that cannot be opened, a lost link) in the user's language,
    // in UTF-8 as every text of the program; numbers, collation and character classes stay C,
    // so that stored files read and write the same whatever the language.
    std::setlocale(LC_MESSAGES, "");
    bind_textdomain_codeset("libc", "UTF-8");
    if (offer_update()) {
        return 0;
    }
    gui::MainWindowOptions options;
    options.title = fmt::format("Talvane --Morvel-- - V{}", kVersionText);
    auto host = gui::WindowHost::create(options);
    if (!host) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    // The font texture is on the GL side now, and no other host opens in this process.
    gui::shared_fonts().drop_texture_pixels();
    // After the window host: SDL has made SIGINT and SIGTERM an orderly exit by then.
    guard_process_endings();
    StationApp app = new_station_app(AppServices::system());
    gui::run_station(app, *host.value());
    return 0;
}
