/*
 * Tests the EiBi schedule download end to end: each test stores a local HTTP server's address as
 * the EiBi server setting, runs the download on its own thread with a string channel, then checks
 * the status texts sent, the repaint count and the rows of the eibi table. SetUp seeds one earlier
 * row, so a failed download can be shown to leave it intact and a successful one to replace it.
 * DownloadFailure runs one test per kFailures entry, each pairing a server answer with the
 * expected start of the final text and optional limits. Other tests cover a failing insert, a
 * write-locked database, the default server through http_proxy, a dropped receiver and a database
 * file gone mid-download.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "database/eibi_download.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "database/text_bound.hpp"
#include "raw_db.hpp"
#include "support/http_server.hpp"
#include "support/param_name.hpp"

namespace talvane {
namespace {

using test::HttpResponse;
using test::HttpServer;
using test::raw_exec;
using test::raw_rows;
using Rows = std::vector<std::vector<std::string>>;
using test::PrintTo;

// kStart opens every run shown; kImporting follows only once a body was accepted, so no failure
// case in kFailures ever sees it.
constexpr const char* kStart = "Téléchargement de la base EiBi (A26)...";
constexpr const char* kImporting = "Importation dans SQLite (Transaction)...";

// Counts both kinds of repaint request alike. The worker thread increments the count, hence the
// atomic. The tests expect one repaint per text sent: 3 on success, 2 on a network failure, 0 when
// nobody receives.
class CountingUi : public UiContext {
public:
    void request_repaint() override { ++repaints; }
    void request_repaint_after(std::chrono::milliseconds) override { ++repaints; }
    std::atomic<int> repaints{0};
};

class DownloadTest : public test::DatabaseTest {
protected:
    void SetUp() override {
        init_db();
        // The earlier schedule: success must replace it and every failure must keep it.
        raw_exec("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
                 "(1000, 'Earlier schedule', '0000-2400', 'E', 'Eu')");
    }

    static void use_server(const std::string& address) {
        ASSERT_TRUE(upsert_settings({{kEibiServerKey, address}}));
    }

    // Runs the download as the button does, on a thread of its own, and collects its texts.
    std::vector<std::string> run(EibiDownloadLimits limits = {}) {
        auto [sender, receiver] = make_channel<std::string>();
        // The thread is joined before the receiver is drained, so try_recv sees every text the
        // worker sent and the loop ends at the first empty result.
        std::thread worker(download_eibi_schedule_within, std::move(sender), ui_, limits);
        worker.join();
        std::vector<std::string> texts;
        while (auto text = receiver.try_recv()) {
            texts.push_back(*text);
        }
        return texts;
    }

    static Rows eibi_rows() {
        return raw_rows("SELECT frequency, station, time, language, target FROM eibi ORDER BY id");
    }

    std::shared_ptr<CountingUi> ui_ = std::make_shared<CountingUi>();
};

TEST_F(DownloadTest, ImportsTheScheduleAndCountsTheLinesItRead) {
    // Traced: 5960 kHz becomes 5960000 and 9400.5 becomes 9400500. -5 is stored as 0 and 7000.0009
    // as 7000000. Blank lines, the six-field line, "abc", 1e16 (beyond SQL integers once scaled)
    // and the second "kHz" line store nothing. Fields are trimmed and inner quotes kept, and the
    // \xFF byte becomes U+FFFD. Six rows are stored while the text reports 7.
    const std::string body = "kHz;Time(UTC);Days;ITU;Station;Lng;Target;Remarks;P;Start;Stop\r\n"
                             "5960;0000-2400;;CAN;The Mighty KBC;E;NAm;;1;;\r\n"
                             " 9400.5 ; 0600-0800 ;;BUL; Radio \"Bulgaria\" ; F ; WEu ;extra\n"
                             "\n"
                             "   \t\r\n"
                             "6000;0000-0100;;ROU;Six fields;E\n"
                             "abc;0000-0100;;ROU;Not a number;E;Eu\n"
                             "-5;0000-0100;;X;Negative;E;Eu\n"
                             "7000.0009;1200-1300;;X;Fraction;E;Eu\n"
                             "7100;1200-1300;;X;Refused;E;Eu\n"
                             "1e16;1200-1300;;X;Beyond SQL integers;E;Eu\n"
                             "kHz again;a;b;c;d;e;f\n"
                             "7200;1200-1300;;X;Bad \xFF byte;E;Eu";
    HttpServer server(HttpResponse{200, "OK", {}, body, {}});
    use_server(server.base_url() + "/"); // a trailing slash is not doubled

    // Three texts, each with one repaint, and exactly one request for the schedule path.
    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Succès ! 7 stations enregistrées."}));
    EXPECT_EQ(ui_->repaints, 3);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /dx/sked-a26.csv HTTP/1.1"}));
    const Rows expected = {
        {"integer:5960000", "text:The Mighty KBC", "text:0000-2400", "text:E", "text:NAm"},
        {"integer:9400500", "text:Radio \"Bulgaria\"", "text:0600-0800", "text:F", "text:WEu"},
        {"integer:0", "text:Negative", "text:0000-0100", "text:E", "text:Eu"},
        {"integer:7000000", "text:Fraction", "text:1200-1300", "text:E", "text:Eu"},
        {"integer:7100000", "text:Refused", "text:1200-1300", "text:E", "text:Eu"},
        {"integer:7200000", "text:Bad \xEF\xBF\xBD byte", "text:1200-1300", "text:E", "text:Eu"},
    };
    EXPECT_EQ(eibi_rows(), expected);
}

// An empty body counts as a valid schedule of zero stations and empties the table. A body holding
// only the header line is instead refused (see kFailures).
TEST_F(DownloadTest, EmptyBodyEmptiesTheTable) {
    HttpServer server(HttpResponse{200, "OK", {}, "", {}});
    use_server(server.base_url());
    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Succès ! 0 stations enregistrées."}));
    EXPECT_TRUE(eibi_rows().empty());
}

// A station name of megabytes is stored within the bound of every stored text, and the final
// text says how many texts were cut.
TEST_F(DownloadTest, CutsOverlongTextsAndSaysHowMany) {
    // kMaxStoredTextBytes - 1 bytes of 's' followed by the two-byte "é". Cutting at the bound
    // would split the "é", so the stored name is the 4095 's' bytes. The second row, "R6", stays 2
    // bytes and sorts first by frequency.
    const std::string station =
        std::string(kMaxStoredTextBytes - 1, 's') + "é" + std::string(10u << 20, 'x');
    HttpServer server(HttpResponse{
        200, "OK", {}, "15300;0000-2400;;F;" + station + ";F;Af\n6000;0000-0100;;X;R6;E;Eu\n", {}});
    use_server(server.base_url());
    EXPECT_EQ(run().back(), "Succès ! 2 stations enregistrées. (1 texte tronqué à 4096 octets)");
    EXPECT_EQ(raw_rows("SELECT length(CAST(station AS BLOB)) FROM eibi ORDER BY frequency"),
              (Rows{{"integer:2"}, {"integer:4095"}}));
}

TEST_F(DownloadTest, FollowsARedirect) {
    HttpServer server([](const std::string& target) {
        if (target == "/dx/sked-a26.csv") {
            // A relative Location; the second request must go to this path on the same server. The
            // "kHz;x" line in the answer is skipped as a header.
            return HttpResponse{302, "Found", {{"Location", "/moved/sked.csv"}}, "", {}};
        }
        return HttpResponse{200, "OK", {}, "kHz;x\n15300;0000-2400;;F;RFI;F;Af\n", {}};
    });
    use_server(server.base_url());
    EXPECT_EQ(run().back(), "Succès ! 1 station enregistrée.");
    EXPECT_EQ(server.requests().back(), "GET /moved/sked.csv HTTP/1.1");
}

struct FailureCase {
    const char* label;
    // handler is tried as a bool; empty means the test points at a closed local port.
    HttpServer::Handler handler; // none: a port where nothing listens
    std::string last_text_prefix;
    // Default limits unless a case sets a body or time cap.
    EibiDownloadLimits limits = {};
};
HttpServer::Handler answer(HttpResponse response) {
    // The response is captured by value, and the same answer is given to every request target.
    return [response](const std::string&) { return response; };
}

// A byte-order mark and then each ASCII byte followed by a zero byte. The schedule line, present
// in the body, must still not be recognised.
std::string utf16le(std::string_view ascii) {
    std::string out = "\xFF\xFE";
    for (const char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string random_bytes(std::size_t n) {
    // A fixed seed gives the same megabyte on every run.
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (char& c : out) {
        c = static_cast<char>(byte(rng));
    }
    return out;
}

constexpr const char* kScheduleLine = "9400;0000-2400;;X;S;E;Eu\n";
constexpr const char* kNoStation =
    "Erreur : les données reçues ne contiennent aucune station EiBi.";

EibiDownloadLimits body_cap(std::size_t bytes) {
    EibiDownloadLimits limits;
    limits.max_body_bytes = bytes;
    return limits;
}

EibiDownloadLimits time_cap(std::chrono::milliseconds d) {
    EibiDownloadLimits limits;
    limits.max_duration = d;
    return limits;
}

// Schedule lines, `n` bytes or a little more.
std::string schedule_of(std::size_t n) {
    std::string body;
    while (body.size() < n) {
        body += kScheduleLine;
    }
    return body;
}

// Each entry names the case, the server answer, the expected start of the second and last text,
// and any limits. A 404 carrying a schedule and the 2xx codes other than 200 still fail. A
// captive-portal page, UTF-16 text, random bytes and a header-only body all end in kNoStation.
const FailureCase kFailures[] = {
    {"404", answer({404, "Not Found", {}, std::string("kHz\n") + kScheduleLine, {}}),
     "Erreur réseau : HTTP 404"},
    {"500", answer({500, "Oops", {}, "", {}}), "Erreur réseau : HTTP 500"},
    {"redirect loop", answer({301, "Moved", {{"Location", "/dx/sked-a26.csv"}}, "", {}}),
     "Erreur réseau : "},
    {"body cut short", answer({200, "OK", {}, kScheduleLine, 100000}),
     "Erreur lors de la lecture des données réseau."},
    {"connection refused", nullptr, "Erreur réseau : "},
    {"204 no content", answer({204, "No Content", {}, "", {}}), "Erreur réseau : HTTP 204"},
    {"302 without Location", answer({302, "Found", {}, "", {}}), "Erreur réseau : HTTP 302"},
    {"203 with a schedule", answer({203, "Non-Authoritative", {}, kScheduleLine, {}}),
     "Erreur réseau : HTTP 203"},
    {"captive portal page",
     answer({200,
             "OK",
             {{"Content-Type", "text/html"}},
             "<!DOCTYPE html>\n<html><head><title>Wi-Fi</title></head>\n<body><p>Accept the "
             "terms; then retry.</p></body></html>\n",
             {}}),
     kNoStation},
    {"UTF-16 schedule",
     answer({200, "OK", {}, utf16le(std::string("kHz;Time\r\n") + kScheduleLine), {}}), kNoStation},
    {"1 MB of random bytes", answer({200, "OK", {}, random_bytes(1'000'000), {}}), kNoStation},
    {"only the header line", answer({200, "OK", {}, "kHz;Time(UTC);Days;ITU;Station\n", {}}),
     kNoStation},
    {"announced body over the cap", answer({200, "OK", {}, schedule_of((1 << 20) + 1), {}}),
     "Erreur réseau : réponse de plus de 1 Mio, abandonnée", body_cap(1 << 20)},
    {"unannounced body over the cap", answer({200, "OK", {}, schedule_of((1 << 20) + 1), {}, true}),
     "Erreur réseau : réponse de plus de 1 Mio, abandonnée", body_cap(1 << 20)},
    {"server that hardly moves",
     answer({200, "OK", {}, schedule_of(200), {}, false, std::chrono::milliseconds(50)}),
     "Erreur réseau : téléchargement arrêté après 1.5 s",
     time_cap(std::chrono::milliseconds(1500))},
};

// Inherits DownloadTest::SetUp, so the seeded row is there to compare against.
class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, LeavesTheTableUnchanged) {
    const FailureCase& c = GetParam();
    const Rows before = eibi_rows();
    std::optional<HttpServer> server;
    if (c.handler) {
        server.emplace(c.handler);
        use_server(server->base_url());
    } else {
        // Nothing listens on this port, so the connection is refused.
        use_server("http://127.0.0.1:" + std::to_string(test::closed_local_port()));
    }
    const std::vector<std::string> texts = run(c.limits);
    // Exactly two texts: failures stop before the import step, so kImporting is never sent.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], kStart);
    // rfind from position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(texts[1].rfind(c.last_text_prefix, 0), 0u) << texts[1];
    // Every error text must carry more than the bare "Erreur réseau : " lead, so that a reason
    // follows it.
    EXPECT_GT(texts[1].size(), std::string("Erreur réseau : ").size());
    EXPECT_EQ(ui_->repaints, 2);
    EXPECT_EQ(eibi_rows(), before);
}

INSTANTIATE_TEST_SUITE_P(Answers, DownloadFailure, ::testing::ValuesIn(kFailures), test::ByLabel());

// A statement that fails inside the transaction (here a trigger of another tool) stops the
// import: the earlier schedule stays whole.
TEST_F(DownloadTest, AFailedInsertRollsTheWholeImportBack) {
    // Aborts only on the middle line. The KBC row inserted before it must be undone with the rest
    // of the import.
    raw_exec("CREATE TRIGGER refuse BEFORE INSERT ON eibi WHEN NEW.station = 'Refused' BEGIN "
             "SELECT RAISE(ABORT, 'refused'); END;");
    const Rows before = eibi_rows();
    HttpServer server(HttpResponse{200,
                                   "OK",
                                   {},
                                   "5960;0000-2400;;CAN;KBC;E;NAm\n"
                                   "7100;1200-1300;;X;Refused;E;Eu\n"
                                   "9400;0000-2400;;X;After;E;Eu\n",
                                   {}});
    use_server(server.base_url());
    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Erreur de transaction SQLite."}));
    EXPECT_EQ(eibi_rows(), before);
}

// A database locked by another writer costs one busy timeout, not one per line.
TEST_F(DownloadTest, ALockedDatabaseFailsOnceAndKeepsTheTable) {
    const Rows before = eibi_rows();
    // 2000 bytes of schedule is 80 lines. One error overall is expected, not one per line.
    HttpServer server(HttpResponse{200, "OK", {}, schedule_of(2000), {}});
    use_server(server.base_url());
    test::RawConnection lock(test::kHoldWriteLock);
    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Erreur de transaction SQLite."}));
    // Released before reading the table back, so the check itself is not blocked by the lock.
    lock.close();
    EXPECT_EQ(eibi_rows(), before);
}

// A blank address setting falls back to the publisher's server: the request reaches the
// local server standing in as the HTTP proxy.
TEST_F(DownloadTest, ABlankServerSettingUsesTheDefaultServer) {
    HttpServer proxy(HttpResponse{200, "OK", {}, kScheduleLine, {}});
    // Spaces and a tab alone count as blank.
    use_server(" \t ");
    const char* earlier = std::getenv("http_proxy");
    const std::optional<std::string> kept =
        earlier ? std::optional<std::string>(earlier) : std::nullopt;
    ::setenv("http_proxy", proxy.base_url().c_str(), 1);
    const std::vector<std::string> texts = run();
    if (kept) {
        ::setenv("http_proxy", kept->c_str(), 1);
    } else {
        ::unsetenv("http_proxy");
    }
    EXPECT_EQ(texts.back(), "Succès ! 1 station enregistrée.");
    // Through a proxy the request line carries the full address of the default server, followed by
    // the schedule path.
    EXPECT_EQ(proxy.requests(), (std::vector<std::string>{std::string("GET ") + kEibiServerDefault +
                                                          kEibiSchedulePath + " HTTP/1.1"}));
}

TEST_F(DownloadTest, WorkGoesOnWhenNobodyListens) {
    HttpServer server(HttpResponse{200, "OK", {}, "9400;0000-2400;;X;Alone;E;Eu\n", {}});
    use_server(server.base_url());
    {
        auto [sender, receiver] = make_channel<std::string>();
        { auto gone = std::move(receiver); }
        std::thread worker(download_eibi_schedule, std::move(sender), ui_);
        worker.join();
    }
    // No repaints were requested, yet the schedule was still stored.
    EXPECT_EQ(ui_->repaints, 0);
    EXPECT_EQ(eibi_rows(),
              (Rows{{"integer:9400000", "text:Alone", "text:0000-2400", "text:E", "text:Eu"}}));
}

TEST_F(DownloadTest, ADatabaseThatCannotBeOpenedAfterTheDownloadIsReportedLocked) {
    // The server swaps memories.db for a directory while answering, so the address setting
    // still reads but the import cannot open the file.
    HttpServer server([](const std::string&) {
        for (const char* f : {"memories.db", "memories.db-wal", "memories.db-shm"}) {
            std::filesystem::remove(f);
        }
        std::filesystem::create_directory("memories.db");
        return HttpResponse{200, "OK", {}, "9400;0000-2400;;X;S;E;Eu\n", {}};
    });
    use_server(server.base_url());
    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Erreur : memories.db verrouillé."}));
    // Three repaints match the three texts: the import step was reached before the open failed.
    EXPECT_EQ(ui_->repaints, 3);
}

} // namespace
} // namespace talvane
