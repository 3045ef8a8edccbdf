/*
 * Tests for the update check, with kProgramVersion as the running version (16.0.1, going by the
 * first case). find_newer_installer scans page text for "setup_talvane_v" followed by exactly
 * three numbers and ".exe". It offers the greatest version strictly newer than the running one,
 * with an address made of the page address plus a name rebuilt from the parsed numbers.
 * check_for_update fetches the page from a local test server and applies the same scan. It gives
 * no offer when the connection is refused, the status is 404 or the body exceeds kUpdatePageLimit.
 * page_of_prefixes and chunked build the bodies for the size cases.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "main/update_check.hpp"
#include "support/http_server.hpp"

namespace talvane {
namespace {

// The address ends in a slash, so appending the installer name gives the download address; the
// escaped space stays as written.
const std::string kPage = "https://downloads.example/download/Files/Icom%207300/";

// One page text and the offer expected from it; name labels each failure.
struct PageCase {
    const char* name;
    std::string page;
    std::optional<std::string> version; // the offered version, if any
    std::string installer;              // the installer name at the end of the address
};

// Versions compare number by number, not as text, so 16.0.10 beats 16.0.9. Wrong counts,
// non-digits, a minus sign, a component too large to parse, and versions not above the running one
// all give no offer.
TEST(UpdateCheck, FindsTheGreatestStrictlyNewerInstaller) {
    const PageCase cases[] = {
        {"only the running version", "<a href=\"setup_talvane_v16.0.1.exe\">", std::nullopt, ""},
        {"numbers compare as numbers", "setup_talvane_v16.0.9.exe setup_talvane_v16.0.10.exe",
         "16.0.10", "setup_talvane_v16.0.10.exe"},
        {"order on the page does not matter", "setup_talvane_v17.1.0.exe setup_talvane_v16.9.9.exe",
         "17.1.0", "setup_talvane_v17.1.0.exe"},
        {"two numbers", "setup_talvane_v17.0.exe", std::nullopt, ""},
        {"four numbers", "setup_talvane_v16.0.1.5.exe", std::nullopt, ""},
        {"not a number", "setup_talvane_v16.0.x.exe", std::nullopt, ""},
        {"signs and leading zeros are read", "setup_talvane_v+16.0.02.exe", "16.0.2",
         "setup_talvane_v16.0.2.exe"},
        {"a minus sign fails", "setup_talvane_v16.0.-3.exe", std::nullopt, ""},
        {"an older version", "setup_talvane_v15.9.99.exe", std::nullopt, ""},
        {"no .exe after the prefix", "setup_talvane_v99.0.0", std::nullopt, ""},
        // The scan resumes just past the prefix, so a broken name does not hide the next one.
        {"each prefix is examined", "setup_talvane_vX setup_talvane_v16.1.0.exe", "16.1.0",
         "setup_talvane_v16.1.0.exe"},
        {"overflow fails", "setup_talvane_v4294967296.0.0.exe", std::nullopt, ""},
    };
    for (const PageCase& c : cases) {
        const auto offer = find_newer_installer(c.page, kPage, kProgramVersion);
        // ASSERT stops the test before offer is dereferenced when its presence is wrong.
        ASSERT_EQ(offer.has_value(), c.version.has_value()) << c.name;
        if (offer) {
            EXPECT_EQ(offer->version_text, *c.version) << c.name;
            // The address uses the normalised version, so "v+16.0.02" yields
            // "setup_talvane_v16.0.2.exe" and not the spelling found on the page.
            EXPECT_EQ(offer->installer_address, kPage + c.installer) << c.name;
        }
    }
}

// Installer prefixes that never complete a name, filling `size` bytes up to a newer installer.
std::string page_of_prefixes(std::size_t size) {
    const std::string installer = "setup_talvane_v16.2.0.exe";
    const std::string unfinished = "setup_talvane_v1.";
    std::string page;
    page.reserve(size);
    // The loop stops when one more prefix would leave no room for the installer. With size 60, the
    // 17-byte prefix and the 25-byte installer: 0+17+25 and 17+17+25 fit, and 34+17+25=76 does
    // not, so two prefixes are added.
    while (page.size() + unfinished.size() + installer.size() <= size) {
        page += unfinished;
    }
    // Spaces fill the gap so the page is exactly `size` bytes and the installer ends on the last
    // byte; in the example above, 60-25-34 gives one space. `size` must be at least the
    // installer's 25 bytes.
    page.append(size - installer.size() - page.size(), ' ');
    return page + installer;
}

// The page is exactly kUpdatePageLimit bytes of unfinished prefixes, and the newer installer at
// its very end must still be found.
TEST(UpdateCheck, APageOfPrefixesIsScannedOnce) {
    const std::string page = page_of_prefixes(kUpdatePageLimit);
    const auto offer = find_newer_installer(page, kPage, kProgramVersion);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version_text, "16.2.0");
}

// A refused connection must give no offer and return in under four seconds.
TEST(UpdateCheck, NoServerMeansNoOfferWithinTheTimeout) {
    const auto started = std::chrono::steady_clock::now();
    // Port 9 on the loopback refuses at once.
    EXPECT_FALSE(check_for_update("http://127.0.0.1:9/download/Files/Icom%207300/", kProgramVersion)
                     .has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
}

// The same body as one chunk per 64 KiB, with no length announced.
test::HttpResponse chunked(const std::string& body) {
    test::HttpResponse response;
    response.headers.push_back({"Transfer-Encoding", "chunked"});
    constexpr std::size_t kChunk = 64 * 1024;
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        const std::string piece = body.substr(at, kChunk);
        response.body += fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
    }
    response.body += "0\r\n\r\n";
    return response;
}

// The chunked cases announce no length, so the limit must hold on the bytes actually received. At
// the limit the installer at the end is offered; one byte over gives no offer in chunked form.
TEST(UpdateCheck, APageOverTheLimitEndsTheCheckWithNoOffer) {
    struct Case {
        const char* name;
        std::size_t size;
        bool sent_in_chunks;
        bool offered;
    };
    const Case cases[] = {
        {"at the limit", kUpdatePageLimit, false, true},
        {"four times the limit", 4 * kUpdatePageLimit, false, false},
        {"at the limit, in chunks", kUpdatePageLimit, true, true},
        {"one byte over, in chunks", kUpdatePageLimit + 1, true, false},
        {"four times the limit, in chunks", 4 * kUpdatePageLimit, true, false},
    };
    for (const Case& c : cases) {
        const std::string body = page_of_prefixes(c.size);
        test::HttpResponse response;
        response.body = body;
        test::HttpServer server(c.sent_in_chunks ? chunked(body) : response);
        const auto offer = check_for_update(server.base_url() + kUpdatePagePath, kProgramVersion);
        EXPECT_EQ(offer.has_value(), c.offered) << c.name;
    }
}

// A 200 page offers only when it holds a newer installer, and a 404 body is ignored even though it
// names 99.0.0. In every case the first request must be a GET of the page path.
TEST(UpdateCheck, OffersOnlyANewerInstallerFromAPageThatAnswers) {
    struct Case {
        std::string body;
        int status;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"<a href=\"setup_talvane_v16.0.9.exe\">x</a> <a href=\"setup_talvane_v16.0.10.exe\">", 200,
         "16.0.10"},
        {"<a href=\"setup_talvane_v16.0.1.exe\">", 200, std::nullopt},
        {"setup_talvane_v99.0.0.exe", 404, std::nullopt},
    };
    for (const Case& c : cases) {
        test::HttpResponse response;
        response.status = c.status;
        response.body = c.body;
        test::HttpServer server(response);
        const std::string page = server.base_url() + kUpdatePagePath;
        const auto offer = check_for_update(page, kProgramVersion);
        ASSERT_EQ(offer.has_value(), c.version.has_value()) << c.body;
        if (offer) {
            EXPECT_EQ(offer->version_text, *c.version);
            // Only the first case offers, so the expected name is fixed to its newer installer.
            EXPECT_EQ(offer->installer_address, page + "setup_talvane_v16.0.10.exe");
        }
        ASSERT_FALSE(server.requests().empty());
        // The request target is the path after the server's base, with the escaped space kept.
        EXPECT_EQ(server.requests()[0], "GET /download/Files/Icom%207300/ HTTP/1.1");
    }
}

} // namespace
} // namespace talvane
