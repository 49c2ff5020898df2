// A TCP client stream for the platform's libraries: it connects to a server with a bounded number of
// attempts and carries binary values either raw or packaged. Packaged, the bytes are cut into packages
// of an agreed size, each followed by a 4-byte control code; the last package is padded with zeros and
// followed by the end code, so that the receiver knows where a transmission ends. Values go in the
// machine's little-endian order: 1, 2, 4 or 8 bytes, texts as a 32-bit length and their bytes.
// Failures raise the os exception: 0 usage or protocol, 1 reading past the end of a packaged
// transmission, 501 connection failed, 502 short read or write.
#pragma once

#include "qvm_os/tcp_socket.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A server address.
class Qarta_uri {
public:
    Qarta_uri() = default;
    Qarta_uri(std::string address, std::uint16_t port) : m_address(std::move(address)), m_port(port) {}
    const std::string& get_address() const noexcept { return m_address; }
    std::uint16_t get_port() const noexcept { return m_port; }
    std::int32_t get_scheme() const noexcept { return m_scheme; }

private:
    std::int32_t m_scheme = 0;
    std::string m_address;
    std::uint16_t m_port = 0;
};

// The sending half of the packaged framing.
class Qarta_package_transmitter {
public:
    static constexpr std::uint32_t package_code = 0x5B2A2A5D; // bytes 5D 2A 2A 5B
    static constexpr std::uint32_t end_code = 0x7C2D2D5D;     // bytes 5D 2D 2D 7C

    Qarta_package_transmitter() : m_zero(zero_buffer_size, '\0') {}

    // Sends n bytes into packages; answers the bytes sent.
    int write(Tcp_stream& stream, const char* data, int n, const Time_value& timeout);
    // Pads the package with zeros and sends the end code.
    void finish(Tcp_stream& stream, const Time_value& timeout);

    int package_size = 0;
    int sent_in_package = 0;
    static constexpr int zero_buffer_size = 1024;

private:
    void send(Tcp_stream& stream, const char* data, int n, const Time_value& timeout);

    std::vector<char> m_zero;
};

// The receiving half.
class Qarta_package_receiver {
public:
    static constexpr std::uint32_t package_code = Qarta_package_transmitter::package_code;
    static constexpr std::uint32_t end_code = Qarta_package_transmitter::end_code;
    static constexpr int scratch_size = 1024;

    Qarta_package_receiver() : m_scratch(scratch_size) {}

    // Reads n bytes out of packages; answers the bytes read.
    int read(Tcp_stream& stream, char* buffer, int n, const Time_value& timeout);
    // One piece of the current package, at most `wanted` bytes, and the control code behind a full one.
    int read_package(Tcp_stream& stream, char* buffer, int wanted, const Time_value& timeout);
    // Discards the rest of the current package (and reads its control code).
    void finish(Tcp_stream& stream, const Time_value& timeout);

    int package_size = 0;
    int received_in_package = 0;
    bool end_of_transmission = true; // a packaged read needs a reset first

private:
    void receive(Tcp_stream& stream, char* buffer, int n, const Time_value& timeout);

    std::vector<char> m_scratch;
};

class Qarta_sock_stream {
public:
    using iostate = std::uint32_t;
    static constexpr iostate badbit = 1;
    static constexpr iostate eofbit = 2;
    static constexpr iostate failbit = 4;

    enum : int { direction_read = 1, direction_write = 2, direction_both = 3 };
    enum : int { transmission_raw = 0, transmission_packaged = 1 };
    enum : int { ownership_none = 0, ownership_attached = 1, ownership_created = 2 };
    enum : int { error_usage = 0, error_end_of_transmission = 1, error_connection = 501, error_short = 502 };
    // The longest text a read accepts: a length word beyond it is refused, not allocated.
    static constexpr std::uint32_t max_text_length = 64U * 1024U * 1024U;

    class failure : public std::runtime_error {
    public:
        explicit failure(const char* text) : std::runtime_error(text ? text : "") {}
    };

    Qarta_sock_stream();
    virtual ~Qarta_sock_stream();
    Qarta_sock_stream(const Qarta_sock_stream&) = delete;
    Qarta_sock_stream& operator=(const Qarta_sock_stream&) = delete;

    // ---- Connection
    void set_connection_attempts(int attempts) noexcept { m_attempts = attempts; }
    void set_server_response_timeout(int seconds) noexcept { m_response_timeout = {seconds, 0}; }
    void set_send_timeout(int seconds) noexcept { m_send_timeout = {seconds, 0}; }
    void set_receive_timeout(int milliseconds) noexcept;
    void set_connection_timeout(int milliseconds) noexcept;
    const Time_value& server_response_timeout() const noexcept { return m_response_timeout; }
    const Time_value& send_timeout() const noexcept { return m_send_timeout; }
    const Time_value& receive_timeout() const noexcept { return m_receive_timeout; }
    const Time_value& connection_timeout() const noexcept { return m_connection_timeout; }

    bool create_stream(const Qarta_uri& address);
    // Borrows a connected stream (the caller keeps it alive while attached).
    bool attach_stream(Tcp_stream& stream);
    void detach_stream();
    // Connects to the kept address; true when connected. Every attempt failing sets the fail bit and
    // raises 501; false when already connected or nothing was created.
    bool open();
    void close();
    bool is_connected() const noexcept { return m_connected; }
    bool is_stream_attached() const noexcept { return m_ownership == ownership_attached; }
    bool is_stream_created() const noexcept { return m_ownership == ownership_created; }

    // ---- Set by the users between operations
    int direction = 0;
    int transmission_type = transmission_raw;

    // ---- Framing
    void set_package_size(int size);
    int get_package_size() const noexcept { return m_transmitter->package_size; }
    void reset_write_transmission() noexcept { m_transmitter->sent_in_package = 0; }
    void reset_read_transmission() noexcept { m_receiver->end_of_transmission = false; }
    bool were_all_data_read() const noexcept { return m_receiver->end_of_transmission; }
    void finish_write_transmission();
    void finish_read_transmission();
    void read_until_transmission_terminator();
    void assert_that_there_is_no_bytes_to_read_in_sock_stream();

    // ---- Data
    int write(const char* data, int n);
    int read(char* buffer, int n);

    int write(bool v) { return write_le(v ? 1U : 0U, 1); }
    int write(char v) { return write_le(static_cast<unsigned char>(v), 1); }
    int write(signed char v) { return write_le(static_cast<unsigned char>(v), 1); }
    int write(unsigned char v) { return write_le(v, 1); }
    int write(short v) { return write_le(static_cast<std::uint16_t>(v), 2); }
    int write(unsigned short v) { return write_le(v, 2); }
    int write(int v) { return write_le(static_cast<std::uint32_t>(v), 4); }
    int write(unsigned int v) { return write_le(v, 4); }
    // A long goes as 4 bytes: one that does not fit is refused (error 0).
    int write(long v);
    int write(unsigned long v);
    int write(float v);
    int write(double v);
    int write(long double v);
    int write(const vq_string& s) { return write_text(s.c_str(), static_cast<std::uint32_t>(s.GetLength())); }
    int write(const char* s);
    int write(const signed char* s) { return write(reinterpret_cast<const char*>(s)); }
    int write(const unsigned char* s) { return write(reinterpret_cast<const char*>(s)); }

    int read(bool& v);
    int read(char& v);
    int read(signed char& v);
    int read(unsigned char& v);
    int read(short& v);
    int read(unsigned short& v);
    int read(int& v);
    int read(unsigned int& v);
    int read(long& v);
    int read(unsigned long& v);
    int read(float& v);
    int read(double& v);
    int read(long double& v);
    int read(vq_string& s);
    // A new buffer of length + 1 bytes (malloc) with a terminating zero; the caller frees it.
    int read(char*& s);
    int read(signed char*& s) { return read_c_text(reinterpret_cast<char*&>(s)); }
    int read(unsigned char*& s) { return read_c_text(reinterpret_cast<char*&>(s)); }

    template <class T> Qarta_sock_stream& operator<<(const T& v) {
        write(v);
        return *this;
    }
    template <class T> Qarta_sock_stream& operator>>(T& v) {
        read(v);
        return *this;
    }

    // ---- State
    void exceptions(iostate mask) noexcept {
        m_mask = mask;
        m_state = 0;
    }
    iostate exceptions() const noexcept { return m_mask; }
    iostate rdstate() const noexcept { return m_state; }
    void throw_exception_conditionally(const char* text);
    std::uint32_t bytes_written() const noexcept { return m_written; }
    std::uint32_t bytes_read() const noexcept { return m_read; }

private:
    bool open(const Qarta_uri& address);
    void free() noexcept;
    void set_stream_attached(bool on) noexcept { m_ownership = on ? ownership_attached : ownership_none; }
    void set_stream_created(bool on) noexcept { m_ownership = on ? ownership_created : ownership_none; }
    bool can_attach_stream() const noexcept { return !is_stream_attached() && !is_stream_created(); }
    bool can_create_stream() const noexcept { return can_attach_stream(); }
    bool can_detach_stream() const noexcept { return is_stream_attached(); }
    Tcp_stream& socket();

    int write_le(std::uint64_t value, int size);
    int write_text(const char* s, std::uint32_t length);
    template <class T> int read_small(T& v);
    std::uint64_t read_le(int size, int& count);
    std::uint32_t read_text_length(int& count);
    int read_c_text(char*& s);

    std::unique_ptr<Tcp_connector> m_connector;
    Tcp_stream* m_stream = nullptr;
    std::unique_ptr<Tcp_stream> m_own_stream;
    Time_value m_response_timeout{1200, 0};
    Time_value m_send_timeout{60000, 0};
    Time_value m_receive_timeout{60000, 0};
    Time_value m_connection_timeout{10000, 0};
    int m_attempts = 3;
    Qarta_uri m_address;
    int m_ownership = ownership_none;
    bool m_connected = false;
    std::unique_ptr<Qarta_package_transmitter> m_transmitter;
    std::unique_ptr<Qarta_package_receiver> m_receiver;
    std::uint32_t m_written = 0;
    std::uint32_t m_read = 0;
    iostate m_mask = 0;
    iostate m_state = 0;
};

// What the kernel keeps of an item in a transmission; opaque here.
struct Qarta_item_transceiver_data {
    std::vector<char> bytes;
};

// The kernel's record of one transmission.
class Qarta_transmission_data {
public:
    // Made on the first call and kept in the record.
    Qarta_item_transceiver_data* get_item_transceiver_data() {
        if (!m_item_data)
            m_item_data = create_item_transceiver_data();
        return m_item_data.get();
    }

private:
    static std::unique_ptr<Qarta_item_transceiver_data> create_item_transceiver_data() {
        return std::make_unique<Qarta_item_transceiver_data>();
    }

    std::unique_ptr<Qarta_item_transceiver_data> m_item_data;
};
