#include "database/eibi_download.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>
#include <mutex>

#include "database/eibi_schedule_line.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "database/text_utf8.hpp"

namespace talvane {

namespace {

constexpr const char* kInsertEibi =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";

// A dead or stalled server must not keep the thread forever.
constexpr long kConnectTimeoutSeconds = 15;
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;
constexpr long kMaxRedirects = 5;

class StatusReporter {
public:
    StatusReporter(EibiStatusSender& status, const UiContextHandle& ui)
        : status_(status), ui_(ui) {}

    // A text the window no longer receives is dropped, and the work goes on.
    void deliver(std::string text) {
        if (status_.send(std::move(text)) && ui_) {
            ui_->request_repaint();
        }
    }

private:
    EibiStatusSender& status_;
    const UiContextHandle& ui_;
};

enum class FetchOutcome { Ok, RequestFailed, BodyFailed };

struct Fetched {
    FetchOutcome outcome = FetchOutcome::Ok;
    std::string body;
    std::string failure; // for RequestFailed
};

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string server_address() {
    const SettingsMap settings = load_settings();
    auto it = settings.find(kEibiServerKey);
    std::string address = it != settings.end() ? it->second : kEibiServerDefault;
    // The path is appended with its own slash.
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
    }
    return address;
}

Fetched fetch(const std::string& url) {
    init_curl_once();
    Fetched result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.outcome = FetchOutcome::RequestFailed;
        result.failure = "curl_easy_init failed";
        return result;
    }
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &result.body);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // An error status fails the request before its body matters.
    if (status >= 400) {
        result.outcome = FetchOutcome::RequestFailed;
        result.failure = fmt::format("HTTP {}", status);
        return result;
    }
    if (rc != CURLE_OK) {
        // The final answer's head arrived (a success status, not a redirect being followed):
        // what failed was reading its body.
        const bool head_received = status >= 200 && status < 300;
        result.outcome = head_received ? FetchOutcome::BodyFailed : FetchOutcome::RequestFailed;
        result.failure = error_buffer[0] != '\0' ? std::string(error_buffer)
                                                 : std::string(curl_easy_strerror(rc));
        return result;
    }
    return result;
}

} // namespace

void download_eibi_schedule(EibiStatusSender status, UiContextHandle ui) {
    StatusReporter report(status, ui);
    report.deliver("Téléchargement de la base EiBi (A26)...");

    Fetched fetched = fetch(server_address() + kEibiSchedulePath);
    if (fetched.outcome == FetchOutcome::RequestFailed) {
        report.deliver(fmt::format("Erreur réseau : {}", fetched.failure));
        return;
    }
    if (fetched.outcome == FetchOutcome::BodyFailed) {
        report.deliver("Erreur lors de la lecture des données réseau.");
        return;
    }
    const std::string text = decode_utf8_lossy(fetched.body);
    fetched.body = std::string();

    report.deliver("Importation dans SQLite (Transaction)...");
    auto db = open_db();
    if (!db) {
        report.deliver("Erreur : memories.db verrouillé.");
        return;
    }
    sql::Connection& conn = db.value();
    if (!conn.exec("BEGIN DEFERRED")) {
        report.deliver("Erreur de transaction SQLite.");
        return;
    }
    (void)conn.exec("DELETE FROM eibi");

    std::uint32_t count = 0;
    {
        std::optional<sql::Statement> insert;
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::size_t lf = rest.find('\n');
            std::string_view line = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
            if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            auto parsed = parse_schedule_line(line);
            if (!parsed) {
                continue;
            }
            // A failure to prepare, bind or run leaves the line out but it is still counted.
            if (!insert) {
                if (auto prepared = conn.prepare(kInsertEibi)) {
                    insert.emplace(std::move(prepared).value());
                }
            }
            if (insert && insert->bind_uint64(1, parsed->frequency) &&
                insert->bind_text(2, parsed->station) && insert->bind_text(3, parsed->time) &&
                insert->bind_text(4, parsed->language) && insert->bind_text(5, parsed->target)) {
                (void)insert->execute();
            }
            ++count;
        }
    }
    const Status committed = conn.exec("COMMIT");
    if (conn.in_transaction()) {
        (void)conn.exec("ROLLBACK");
    }
    if (committed) {
        report.deliver(fmt::format("Succès ! {} stations enregistrées.", count));
    } else {
        report.deliver("Erreur lors du commit final.");
    }
}

} // namespace talvane
