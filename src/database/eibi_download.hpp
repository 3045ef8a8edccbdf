// The EiBi schedule download: the body of a detached worker thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/channel.hpp"
#include "platform/ui_context.hpp"

namespace talvane {

using EibiStatusSender = Sender<std::string>;
using EibiStatusReceiver = Receiver<std::string>;

// Settings key holding the publisher's server address (scheme and host, no path); read when a
// download starts. Missing or blank: the default.
inline constexpr const char* kEibiServerKey = "eibi_server_url";
inline constexpr const char* kEibiServerDefault = "http://www.eibispace.de";
inline constexpr const char* kEibiSchedulePath = "/dx/sked-a26.csv";

// What one download may take. The real schedule is about 1 MB and comes in seconds; anything
// far beyond is not a schedule, and would make every lookup slow once stored.
struct EibiDownloadLimits {
    std::size_t max_body_bytes = std::size_t{64} << 20;
    std::chrono::milliseconds max_duration = std::chrono::minutes(5);
};

// Downloads the schedule and replaces table `eibi` with it, reporting each stage as a French
// text on `status` and asking `ui` for a repaint after each delivered text. Only an answer of
// status 200 is imported; a body that is not empty but holds no schedule line, one beyond the
// size limit and a transfer beyond the time limit are errors that keep the table.
void download_eibi_schedule(EibiStatusSender status, UiContextHandle ui);
void download_eibi_schedule_within(EibiStatusSender status, UiContextHandle ui,
                                   EibiDownloadLimits limits);

} // namespace talvane
