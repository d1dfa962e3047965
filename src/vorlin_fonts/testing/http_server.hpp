// A small HTTP/1.1 server on 127.0.0.1 for the tests of downloads: fixed answers per request
// target, large bodies made on the fly (optionally chunked), and a log of what was asked.
// Header-only, so that only test binaries carry it. Listens only on the loopback address and
// stops (joining every thread) when destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/core.h>

namespace vorlin_fonts::testing {

struct Response {
    int status = 200;
    std::string body = {};
    bool chunked = false;
    // When not zero, the body is this many bytes of 'x' made while sending (for size limits).
    std::uint64_t generated_bytes = 0;
    std::vector<std::pair<std::string, std::string>> headers = {};
};

class HttpServer {
public:
    // Answers for targets without a route; the default is 404.
    using Handler = std::function<std::optional<Response>(const std::string& target)>;

    HttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        accepter_ = std::thread([this] { accept_loop(); });
    }

    ~HttpServer() {
        stopping_ = true;
        if (accepter_.joinable()) accepter_.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            connections.swap(connections_);
        }
        for (auto& connection : connections) connection.join();
        if (listener_ >= 0) ::close(listener_);
    }

    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool listening() const { return listener_ >= 0; }
    std::string base_url() const { return fmt::format("http://127.0.0.1:{}", port_); }
    std::string url(std::string_view target) const { return base_url() + std::string(target); }

    // The answer for an exact request target (path and query).
    void route(std::string target, Response response) {
        std::lock_guard lock(mutex_);
        routes_[std::move(target)] = std::move(response);
    }
    // Answers `failures` times with `failure`, then with `response`.
    void route_failing_first(std::string target, int failures, Response failure, Response response) {
        std::lock_guard lock(mutex_);
        failing_[target] = {failures, std::move(failure)};
        routes_[std::move(target)] = std::move(response);
    }
    void set_handler(Handler handler) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
    }

    // Every request target received, in arrival order.
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t count(std::string_view target) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(requests_.begin(), requests_.end(), target));
    }

private:
    void accept_loop() {
        while (!stopping_) {
            pollfd fd{listener_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            timeval timeout{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            std::lock_guard lock(mutex_);
            connections_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }

    static bool send_all(int fd, std::string_view data) {
        while (!data.empty()) {
            const ssize_t put = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (put <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(put));
        }
        return true;
    }

    Response answer(const std::string& target) {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(target);
            if (auto failing = failing_.find(target); failing != failing_.end() && failing->second.first > 0) {
                --failing->second.first;
                return failing->second.second;
            }
            if (auto found = routes_.find(target); found != routes_.end()) return found->second;
            handler = handler_;
        }
        // Outside the lock, so that handlers may wait for each other.
        if (handler) {
            if (auto response = handler(target)) return *response;
        }
        return Response{404, "not here", false, 0, {}};
    }

    void serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 64 * 1024 && !stopping_) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t first_space = request.find(' ');
        const std::size_t second_space = request.find(' ', first_space + 1);
        if (first_space == std::string::npos || second_space == std::string::npos) return;
        const Response response = answer(request.substr(first_space + 1, second_space - first_space - 1));

        std::string head = fmt::format("HTTP/1.1 {} Status\r\nConnection: close\r\n", response.status);
        for (const auto& [name, value] : response.headers) head += fmt::format("{}: {}\r\n", name, value);
        const std::uint64_t size = response.generated_bytes ? response.generated_bytes : response.body.size();
        head += response.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                                 : fmt::format("Content-Length: {}\r\n", size);
        head += "\r\n";
        if (!send_all(client, head)) return;

        const std::string block(64 * 1024, 'x');
        std::uint64_t sent = 0;
        while (sent < size && !stopping_) {
            const std::uint64_t left = size - sent;
            std::string_view piece = response.generated_bytes
                                         ? std::string_view(block).substr(0, std::min<std::uint64_t>(left, block.size()))
                                         : std::string_view(response.body).substr(sent, std::min<std::uint64_t>(left, 64 * 1024));
            const bool ok = response.chunked ? send_all(client, fmt::format("{:x}\r\n", piece.size())) &&
                                                   send_all(client, piece) && send_all(client, "\r\n")
                                             : send_all(client, piece);
            if (!ok) return;
            sent += piece.size();
        }
        if (response.chunked) send_all(client, "0\r\n\r\n");
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread accepter_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::map<std::string, Response> routes_;
    std::map<std::string, std::pair<int, Response>> failing_;
    Handler handler_;
    std::vector<std::string> requests_;
};

}  // namespace vorlin_fonts::testing
