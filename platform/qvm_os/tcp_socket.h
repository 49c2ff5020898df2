// The operating layer's TCP sockets: a connected stream with sends and receives of whole counts under
// a time limit, a connector that opens one to a host and port, and a listener for the serving side.
// Errors of the layer are raised as an os exception: a numeric code and a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

class Qvm_os_exception : public std::exception {
public:
    Qvm_os_exception(int code, std::string text) : m_code(code), m_text(std::move(text)) {}
    int code() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    int m_code;
    std::string m_text;
};

[[noreturn]] void throw_qvm_os_exception(int code, const std::string& text);

// A time limit: whole seconds and microseconds.
struct Time_value {
    std::int64_t sec = 0;
    std::int64_t usec = 0;
    // Milliseconds, bounded to what a wait can take.
    int msec() const noexcept;
};

class Tcp_stream {
public:
    Tcp_stream() = default;
    explicit Tcp_stream(int fd) noexcept : m_fd(fd) {}
    ~Tcp_stream();
    Tcp_stream(const Tcp_stream&) = delete;
    Tcp_stream& operator=(const Tcp_stream&) = delete;

    int handle() const noexcept { return m_fd; }
    void set_handle(int fd) noexcept;
    // Sends or receives exactly n bytes unless the peer goes, an error comes or the time limit passes
    // (null: no limit); answers the bytes moved.
    std::ptrdiff_t send_n(const void* data, std::size_t n, const Time_value* timeout);
    std::ptrdiff_t recv_n(void* buffer, std::size_t n, const Time_value* timeout);
    // Shut one direction down; false when the socket refuses (errno tells why).
    bool close_writer() noexcept;
    bool close_reader() noexcept;
    void close() noexcept;

private:
    int m_fd = -1;
};

class Tcp_connector {
public:
    // Connects the stream to host:port within the time limit (null: no limit); false on failure.
    bool connect(Tcp_stream& stream, const std::string& host, std::uint16_t port, const Time_value* timeout);
};

// The serving side: listens on the loopback or any address and hands out connected streams.
class Tcp_listener {
public:
    Tcp_listener() = default;
    ~Tcp_listener();
    Tcp_listener(const Tcp_listener&) = delete;
    Tcp_listener& operator=(const Tcp_listener&) = delete;

    // Port 0 takes a free port; false when the address cannot be had.
    bool open(std::uint16_t port, bool loopback_only = true);
    std::uint16_t port() const noexcept { return m_port; }
    // Waits for a peer within the time limit (null: no limit); false when none came.
    bool accept(Tcp_stream& stream, const Time_value* timeout);
    void close() noexcept;

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};
