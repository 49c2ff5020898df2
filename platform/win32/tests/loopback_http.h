// A small HTTP server on the loopback address for tests: each path answers with the bytes given for it
// (after an optional delay); any other path answers 404. It serves until it is destroyed.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_http {

class Loopback_server {
public:
    struct Answer {
        std::string bytes; // the whole response, status line and headers included
        int delay_ms = 0;
    };

    Loopback_server() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            ADD_FAILURE() << "the loopback server has no port";
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Loopback_server() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    Loopback_server(const Loopback_server&) = delete;
    Loopback_server& operator=(const Loopback_server&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void set(const std::string& path, Answer answer) {
        std::lock_guard<std::mutex> hold(lock_);
        answers_[path] = std::move(answer);
    }
    static std::string page(const std::string& type, const std::string& body, int status = 200) {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    static std::string redirect(const std::string& location) {
        return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n";
    }
    int requests() const { return requests_.load(); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            ++requests_;
            std::string request;
            char buffer[4096];
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (request.find("\r\n\r\n") == std::string::npos &&
                   std::chrono::steady_clock::now() < until) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 50) <= 0)
                    continue;
                const long n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            const std::size_t sp = request.find(' ');
            const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            Answer answer{page("text/plain", "not here", 404), 0};
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (auto it = answers_.find(path); it != answers_.end())
                    answer = it->second;
            }
            const auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delay_ms);
            while (!stop_ && std::chrono::steady_clock::now() < wake)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::size_t sent = 0;
            while (sent < answer.bytes.size()) {
                const long n =
                    ::send(c, answer.bytes.data() + sent, answer.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex lock_;
    std::map<std::string, Answer> answers_;
    std::thread thread_;
};

} // namespace testing_http
