// HTTP GET over libcurl, for the update check and the schedule download.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// How a request ended.
enum class HttpEnd : std::uint8_t {
    Complete,      // the whole answer arrived, whatever its status
    Failed,        // connecting or transferring failed; `failure` says how
    BodyOverLimit, // the body was announced or grew beyond `max_body_bytes`
    OverTime,      // the request was still running when `timeout` ran out
};

// A request as far as it got.
struct HttpTransfer {
    HttpEnd end = HttpEnd::Complete;
    long status = 0;     // of the last answer whose head arrived; 0 when none did
    std::string body;    // what arrived of that answer's body
    std::string failure; // curl's description, for Failed
};

// Performs the request (http and https only, TLS verified, redirects followed up to
// `max_redirects`). The body is collected as it arrives and the limits are checked on the way,
// also while nothing arrives.
HttpTransfer http_transfer(const std::string& url, const HttpGetOptions& options = {});

struct HttpResponse {
    long status = 0;
    std::string body;
};

// The request as a result: any status, 404 included, is a response; a failure to connect or
// transfer answers curl's description, a body over `max_body_bytes` "body over <n> bytes" and
// a request beyond `timeout` "no complete answer within <n> ms".
Result<HttpResponse> http_get(const std::string& url, const HttpGetOptions& options = {});

} // namespace talvane
