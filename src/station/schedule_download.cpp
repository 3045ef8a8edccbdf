// The schedule download as seen from the app: starting its thread and taking in its texts.

#include <string>
#include <system_error>
#include <thread>

#include "database/eibi_download.hpp"
#include "station/station_app.hpp"

namespace talvane {

void start_eibi_download(StationApp& app, UiContextHandle ui) {
    if (app.eibi.status_rx) {
        return;
    }
    auto [sender, receiver] = make_channel<std::string>();
    app.eibi.status_rx = std::move(receiver);
    app.eibi.status_text.clear();
    try {
        std::thread(download_eibi_schedule, std::move(sender), std::move(ui)).detach();
    } catch (const std::system_error&) {
        // No thread: the sender is gone with it, the channel reports Closed and the button
        // comes back in the next frame.
    }
}

void drain_eibi_status(StationApp& app) {
    if (!app.eibi.status_rx) {
        return;
    }
    bool imported = false;
    std::string text;
    for (;;) {
        const RecvStatus status = app.eibi.status_rx->try_recv(text);
        if (status == RecvStatus::Value) {
            imported |= text.starts_with("Succès !");
            app.eibi.status_text = std::move(text);
            continue;
        }
        if (status == RecvStatus::Closed) {
            app.eibi.status_rx.reset();
        }
        break;
    }
    // The lists would otherwise show the old schedule until the next tuning.
    if (imported) {
        refresh_eibi_lists(app);
    }
}

} // namespace talvane
