// Little-endian byte streams for the blobs the archive stores. The reader checks every count and size
// against what is left, so damaged input ends in a format_error, never in a read past the end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::storage {

// One little-endian 32-bit word appended to, or read from, a blob whose size the caller has checked.
inline void put_word(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}
inline std::int32_t get_word(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                     std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

class format_error : public std::runtime_error {
public:
    explicit format_error(const std::string& what) : std::runtime_error(what) {}
};

class Byte_writer {
public:
    Byte_writer() = default;
    // Writes over `buffer`, emptied first; its room is kept, so a writer per record allocates nothing
    // once the buffer has grown to the largest record.
    explicit Byte_writer(std::vector<std::uint8_t>&& buffer) : m_out(std::move(buffer)) {}
    void u8(std::uint8_t v) { append(&v, 1); }
    [[gnu::always_inline]] void u32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        append(b, 4);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    void f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    void bytes(const void* data, std::size_t n) {
        u32(checked_size(n));
        append(data, n);
    }
    void str(std::string_view s) { bytes(s.data(), s.size()); }
    const std::vector<std::uint8_t>& data() const {
        m_out.resize(m_len);
        return m_out;
    }
    std::vector<std::uint8_t> take() {
        m_out.resize(m_len);
        m_len = 0;
        return std::move(m_out);
    }

private:
    // The buffer's size is its room: bytes past the written length are overwritten by the next
    // value, so a word lands with one copy, and the room grows by doubling.
    [[gnu::always_inline]] void append(const void* data, std::size_t n) {
        if (m_out.size() - m_len < n) [[unlikely]]
            m_out.resize(std::max(m_len + n, 2 * m_out.size() + 64));
        if (n) [[likely]]
            std::memcpy(m_out.data() + m_len, data, n);
        m_len += n;
    }
    static std::uint32_t checked_size(std::size_t n) {
        if (n > 0x7FFFFFFFu)
            throw format_error("Byte_writer - block too large");
        return static_cast<std::uint32_t>(n);
    }
    mutable std::vector<std::uint8_t> m_out;
    std::size_t m_len = 0;
};

class Byte_reader {
public:
    Byte_reader(const void* data, std::size_t size, const char* what)
        : m_p(static_cast<const std::uint8_t*>(data)), m_left(size), m_what(what) {}

    // The reads every decoded value makes: kept inline where the decoders call them.
    [[gnu::always_inline]] std::uint8_t u8() {
        need(1);
        --m_left;
        return *m_p++;
    }
    [[gnu::always_inline]] std::uint32_t u32() {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_p[i]) << (8 * i);
        m_p += 4;
        m_left -= 4;
        return v;
    }
    std::uint64_t u64() {
        const std::uint64_t lo = u32();
        return lo | (static_cast<std::uint64_t>(u32()) << 32);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    double f64() {
        const std::uint64_t bits = u64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string str() { return std::string(str_view()); }
    // The same, seen in place: valid while the bytes read are.
    std::string_view str_view() {
        const std::uint32_t n = u32();
        need(n);
        const std::string_view s(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        m_left -= n;
        return s;
    }
    std::vector<std::uint8_t> blob() {
        const std::uint32_t n = u32();
        need(n);
        std::vector<std::uint8_t> v(m_p, m_p + n);
        m_p += n;
        m_left -= n;
        return v;
    }
    // A count of elements each at least min_size bytes long: refused when the rest cannot hold them.
    std::uint32_t count(std::size_t min_size) {
        const std::uint32_t n = u32();
        if (min_size && n > m_left / min_size) [[unlikely]]
            too_many(n);
        return n;
    }
    std::size_t left() const { return m_left; }
    void expect_end() {
        if (m_left)
            fail(std::to_string(m_left) + " stray bytes after the data");
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw format_error(std::string(m_what) + ": " + why);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void too_many(std::uint32_t n) const {
        fail("element count " + std::to_string(n) + " exceeds the data");
    }

private:
    // The check stays small enough to inline into every read; the message is made out of line.
    void need(std::size_t n) const {
        if (n > m_left) [[unlikely]]
            truncated(n);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void truncated(std::size_t n) const {
        fail("truncated (needs " + std::to_string(n) + " bytes, " + std::to_string(m_left) + " left)");
    }
    const std::uint8_t* m_p;
    std::size_t m_left;
    const char* m_what;
};

} // namespace kernel::storage
