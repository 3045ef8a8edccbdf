// A small HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, one thread, canned
// answers chosen per request target. Each connection gets one answer and is then closed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace talvane::test {

struct HttpResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Announce this Content-Length instead of the body's size, then close after the body:
    // a larger value makes a transfer that ends early.
    std::optional<std::size_t> declared_length;
    // No Content-Length at all: the body ends when the connection closes.
    bool unannounced_length = false;
    // Above zero: the body goes out one byte at a time with this pause before each byte, as a
    // server that hardly moves.
    std::chrono::milliseconds byte_interval{0};
};

class HttpServer {
public:
    using Handler = std::function<HttpResponse(const std::string& target)>;

    // Answers every request with the same response.
    explicit HttpServer(HttpResponse response);
    explicit HttpServer(Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string base_url() const;
    // Request lines received so far, as "GET /path HTTP/1.1".
    std::vector<std::string> requests() const;

private:
    void serve();
    void answer(int client);

    Handler handler_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound once to learn it, then closed), so that a
// connection there is refused.
std::uint16_t closed_local_port();

} // namespace talvane::test
