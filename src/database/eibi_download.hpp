// The EiBi schedule download: the body of a detached worker thread.
#pragma once

#include <string>

#include "platform/channel.hpp"
#include "platform/ui_context.hpp"

namespace talvane {

using EibiStatusSender = Sender<std::string>;
using EibiStatusReceiver = Receiver<std::string>;

// Settings key holding the publisher's server address (scheme and host, no path); read when a
// download starts.
inline constexpr const char* kEibiServerKey = "eibi_server_url";
inline constexpr const char* kEibiServerDefault = "http://www.eibispace.de";
inline constexpr const char* kEibiSchedulePath = "/dx/sked-a26.csv";

// Downloads the schedule and replaces table `eibi` with it, reporting each stage as a French
// text on `status` and asking `ui` for a repaint after each delivered text.
void download_eibi_schedule(EibiStatusSender status, UiContextHandle ui);

} // namespace talvane
