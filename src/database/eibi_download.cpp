#include "database/eibi_download.hpp"

#include <chrono>
#include <fmt/format.h>
#include <vector>

#include "database/count_text.hpp"
#include "database/eibi_schedule_line.hpp"
#include "database/settings.hpp"
#include "database/sqlite.hpp"
#include "database/text_bound.hpp"
#include "platform/http_client.hpp"
#include "platform/text_utf8.hpp"

namespace talvane {

namespace {

constexpr const char* kInsertEibi =
    "INSERT INTO eibi (frequency, station, time, language, target) VALUES (?1, ?2, ?3, ?4, ?5)";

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
    // The other limits keep a dead or stalled server from holding the thread: 15 s to connect,
    // 60 s below one byte a second, five redirects.
    HttpGetOptions options;
    options.timeout = limits.max_duration;
    options.max_body_bytes = limits.max_body_bytes;
    HttpTransfer transfer = http_transfer(url, options);

    Fetched result;
    auto failed = [&](std::string failure) {
        result.outcome = FetchOutcome::RequestFailed;
        result.failure = std::move(failure);
        return result;
    };
    // An error status fails the request before its body matters.
    if (transfer.status >= 400) {
        return failed(fmt::format("HTTP {}", transfer.status));
    }
    switch (transfer.end) {
    case HttpEnd::BodyOverLimit:
        return failed(
            fmt::format("réponse de plus de {}, abandonnée", size_text(limits.max_body_bytes)));
    case HttpEnd::OverTime:
        return failed(
            fmt::format("téléchargement arrêté après {}", duration_text(limits.max_duration)));
    case HttpEnd::Failed:
        failed(std::move(transfer.failure));
        // The final answer's head arrived (a success status, not a redirect being followed):
        // what failed was reading its body.
        if (transfer.status >= 200 && transfer.status < 300) {
            result.outcome = FetchOutcome::BodyFailed;
        }
        return result;
    case HttpEnd::Complete:
        break;
    }
    // Only the schedule itself is a success: no content (204), a redirect without its
    // address (3xx) or any other status has nothing to import.
    if (transfer.status != 200) {
        return failed(fmt::format("HTTP {}", transfer.status));
    }
    result.body = std::move(transfer.body);
    return result;
}

// The schedule lines of the text, in order, as views into it.
std::vector<ScheduleLine> schedule_lines(std::string_view text) {
    std::vector<ScheduleLine> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (auto parsed = parse_schedule_line(line)) {
            lines.push_back(*parsed);
        }
    }
    return lines;
}

// The text within the stored bound, counted in `cut` when it had to be cut.
std::string_view bounded(std::string_view text, std::size_t& cut) {
    const std::string_view kept = utf8_prefix(text, kMaxStoredTextBytes);
    cut += kept.size() != text.size() ? 1 : 0;
    return kept;
}

// Replaces the rows of table `eibi` with the schedule's lines, their texts bounded (counted in
// `cut`); stops at the first statement that fails.
Status store_schedule(sql::Connection& conn, const std::vector<ScheduleLine>& lines,
                      std::size_t& cut) {
    if (Status deleted = conn.exec("DELETE FROM eibi"); !deleted) {
        return deleted;
    }
    auto insert = conn.prepare(kInsertEibi);
    if (!insert) {
        return make_error(insert.error());
    }
    Status outcome;
    sql::Statement& stmt = insert.value();
    for (const ScheduleLine& line : lines) {
        if (!outcome) {
            break;
        }
        // Beyond the SQL integer range a frequency cannot be stored: that line is left out.
        if (!stmt.bind_uint64(1, line.frequency)) {
            continue;
        }
        outcome = stmt.bind_text(2, bounded(line.station, cut));
        if (outcome) {
            outcome = stmt.bind_text(3, bounded(line.time, cut));
        }
        if (outcome) {
            outcome = stmt.bind_text(4, bounded(line.language, cut));
        }
        if (outcome) {
            outcome = stmt.bind_text(5, bounded(line.target, cut));
        }
        if (outcome) {
            outcome = stmt.execute();
        }
    }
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

    // The lines whose frequency reads, counted whether or not their insert succeeds.
    const std::vector<ScheduleLine> lines = schedule_lines(text);
    const auto count = static_cast<std::uint32_t>(lines.size());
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
    std::size_t cut = 0;
    const Status stored = sql::run_transaction(
        db.value(),
        [&] {
            cut = 0;
            return store_schedule(db.value(), lines, cut);
        },
        &failed_at);
    if (stored) {
        const std::string note = cut == 0 ? std::string() : " (" + cut_texts_text(cut) + ")";
        report.deliver(fmt::format("Succès ! {}.{}",
                                   counted(count, "station enregistrée", "stations enregistrées"),
                                   note));
    } else if (failed_at == sql::TransactionStep::Commit) {
        report.deliver("Erreur lors du commit final.");
    } else {
        report.deliver("Erreur de transaction SQLite.");
    }
}

} // namespace talvane
