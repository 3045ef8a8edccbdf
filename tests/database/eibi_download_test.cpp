#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "database/eibi_download.hpp"
#include "database/memories.hpp"
#include "database/settings.hpp"
#include "raw_db.hpp"
#include "support/http_server.hpp"

namespace talvane {
namespace {

using test::HttpResponse;
using test::HttpServer;
using test::raw_exec;
using test::raw_rows;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kStart = "Téléchargement de la base EiBi (A26)...";
constexpr const char* kImporting = "Importation dans SQLite (Transaction)...";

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
        raw_exec("INSERT INTO eibi (frequency, station, time, language, target) VALUES "
                 "(1000, 'Earlier schedule', '0000-2400', 'E', 'Eu')");
    }

    static void use_server(const std::string& address) {
        ASSERT_TRUE(upsert_settings({{kEibiServerKey, address}}));
    }

    // Runs the download as the button does, on a thread of its own, and collects its texts.
    std::vector<std::string> run() {
        auto [sender, receiver] = make_channel<std::string>();
        std::thread worker(download_eibi_schedule, std::move(sender), ui_);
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
    // A trigger of another tool refuses one station: its line is counted all the same.
    raw_exec("CREATE TRIGGER refuse BEFORE INSERT ON eibi WHEN NEW.station = 'Refused' BEGIN "
             "SELECT RAISE(ABORT, 'refused'); END;");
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

    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Succès ! 7 stations enregistrées."}));
    EXPECT_EQ(ui_->repaints, 3);
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"GET /dx/sked-a26.csv HTTP/1.1"}));
    const Rows expected = {
        {"integer:5960000", "text:The Mighty KBC", "text:0000-2400", "text:E", "text:NAm"},
        {"integer:9400500", "text:Radio \"Bulgaria\"", "text:0600-0800", "text:F", "text:WEu"},
        {"integer:0", "text:Negative", "text:0000-0100", "text:E", "text:Eu"},
        {"integer:7000000", "text:Fraction", "text:1200-1300", "text:E", "text:Eu"},
        {"integer:7200000", "text:Bad \xEF\xBF\xBD byte", "text:1200-1300", "text:E", "text:Eu"},
    };
    EXPECT_EQ(eibi_rows(), expected);
}

TEST_F(DownloadTest, EmptyBodyEmptiesTheTable) {
    HttpServer server(HttpResponse{200, "OK", {}, "", {}});
    use_server(server.base_url());
    EXPECT_EQ(run(),
              (std::vector<std::string>{kStart, kImporting, "Succès ! 0 stations enregistrées."}));
    EXPECT_TRUE(eibi_rows().empty());
}

TEST_F(DownloadTest, FollowsARedirect) {
    HttpServer server([](const std::string& target) {
        if (target == "/dx/sked-a26.csv") {
            return HttpResponse{302, "Found", {{"Location", "/moved/sked.csv"}}, "", {}};
        }
        return HttpResponse{200, "OK", {}, "kHz;x\n15300;0000-2400;;F;RFI;F;Af\n", {}};
    });
    use_server(server.base_url());
    EXPECT_EQ(run().back(), "Succès ! 1 stations enregistrées.");
    EXPECT_EQ(server.requests().back(), "GET /moved/sked.csv HTTP/1.1");
}

TEST_F(DownloadTest, FailuresLeaveTheTableUnchanged) {
    const Rows before = eibi_rows();
    struct Case {
        const char* label;
        HttpServer::Handler handler; // none: a port where nothing listens
        std::string last_text_prefix;
    };
    const std::vector<Case> cases = {
        {"404",
         [](const std::string&) {
             return HttpResponse{404, "Not Found", {}, "kHz\n9400;0000-2400;;X;S;E;Eu\n", {}};
         },
         "Erreur réseau : HTTP 404"},
        {"500",
         [](const std::string&) {
             return HttpResponse{500, "Oops", {}, "", {}};
         },
         "Erreur réseau : HTTP 500"},
        {"redirect loop",
         [](const std::string&) {
             return HttpResponse{301, "Moved", {{"Location", "/dx/sked-a26.csv"}}, "", {}};
         },
         "Erreur réseau : "},
        {"body cut short",
         [](const std::string&) {
             return HttpResponse{200, "OK", {}, "9400;0000-2400;;X;S;E;Eu\n", 100000};
         },
         "Erreur lors de la lecture des données réseau."},
        {"connection refused", nullptr, "Erreur réseau : "},
    };
    for (const Case& c : cases) {
        std::optional<HttpServer> server;
        if (c.handler) {
            server.emplace(c.handler);
            use_server(server->base_url());
        } else {
            use_server("http://127.0.0.1:" + std::to_string(test::closed_local_port()));
        }
        ui_->repaints = 0;
        const std::vector<std::string> texts = run();
        ASSERT_EQ(texts.size(), 2u) << c.label;
        EXPECT_EQ(texts[0], kStart) << c.label;
        EXPECT_EQ(texts[1].rfind(c.last_text_prefix, 0), 0u) << c.label << ": " << texts[1];
        EXPECT_GT(texts[1].size(), std::string("Erreur réseau : ").size()) << c.label;
        EXPECT_EQ(ui_->repaints, 2) << c.label;
        EXPECT_EQ(eibi_rows(), before) << c.label;
    }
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
    EXPECT_EQ(ui_->repaints, 0);
    EXPECT_EQ(eibi_rows(),
              (Rows{{"integer:9400000", "text:Alone", "text:0000-2400", "text:E", "text:Eu"}}));
}

TEST_F(DownloadTest, UnopenableDatabaseAfterTheDownload) {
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
    EXPECT_EQ(ui_->repaints, 3);
}

} // namespace
} // namespace talvane
