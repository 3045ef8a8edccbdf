#include "platform/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <mutex>

namespace talvane {

namespace {

struct BodySink {
    std::string& body;
    std::size_t limit; // zero: none
    bool over_limit = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<BodySink*>(user);
    const std::size_t n = size * count;
    if (sink.limit != 0 && n > sink.limit - sink.body.size()) {
        // Answering less than was given makes curl end the transfer.
        sink.over_limit = true;
        return 0;
    }
    sink.body.append(data, n);
    return n;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

Result<HttpResponse> http_get(const std::string& url, const HttpGetOptions& options) {
    init_curl_once();
    CURL* curl = curl_easy_init();
    if (!curl) {
        return make_error("curl_easy_init failed");
    }
    HttpResponse response;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    if (options.timeout.count() > 0) {
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    }
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_limit.count()));
    BodySink sink{response.body, options.max_body_bytes};
    if (options.max_body_bytes != 0) {
        // A declared length over the limit fails before the body is read.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.max_body_bytes));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    }
    curl_easy_cleanup(curl);
    if (sink.over_limit || rc == CURLE_FILESIZE_EXCEEDED) {
        return make_error(fmt::format("body over {} bytes", options.max_body_bytes));
    }
    if (rc != CURLE_OK) {
        return make_error(error_text[0] ? error_text : curl_easy_strerror(rc));
    }
    return response;
}

} // namespace talvane
