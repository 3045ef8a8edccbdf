#include "database/eibi_download.hpp"

#include <chrono>
#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>
#include <mutex>

#include "database/eibi_schedule_line.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "platform/text_utf8.hpp"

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

// The transfer's state seen by curl's callbacks.
struct Transfer {
    std::string body;
    std::size_t max_body_bytes = 0;
    bool too_large = false;
    std::chrono::steady_clock::time_point deadline{};
    bool too_long = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (n > transfer->max_body_bytes - transfer->body.size()) {
        transfer->too_large = true;
        return 0; // stops the transfer
    }
    transfer->body.append(data, n);
    return n;
}

// Called by curl at least once a second, also while nothing arrives.
int check_deadline(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (std::chrono::steady_clock::now() >= transfer->deadline) {
        transfer->too_long = true;
        return 1; // stops the transfer
    }
    return 0;
}

// "64 Mio", "1.5 Mio", "1000 octets".
std::string size_text(std::size_t bytes) {
    if (bytes < (std::size_t{1} << 20)) {
        return fmt::format("{} octets", bytes);
    }
    return fmt::format("{:g} Mio", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

// "5 min", "90 s", "0.2 s".
std::string duration_text(std::chrono::milliseconds d) {
    if (d.count() > 0 && d.count() % 60'000 == 0) {
        return fmt::format("{} min", d.count() / 60'000);
    }
    return fmt::format("{:g} s", static_cast<double>(d.count()) / 1000.0);
}

Fetched fetch(const std::string& url, const EibiDownloadLimits& limits) {
    init_curl_once();
    Fetched result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        result.outcome = FetchOutcome::RequestFailed;
        result.failure = "curl_easy_init failed";
        return result;
    }
    Transfer transfer;
    transfer.max_body_bytes = limits.max_body_bytes;
    transfer.deadline = std::chrono::steady_clock::now() + limits.max_duration;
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
    // An announced length beyond the limit fails before the body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &check_deadline);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    auto failed = [&](std::string failure) {
        result.outcome = FetchOutcome::RequestFailed;
        result.failure = std::move(failure);
        return result;
    };
    // An error status fails the request before its body matters.
    if (status >= 400) {
        return failed(fmt::format("HTTP {}", status));
    }
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
        return failed(
            fmt::format("réponse de plus de {}, abandonnée", size_text(limits.max_body_bytes)));
    }
    if (transfer.too_long) {
        return failed(
            fmt::format("téléchargement arrêté après {}", duration_text(limits.max_duration)));
    }
    if (rc != CURLE_OK) {
        // The final answer's head arrived (a success status, not a redirect being followed):
        // what failed was reading its body.
        const bool head_received = status >= 200 && status < 300;
        failed(error_buffer[0] != '\0' ? std::string(error_buffer)
                                       : std::string(curl_easy_strerror(rc)));
        if (head_received) {
            result.outcome = FetchOutcome::BodyFailed;
        }
        return result;
    }
    // Only the schedule itself is a success: no content (204), a redirect without its
    // address (3xx) or any other status has nothing to import.
    if (status != 200) {
        return failed(fmt::format("HTTP {}", status));
    }
    result.body = std::move(transfer.body);
    return result;
}

// Calls `take` with every schedule line of the text, in order.
template <class Take>
void for_each_schedule_line(std::string_view text, Take take) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (auto parsed = parse_schedule_line(line)) {
            take(*parsed);
        }
    }
}

// Replaces the rows of table `eibi` with the schedule's lines; stops at the first statement
// that fails.
Status store_schedule(sql::Connection& conn, std::string_view text) {
    if (Status deleted = conn.exec("DELETE FROM eibi"); !deleted) {
        return deleted;
    }
    auto insert = conn.prepare(kInsertEibi);
    if (!insert) {
        return make_error(insert.error());
    }
    Status outcome;
    sql::Statement& stmt = insert.value();
    for_each_schedule_line(text, [&](const ScheduleLine& line) {
        // Beyond the SQL integer range a frequency cannot be stored: that line is left out.
        if (!outcome || !stmt.bind_uint64(1, line.frequency)) {
            return;
        }
        outcome = stmt.bind_text(2, line.station);
        if (outcome) {
            outcome = stmt.bind_text(3, line.time);
        }
        if (outcome) {
            outcome = stmt.bind_text(4, line.language);
        }
        if (outcome) {
            outcome = stmt.bind_text(5, line.target);
        }
        if (outcome) {
            outcome = stmt.execute();
        }
    });
    return outcome;
}

} // namespace

void download_eibi_schedule(EibiStatusSender status, UiContextHandle ui) {
    download_eibi_schedule_within(std::move(status), std::move(ui), EibiDownloadLimits{});
}

void download_eibi_schedule_within(EibiStatusSender status, UiContextHandle ui,
                                   EibiDownloadLimits limits) {
    StatusReporter report(status, ui);
    report.deliver("Téléchargement de la base EiBi (A26)...");

    const std::string server = address_setting(load_settings(), kEibiServerKey, kEibiServerDefault);
    Fetched fetched = fetch(server + kEibiSchedulePath, limits);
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

    // The lines whose frequency reads, whether or not their insert succeeds.
    std::uint32_t count = 0;
    for_each_schedule_line(text, [&](const ScheduleLine&) { ++count; });
    // A page that is not the schedule (a portal's HTML, another encoding, noise) must not
    // empty the table; only an empty answer is an empty schedule.
    if (count == 0 && !text.empty()) {
        report.deliver("Erreur : les données reçues ne contiennent aucune station EiBi.");
        return;
    }

    report.deliver("Importation dans SQLite (Transaction)...");
    auto db = open_db();
    if (!db) {
        report.deliver("Erreur : memories.db verrouillé.");
        return;
    }
    sql::TransactionStep failed_at;
    const Status stored = sql::run_transaction(
        db.value(), [&] { return store_schedule(db.value(), text); }, &failed_at);
    if (stored) {
        report.deliver(fmt::format("Succès ! {} stations enregistrées.", count));
    } else if (failed_at == sql::TransactionStep::Commit) {
        report.deliver("Erreur lors du commit final.");
    } else {
        report.deliver("Erreur de transaction SQLite.");
    }
}

} // namespace talvane
