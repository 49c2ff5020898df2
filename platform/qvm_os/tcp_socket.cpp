#include "qvm_os/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

void throw_qvm_os_exception(int code, const std::string& text) {
    throw Qvm_os_exception(code, text);
}

int Time_value::msec() const noexcept {
    const std::int64_t ms = sec * 1000 + usec / 1000;
    if (ms < 0)
        return 0;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

namespace {

using socket_clock = std::chrono::steady_clock;

// Milliseconds left of a limit for poll (-1: no limit).
int time_left(const Time_value* timeout, socket_clock::time_point start) {
    if (!timeout)
        return -1;
    const auto spent =
        std::chrono::duration_cast<std::chrono::milliseconds>(socket_clock::now() - start).count();
    const std::int64_t left = static_cast<std::int64_t>(timeout->msec()) - spent;
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the socket is ready for `events`; false at the limit or on an error.
bool wait_ready(int fd, short events, const Time_value* timeout, socket_clock::time_point start) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, time_left(timeout, start));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

Tcp_stream::~Tcp_stream() {
    close();
}

void Tcp_stream::set_handle(int fd) noexcept {
    close();
    m_fd = fd;
}

std::ptrdiff_t Tcp_stream::send_n(const void* data, std::size_t n, const Time_value* timeout) {
    const auto start = socket_clock::now();
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < n && m_fd >= 0) {
        if (!wait_ready(m_fd, POLLOUT, timeout, start))
            break;
        const ssize_t k = ::send(m_fd, p + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k > 0)
            done += static_cast<std::size_t>(k);
        else if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        else
            break;
    }
    return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t Tcp_stream::recv_n(void* buffer, std::size_t n, const Time_value* timeout) {
    const auto start = socket_clock::now();
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n && m_fd >= 0) {
        if (!wait_ready(m_fd, POLLIN, timeout, start))
            break;
        const ssize_t k = ::recv(m_fd, p + done, n - done, MSG_DONTWAIT);
        if (k > 0)
            done += static_cast<std::size_t>(k);
        else if (k < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        else
            break; // the peer closed, or an error
    }
    return static_cast<std::ptrdiff_t>(done);
}

bool Tcp_stream::close_writer() noexcept {
    return m_fd >= 0 && ::shutdown(m_fd, SHUT_WR) == 0;
}

bool Tcp_stream::close_reader() noexcept {
    return m_fd >= 0 && ::shutdown(m_fd, SHUT_RD) == 0;
}

void Tcp_stream::close() noexcept {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool Tcp_connector::connect(Tcp_stream& stream, const std::string& host, std::uint16_t port,
                            const Time_value* timeout) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.empty() ? "127.0.0.1" : host.c_str(), service.c_str(), &hints, &found) != 0)
        return false;
    const auto start = socket_clock::now();
    bool connected = false;
    for (addrinfo* a = found; a && !connected; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS && wait_ready(fd, POLLOUT, timeout, start)) {
            int error = 0;
            socklen_t len = sizeof error;
            r = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0 ? 0 : -1;
        }
        if (r == 0) {
            stream.set_handle(fd);
            connected = true;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

Tcp_listener::~Tcp_listener() {
    close();
}

bool Tcp_listener::open(std::uint16_t port, bool loopback_only) {
    close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(loopback_only ? INADDR_LOOPBACK : INADDR_ANY);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_port = ntohs(addr.sin_port);
    return true;
}

bool Tcp_listener::accept(Tcp_stream& stream, const Time_value* timeout) {
    if (m_fd < 0 || !wait_ready(m_fd, POLLIN, timeout, socket_clock::now()))
        return false;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    stream.set_handle(fd);
    return true;
}

void Tcp_listener::close() noexcept {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}
