/*
 * Serves canned HTTP answers on a loopback socket from one background thread that the constructor
 * starts. serve polls the listener, accepts one connection at a time and hands it to answer.
 * answer reads up to the blank line that ends the head, records the request line under mutex_,
 * passes the request target to the handler and writes the response, either whole or one byte at a
 * time. The destructor sets stopping_ and joins the thread before closing the listener, so the
 * thread never polls a closed descriptor. closed_local_port uses the same loopback binding only to
 * learn a port number.
 */
#include "support/http_server.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace talvane::test {

namespace {

int bind_loopback(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free ephemeral port; getsockname then reads back which one it
    // chose, and the caller gets it through the reference.
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

void send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a client that has already closed fail with an error instead
        // of raising SIGPIPE, which would end the test process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

HttpServer::HttpServer(HttpResponse response)
    : HttpServer(
          Handler([response = std::move(response)](const std::string&) { return response; })) {}

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = bind_loopback(port_);
    if (::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen failed");
    }
    // The thread starts last, once listener_ and port_ are set, because serve reads listener_
    // straight away.
    thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string HttpServer::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> HttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpServer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // A short poll keeps shutdown prompt without any wake-up machinery.
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        answer(client);
        ::close(client);
    }
}

void HttpServer::answer(int client) {
    std::string head;
    char buffer[4096];
    // The head may arrive in several pieces. A client that stays silent for 5 seconds or closes
    // first gets no answer, and its request is not recorded.
    while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd p{client, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            return;
        }
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return;
        }
        head.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string request_line = head.substr(0, head.find("\r\n"));
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request_line);
    }
    std::string target;
    const std::size_t first = request_line.find(' ');
    // For "GET /a HTTP/1.1", first is 3 and second is 6, so target becomes "/a". A line with fewer
    // than two spaces leaves target empty.
    const std::size_t second = request_line.find(' ', first + 1);
    if (first != std::string::npos && second != std::string::npos) {
        target = request_line.substr(first + 1, second - first - 1);
    }
    const HttpResponse response = handler_(target);
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason +
                      "\r\nConnection: close\r\n";
    // A declared_length above the body size, say 100 for a 10-byte body, leaves the client waiting
    // for 90 more bytes when the connection closes.
    if (!response.unannounced_length) {
        out += "Content-Length: " +
               std::to_string(response.declared_length.value_or(response.body.size())) + "\r\n";
    }
    for (const auto& [name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "\r\n";
    if (response.byte_interval.count() == 0) {
        out += response.body;
        send_all(client, out);
    } else {
        send_all(client, out);
        // With a 100 ms interval, a 10-byte body takes about one second. stopping_ is checked
        // before each byte, so the destructor does not wait for the whole body.
        for (const char byte : response.body) {
            std::this_thread::sleep_for(response.byte_interval);
            // The client gave up, or the server is closing.
            if (stopping_ || ::send(client, &byte, 1, MSG_NOSIGNAL) != 1) {
                return;
            }
        }
    }
    ::shutdown(client, SHUT_WR);
}

std::uint16_t closed_local_port() {
    std::uint16_t port = 0;
    const int fd = bind_loopback(port);
    ::close(fd);
    return port;
}

} // namespace talvane::test
