// HTTP GET over libcurl, for the update check and the schedule download.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/result.hpp"

namespace talvane {

struct HttpGetOptions {
    // Whole-request limit; zero means none (then the stall limit below still applies).
    std::chrono::milliseconds timeout{0};
    std::chrono::milliseconds connect_timeout{15'000};
    // A transfer slower than one byte per second for this long is abandoned.
    std::chrono::seconds stall_limit{60};
    int max_redirects = 5;
    // A body longer than this fails the request as soon as it shows; zero means no limit.
    std::size_t max_body_bytes = 0;
};

struct HttpResponse {
    long status = 0;
    std::string body;
};

// Performs the request (http and https only, TLS verified). A failure to connect or transfer
// answers curl's description; any status, 404 included, is a response. A body over
// `max_body_bytes` answers "body over <n> bytes".
Result<HttpResponse> http_get(const std::string& url, const HttpGetOptions& options = {});

} // namespace talvane
