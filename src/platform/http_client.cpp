/*
 * Downloads one URL into memory with libcurl under an overall deadline, a body-size cap, a connect
 * limit and a stall limit. http_transfer builds a fresh easy handle per call and points both curl
 * callbacks at one Progress record on its stack. It runs the transfer synchronously, then maps
 * curl's result code and the flags the callbacks set into an HttpEnd. A size overrun takes
 * precedence over a timeout. http_get turns each end other than Complete into an error text.
 */
#include "platform/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <optional>

namespace talvane {

namespace {

using Clock = std::chrono::steady_clock;

// Extra time given to curl's own timer beyond options.timeout: a 30000 ms timeout sets
// CURLOPT_TIMEOUT_MS to 31000.
constexpr std::chrono::milliseconds kHardLimitGrace{1'000};

// What curl's callbacks see of the request.
struct Progress {
    std::string& body;
    // Every accepted chunk keeps body.size() at or below this, so the subtraction in append_body
    // cannot wrap.
    std::size_t max_body_bytes; // zero: none
    // Left empty when options.timeout is zero; only curl's own limits then stop the request.
    std::optional<Clock::time_point> deadline;
    bool over_limit = false;
    bool over_time = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& progress = *static_cast<Progress*>(user);
    const std::size_t n = size * count;
    // Comparing against the remaining room rather than adding to the size avoids overflow; with a
    // limit of 100, 90 bytes held and a 20-byte chunk, 20 > 10, so the chunk is refused whole and
    // nothing of it is appended.
    if (progress.max_body_bytes != 0 && n > progress.max_body_bytes - progress.body.size()) {
        // Answering less than was given makes curl end the transfer.
        progress.over_limit = true;
        return 0;
    }
    progress.body.append(data, n);
    return n;
}

// Called by curl at least once a second, also while nothing arrives.
int check_deadline(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& progress = *static_cast<Progress*>(user);
    // Checked on each progress call, so the deadline holds even while the peer sends nothing.
    if (progress.deadline && Clock::now() >= *progress.deadline) {
        progress.over_time = true;
        return 1; // stops the transfer
    }
    return 0;
}

void init_curl_once() {
    static std::once_flag once;
    // curl_global_init is not meant to run concurrently; call_once runs it a single time even when
    // several threads start requests.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

HttpTransfer http_transfer(const std::string& url, const HttpGetOptions& options) {
    init_curl_once();
    HttpTransfer transfer;
    // The deleter frees the handle on every return path, including the early failure below.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                               &curl_easy_cleanup);
    if (!handle) {
        transfer.end = HttpEnd::Failed;
        transfer.failure = "curl_easy_init failed";
        return transfer;
    }
    CURL* curl = handle.get();
    // The reference to transfer.body lets append_body fill the returned value directly; progress
    // outlives curl_easy_perform because both live in this call.
    Progress progress{transfer.body, options.max_body_bytes, std::nullopt};
    if (options.timeout.count() > 0) {
        progress.deadline = Clock::now() + options.timeout;
        // The progress check ends the request at the deadline; curl's own timer, a little
        // later, covers any stage in which curl does not call it.
        const auto hard_limit = options.timeout + kHardLimitGrace;
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(hard_limit.count()));
    }
    // Zero-filled so that an empty first byte afterwards means curl wrote no message; it must stay
    // alive until perform returns.
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which matters when requests run off the main
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With max_redirects at zero a 3xx answer is returned as it is, ending Complete.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    // Below 1 byte per second for stall_limit seconds, curl ends with CURLE_OPERATION_TIMEDOUT,
    // which becomes Failed unless the deadline has also passed.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
    if (options.max_body_bytes != 0) {
        // A declared length over the limit fails before the body is read.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.max_body_bytes));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &progress);
    // Progress callbacks are off unless this is zero; without it check_deadline would never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &check_deadline);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);

    const CURLcode rc = curl_easy_perform(curl);
    // Stays 0 when no response head arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.status);
    // curl's own timeout counts as OverTime only once the deadline has passed; an earlier connect
    // or stall timeout stays Failed.
    const bool past_deadline =
        progress.over_time ||
        (rc == CURLE_OPERATION_TIMEDOUT && progress.deadline && Clock::now() >= *progress.deadline);
    if (progress.over_limit || rc == CURLE_FILESIZE_EXCEEDED) {
        transfer.end = HttpEnd::BodyOverLimit;
    } else if (past_deadline) {
        transfer.end = HttpEnd::OverTime;
    } else if (rc != CURLE_OK) {
        transfer.end = HttpEnd::Failed;
        transfer.failure = error_text[0] != '\0' ? error_text : curl_easy_strerror(rc);
    }
    return transfer;
}

Result<HttpResponse> http_get(const std::string& url, const HttpGetOptions& options) {
    HttpTransfer transfer = http_transfer(url, options);
    switch (transfer.end) {
    case HttpEnd::Complete:
        return HttpResponse{transfer.status, std::move(transfer.body)};
    case HttpEnd::Failed:
        return make_error(std::move(transfer.failure));
    case HttpEnd::BodyOverLimit:
        return make_error(fmt::format("body over {} bytes", options.max_body_bytes));
    case HttpEnd::OverTime:
        return make_error(fmt::format("no complete answer within {} ms", options.timeout.count()));
    }
    // Reached only if end holds a value outside the four enumerators.
    return make_error("unknown end of transfer");
}

} // namespace talvane
