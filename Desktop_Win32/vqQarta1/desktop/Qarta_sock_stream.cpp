#include "desktop/Qarta_sock_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace {

constexpr int error_usage = Qarta_sock_stream::error_usage;
constexpr int error_end = Qarta_sock_stream::error_end_of_transmission;

void put_le(char* out, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
}

std::uint64_t get_le(const char* in, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

Time_value split_ms(int ms) {
    return {ms / 1000, static_cast<std::int64_t>(ms % 1000) * 1000};
}

std::string short_text(const char* head, int count, int n) {
    return std::string(head) + std::to_string(count) + " / " + std::to_string(n) + " [B]";
}

} // namespace

// ---- packages, sending ------------------------------------------------------------------------------

void Qarta_package_transmitter::send(Tcp_stream& stream, const char* data, int n, const Time_value& timeout) {
    if (stream.send_n(data, static_cast<std::size_t>(n), &timeout) < n)
        throw_qvm_os_exception(error_usage, "Qarta_package_transmitter::send - Could not send data!");
}

int Qarta_package_transmitter::write(Tcp_stream& stream, const char* data, int n, const Time_value& timeout) {
    if (n <= 0)
        throw_qvm_os_exception(error_usage, "Qarta_package_transmitter::write - No data to write!");
    // Without a size no package ever fills: the stream would send control codes for ever.
    if (package_size < 1)
        throw_qvm_os_exception(error_usage, "Qarta_package_transmitter::write - Invalid package size!");
    int count = 0;
    while (count < n) {
        const int k = std::min(package_size - sent_in_package, n - count);
        send(stream, data + count, k, timeout);
        sent_in_package += k;
        count += k;
        if (sent_in_package >= package_size) {
            char code[4];
            put_le(code, package_code, 4);
            send(stream, code, 4, timeout);
            sent_in_package = 0;
        }
    }
    return count;
}

void Qarta_package_transmitter::finish(Tcp_stream& stream, const Time_value& timeout) {
    if (package_size < 1)
        throw_qvm_os_exception(error_usage, "Qarta_package_transmitter::write - Invalid package size!");
    int rest = package_size - sent_in_package;
    while (rest > 0) {
        const int k = std::min(rest, zero_buffer_size);
        send(stream, m_zero.data(), k, timeout);
        rest -= k;
    }
    char code[4];
    put_le(code, end_code, 4);
    send(stream, code, 4, timeout);
    sent_in_package = 0;
}

// ---- packages, receiving ----------------------------------------------------------------------------

void Qarta_package_receiver::receive(Tcp_stream& stream, char* buffer, int n, const Time_value& timeout) {
    if (end_of_transmission)
        throw_qvm_os_exception(error_end,
                               "Qarta_package_receiver::receive - User is not allowed to read more data! "
                               "All allowed data has been read!");
    if (stream.recv_n(buffer, static_cast<std::size_t>(n), &timeout) < n)
        throw_qvm_os_exception(error_usage, "Qarta_package_receiver::receive - Could not receive bytes!");
}

int Qarta_package_receiver::read_package(Tcp_stream& stream, char* buffer, int wanted,
                                         const Time_value& timeout) {
    if (end_of_transmission)
        throw_qvm_os_exception(error_end,
                               "Qarta_package_receiver::read_package - User is not allowed to read more "
                               "data! All allowed data has been read!");
    if (package_size < 1)
        throw_qvm_os_exception(error_usage, "Qarta_package_receiver::read - Invalid package size!");
    const int k = std::min(package_size - received_in_package, wanted);
    receive(stream, buffer, k, timeout);
    received_in_package += k;
    if (received_in_package >= package_size) {
        // A control code that cannot be read, or is none of the two, leaves the reader out of step
        // with the packages: the transmission ends there, so that nothing reads on as if in step.
        received_in_package = 0;
        char code[4];
        if (stream.recv_n(code, 4, &timeout) < 4) {
            end_of_transmission = true;
            throw_qvm_os_exception(error_usage, "Qarta_package_receiver::receive - Could not receive bytes!");
        }
        const auto c = static_cast<std::uint32_t>(get_le(code, 4));
        if (c == end_code) {
            end_of_transmission = true;
        } else if (c != package_code) {
            end_of_transmission = true;
            throw_qvm_os_exception(
                error_usage, "Qarta_package_receiver::read_package - Invalid transmission control code!");
        }
    }
    return k;
}

int Qarta_package_receiver::read(Tcp_stream& stream, char* buffer, int n, const Time_value& timeout) {
    if (n <= 0)
        throw_qvm_os_exception(error_usage,
                               "Qarta_package_receiver::read - Data lenght to read should be grater than 0!");
    if (end_of_transmission)
        throw_qvm_os_exception(error_end,
                               "Qarta_package_receiver::read - User is not allowed to read more data! All "
                               "allowed data has been read!");
    int count = 0;
    while (count < n)
        count += read_package(stream, buffer + count, n - count, timeout);
    return count;
}

void Qarta_package_receiver::finish(Tcp_stream& stream, const Time_value& timeout) {
    if (end_of_transmission)
        return;
    if (package_size < 1)
        throw_qvm_os_exception(error_usage, "Qarta_package_receiver::read - Invalid package size!");
    // The rest of the package and its control code: the piece that completes it reads the code.
    for (int rest = package_size - received_in_package; rest > 0;) {
        rest -= read_package(stream, m_scratch.data(), std::min(rest, scratch_size), timeout);
    }
}

// ---- the stream -------------------------------------------------------------------------------------

Qarta_sock_stream::Qarta_sock_stream()
    : m_transmitter(std::make_unique<Qarta_package_transmitter>()),
      m_receiver(std::make_unique<Qarta_package_receiver>()) {}

Qarta_sock_stream::~Qarta_sock_stream() {
    free();
}

void Qarta_sock_stream::free() noexcept {
    if (is_stream_attached()) {
        m_connector.reset();
        m_stream = nullptr;
    } else if (is_stream_created()) {
        if (m_stream) {
            m_stream->close_writer();
            m_stream->close_reader();
            m_stream->close();
        }
        m_stream = nullptr;
        m_own_stream.reset();
        m_connector.reset();
    }
    m_ownership = ownership_none;
    m_connected = false;
}

void Qarta_sock_stream::set_receive_timeout(int milliseconds) noexcept {
    m_receive_timeout = split_ms(milliseconds);
}

void Qarta_sock_stream::set_connection_timeout(int milliseconds) noexcept {
    m_connection_timeout = split_ms(milliseconds);
}

bool Qarta_sock_stream::create_stream(const Qarta_uri& address) {
    free();
    m_own_stream = std::make_unique<Tcp_stream>();
    m_stream = m_own_stream.get();
    m_connector = std::make_unique<Tcp_connector>();
    m_address = address;
    set_stream_created(true);
    return true;
}

bool Qarta_sock_stream::attach_stream(Tcp_stream& stream) {
    free();
    m_stream = &stream;
    set_stream_attached(true);
    m_connected = true;
    return true;
}

void Qarta_sock_stream::detach_stream() {
    if (!can_detach_stream())
        return;
    m_stream = nullptr;
    m_connector.reset();
    m_connected = false;
    set_stream_attached(false);
}

bool Qarta_sock_stream::open() {
    return open(m_address);
}

bool Qarta_sock_stream::open(const Qarta_uri& address) {
    if (m_connected || !m_connector || !m_stream)
        return false;
    for (int attempt = 1; attempt <= m_attempts; ++attempt) {
        if (m_connector->connect(*m_stream, address.get_address(), address.get_port(),
                                 &m_connection_timeout)) {
            m_connected = true;
            return true;
        }
    }
    m_state |= failbit;
    throw_qvm_os_exception(error_connection, "Qarta_sock_stream::open(Qarta_uri) - Connection failed.");
}

void Qarta_sock_stream::close() {
    m_connected = false;
    if (m_stream) {
        // A failing shutdown only leaves its errno behind.
        m_stream->close_writer();
        m_stream->close_reader();
        m_stream->close();
    }
}

Tcp_stream& Qarta_sock_stream::socket() {
    // Data without a socket is a usage error, never a null dereference.
    if (!m_stream)
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream - No stream!");
    return *m_stream;
}

void Qarta_sock_stream::set_package_size(int size) {
    if (size < 1)
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream::set_package_size - Invalid package size!");
    m_transmitter->package_size = size;
    m_receiver->package_size = size;
}

void Qarta_sock_stream::finish_write_transmission() {
    m_transmitter->finish(socket(), m_send_timeout);
}

void Qarta_sock_stream::finish_read_transmission() {
    if (m_receiver->end_of_transmission)
        return;
    m_receiver->finish(socket(), m_send_timeout);
}

void Qarta_sock_stream::read_until_transmission_terminator() {
    while (!m_receiver->end_of_transmission)
        m_receiver->finish(socket(), m_send_timeout);
}

void Qarta_sock_stream::assert_that_there_is_no_bytes_to_read_in_sock_stream() {
    if (!m_stream)
        return;
    char byte = 0;
    const Time_value none{0, 0};
    m_stream->recv_n(&byte, 1, &none);
}

int Qarta_sock_stream::write(const char* data, int n) {
    if (direction != direction_write && direction != direction_both)
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream::write - WRITE state is not set!");
    int count = 0;
    if (transmission_type == transmission_raw) {
        count =
            n > 0 ? static_cast<int>(socket().send_n(data, static_cast<std::size_t>(n), &m_send_timeout)) : 0;
    } else if (transmission_type == transmission_packaged) {
        count = m_transmitter->write(socket(), data, n, m_send_timeout);
    } else {
        throw_qvm_os_exception(error_usage,
                               "Qarta_sock_stream::write - Not supported sock transmission type!");
    }
    m_written += static_cast<std::uint32_t>(count);
    m_read = 0;
    if (count < n)
        throw_qvm_os_exception(
            error_short,
            short_text("Qarta_sock_stream::read - Could not send data! Data sent / to send: ", count, n));
    return count;
}

int Qarta_sock_stream::read(char* buffer, int n) {
    if (direction != direction_read && direction != direction_both)
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream::read - READ state is not set!");
    int count = 0;
    if (transmission_type == transmission_raw) {
        count =
            n > 0 ? static_cast<int>(socket().recv_n(buffer, static_cast<std::size_t>(n), &m_receive_timeout))
                  : 0;
    } else if (transmission_type == transmission_packaged) {
        count = m_receiver->read(socket(), buffer, n, m_receive_timeout);
    } else {
        throw_qvm_os_exception(error_usage,
                               "Qarta_sock_stream::read - Not supported sock transmission type!");
    }
    m_read += static_cast<std::uint32_t>(count);
    m_written = 0;
    if (count < n)
        throw_qvm_os_exception(
            error_short,
            short_text("Qarta_sock_stream::read - Could not read data! Data received / to receive: ", count,
                       n));
    return count;
}

// ---- typed values -----------------------------------------------------------------------------------

int Qarta_sock_stream::write_le(std::uint64_t value, int size) {
    char bytes[8];
    put_le(bytes, value, size);
    return write(bytes, size);
}

int Qarta_sock_stream::write(long v) {
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream::write - Value does not fit in 4 bytes!");
    return write_le(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 4);
}

int Qarta_sock_stream::write(unsigned long v) {
    if (v > std::numeric_limits<std::uint32_t>::max())
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream::write - Value does not fit in 4 bytes!");
    return write_le(v, 4);
}

int Qarta_sock_stream::write(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    return write_le(bits, 4);
}

int Qarta_sock_stream::write(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return write_le(bits, 8);
}

int Qarta_sock_stream::write(long double v) {
    return write(static_cast<double>(v));
}

int Qarta_sock_stream::write_text(const char* s, std::uint32_t length) {
    const int head = write_le(length, 4);
    return head + write(s, static_cast<int>(length));
}

int Qarta_sock_stream::write(const char* s) {
    if (!s)
        s = "";
    const std::size_t length = std::strlen(s);
    if (length > max_text_length)
        throw_qvm_os_exception(error_usage, "Qarta_sock_stream::write - Text too long!");
    return write_text(s, static_cast<std::uint32_t>(length));
}

std::uint64_t Qarta_sock_stream::read_le(int size, int& count) {
    char bytes[8] = {};
    count = read(bytes, size);
    return get_le(bytes, size);
}

template <class T> int Qarta_sock_stream::read_small(T& v) {
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    int count = 0;
    const std::uint64_t bits = read_le(static_cast<int>(sizeof(T)), count);
    if constexpr (std::is_floating_point_v<T>) {
        std::memcpy(&v, &bits, sizeof(T));
    } else if constexpr (sizeof(T) == 1) {
        v = static_cast<T>(static_cast<unsigned char>(bits));
    } else if constexpr (sizeof(T) == 2) {
        v = static_cast<T>(static_cast<std::uint16_t>(bits));
    } else if constexpr (sizeof(T) == 4) {
        v = static_cast<T>(static_cast<std::uint32_t>(bits));
    } else {
        v = static_cast<T>(bits);
    }
    return count;
}

int Qarta_sock_stream::read(char& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(signed char& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(unsigned char& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(short& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(unsigned short& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(int& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(unsigned int& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(float& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(double& v) {
    return read_small(v);
}

int Qarta_sock_stream::read(bool& v) {
    unsigned char byte = 0;
    const int count = read_small(byte);
    v = byte != 0;
    return count;
}

int Qarta_sock_stream::read(long& v) {
    std::int32_t w = 0;
    const int count = read_small(w);
    v = w;
    return count;
}

int Qarta_sock_stream::read(unsigned long& v) {
    std::uint32_t w = 0;
    const int count = read_small(w);
    v = w;
    return count;
}

int Qarta_sock_stream::read(long double& v) {
    double d = 0;
    const int count = read_small(d);
    v = d;
    return count;
}

std::uint32_t Qarta_sock_stream::read_text_length(int& count) {
    std::uint32_t length = 0;
    count = read_small(length);
    // The length comes from the peer: a text longer than any the program sends is refused before a
    // byte is allocated for it.
    if (length > max_text_length)
        throw_qvm_os_exception(error_usage,
                               "Qarta_sock_stream::read - Invalid text length: " + std::to_string(length));
    return length;
}

int Qarta_sock_stream::read(vq_string& s) {
    int count = 0;
    const std::uint32_t length = read_text_length(count);
    std::string text(length, '\0');
    count += read(text.data(), static_cast<int>(length));
    s = vq_string(text.c_str(), static_cast<int>(length));
    return count;
}

int Qarta_sock_stream::read_c_text(char*& s) {
    int count = 0;
    const std::uint32_t length = read_text_length(count);
    auto* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (!buffer)
        throw std::bad_alloc();
    try {
        count += read(buffer, static_cast<int>(length));
    } catch (...) {
        std::free(buffer);
        throw;
    }
    buffer[length] = '\0';
    s = buffer;
    return count;
}

int Qarta_sock_stream::read(char*& s) {
    return read_c_text(s);
}

void Qarta_sock_stream::throw_exception_conditionally(const char* text) {
    if ((m_mask & m_state) != 0)
        throw failure(text);
}
