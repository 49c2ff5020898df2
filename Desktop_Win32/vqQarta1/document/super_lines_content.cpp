#include "document/super_lines_content.h"

#include "vqkernel/qarta_archive.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <stdexcept>

// Layout, all little-endian:
//   "SLCA", u32 1000, u32 definition count, definitions..., u32 CRC-32 of everything before it.
//   definition: u32 value0, u32 value8, u32 value12, text name, u32 part count, parts...
//   part: 24 bytes head, text first, text second, 8 bytes tail, u32 element count, 8 bytes per element.
//   text: u8 0 (none) or 1 followed by u32 length and the bytes.

namespace superlines {

namespace detail {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

} // namespace detail

namespace {

constexpr std::uint8_t magic[4] = {'S', 'L', 'C', 'A'};
constexpr std::uint32_t format_version = 1000;
// The least bytes a record can take, so that a count can be checked before anything is reserved.
constexpr std::size_t min_definition = 4 + 4 + 4 + 1 + 4;
constexpr std::size_t min_part = 24 + 1 + 1 + 8 + 4;
constexpr std::size_t element_size = 8;

class Writer {
public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    void u8(std::uint8_t v) { out.push_back(v); }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void count(std::size_t n, const char* what) {
        if (n > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error(std::string("Superlines_archive::write - too many ") + what);
        u32(static_cast<std::uint32_t>(n));
    }
    void text(const std::optional<std::string>& t) {
        if (!t) {
            u8(0);
            return;
        }
        u8(1);
        count(t->size(), "characters in a text");
        bytes(t->data(), t->size());
    }
    std::vector<std::uint8_t> out;
};

// Reads with every step checked against what is left; the first fault is kept with its offset.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    std::size_t left() const { return m_size - m_pos; }
    std::size_t pos() const { return m_pos; }

    bool fail(const std::string& what) {
        if (m_error.empty())
            m_error = what + " at byte " + std::to_string(m_pos);
        return false;
    }
    bool bytes(void* p, std::size_t n, const char* what) {
        if (!ok())
            return false;
        if (left() < n)
            return fail(std::string("truncated ") + what);
        std::memcpy(p, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    bool u32(std::uint32_t& v, const char* what) {
        std::uint8_t b[4] = {};
        if (!bytes(b, 4, what))
            return false;
        v = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        return true;
    }
    // A count of records of at least min_size bytes each: more than could follow is damage.
    bool count(std::uint32_t& n, std::size_t min_size, const char* what) {
        if (!u32(n, what))
            return false;
        if (n > left() / min_size)
            return fail(std::string("impossible ") + what + " " + std::to_string(n));
        return true;
    }
    bool text(std::optional<std::string>& t, const char* what) {
        std::uint8_t present = 0;
        if (!bytes(&present, 1, what))
            return false;
        if (present == 0) {
            t.reset();
            return true;
        }
        if (present != 1)
            return fail(std::string("bad marker of ") + what);
        std::uint32_t n = 0;
        if (!u32(n, what))
            return false;
        if (n > left())
            return fail(std::string("impossible length of ") + what + " " + std::to_string(n));
        t.emplace(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    std::string m_error;
};

bool read_part(Reader& r, Part_record& p) {
    std::uint32_t n = 0;
    if (!r.bytes(p.head.data(), p.head.size(), "part") || !r.text(p.first_text, "first text of a part") ||
        !r.text(p.second_text, "second text of a part") || !r.bytes(p.tail.data(), p.tail.size(), "part") ||
        !r.count(n, element_size, "element count"))
        return false;
    p.elements.resize(n);
    for (auto& e : p.elements)
        if (!r.bytes(e.data(), e.size(), "element"))
            return false;
    return true;
}

bool read_definition(Reader& r, Definition_record& d) {
    std::uint32_t n = 0;
    if (!r.u32(d.value0, "definition") || !r.u32(d.value8, "definition") || !r.u32(d.value12, "definition") ||
        !r.text(d.name, "name of a definition") || !r.count(n, min_part, "part count"))
        return false;
    d.parts.resize(n);
    for (auto& p : d.parts)
        if (!read_part(r, p))
            return false;
    return true;
}

std::atomic<Array_accessor> g_accessor{nullptr};
std::atomic<After_read> g_after_read{nullptr};

std::vector<std::uint8_t> write_for(CVQSuperDoc* doc) {
    const Array_accessor accessor = g_accessor.load();
    const Superline_array* lines = accessor != nullptr ? accessor(doc) : nullptr;
    return Superlines_archive::write(lines != nullptr ? *lines : Superline_array{});
}

bool read_for(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) {
    const Array_accessor accessor = g_accessor.load();
    Superline_array* lines = accessor != nullptr ? accessor(doc) : nullptr;
    if (lines == nullptr) {
        // Nowhere to keep the definitions: still check them, so damage is reported.
        Superline_array scratch;
        return Superlines_archive::read(data, scratch, error);
    }
    if (!Superlines_archive::read(data, *lines, error))
        return false;
    if (const After_read after = g_after_read.load())
        after(doc);
    return true;
}

} // namespace

std::vector<std::uint8_t> Superlines_archive::write(const Superline_array& lines) {
    Writer w;
    w.bytes(magic, sizeof magic);
    w.u32(format_version);
    w.count(lines.size(), "definitions");
    for (const Definition_record& d : lines) {
        w.u32(d.value0);
        w.u32(d.value8);
        w.u32(d.value12);
        w.text(d.name);
        w.count(d.parts.size(), "parts");
        for (const Part_record& p : d.parts) {
            w.bytes(p.head.data(), p.head.size());
            w.text(p.first_text);
            w.text(p.second_text);
            w.bytes(p.tail.data(), p.tail.size());
            w.count(p.elements.size(), "elements");
            for (const auto& e : p.elements)
                w.bytes(e.data(), e.size());
        }
    }
    w.u32(detail::crc32(w.out.data(), w.out.size()));
    return std::move(w.out);
}

bool Superlines_archive::read(const std::vector<std::uint8_t>& data, Superline_array& out,
                              std::string& error) {
    const auto refuse = [&](const std::string& why) {
        error = "Super-lines content (SLCA) refused: " + why;
        return false;
    };
    if (data.size() < sizeof magic + 4 + 4 + 4)
        return refuse("truncated: " + std::to_string(data.size()) + " bytes");
    // The checksum first: damage anywhere is found before any count is believed.
    const std::size_t body = data.size() - 4;
    const std::uint32_t stored =
        static_cast<std::uint32_t>(data[body]) | static_cast<std::uint32_t>(data[body + 1]) << 8 |
        static_cast<std::uint32_t>(data[body + 2]) << 16 | static_cast<std::uint32_t>(data[body + 3]) << 24;
    if (detail::crc32(data.data(), body) != stored)
        return refuse("damaged or truncated (checksum mismatch)");

    Reader r(data.data(), body);
    std::uint8_t tag[4];
    std::uint32_t version = 0;
    std::uint32_t n = 0;
    r.bytes(tag, 4, "header");
    if (std::memcmp(tag, magic, 4) != 0)
        return refuse("not a super-lines content");
    r.u32(version, "header");
    if (version != format_version)
        return refuse("unknown format " + std::to_string(version));
    Superline_array lines;
    if (r.count(n, min_definition, "definition count")) {
        lines.resize(n);
        for (auto& d : lines)
            if (!read_definition(r, d))
                break;
    }
    if (r.ok() && r.left() != 0)
        r.fail(std::to_string(r.left()) + " unexpected bytes");
    if (!r.ok())
        return refuse(r.error());
    out = std::move(lines);
    return true;
}

int Superlines_archive::version_test(int kind, std::int32_t version) {
    if (kind != 1)
        return 1;
    return version < content_version ? 1 : 16;
}

int Superlines_archive::descriptor(int index, std::uint16_t& version, std::uint16_t& flags) {
    if (index != 0)
        return 0;
    version = static_cast<std::uint16_t>(content_version);
    flags = descriptor_flags;
    return 1;
}

bool Superlines_archive::register_content(Array_accessor accessor, After_read after_read) {
    Content_descriptor d;
    d.id = content_id;
    d.tag = content_tag;
    d.version = content_version;
    d.write = &write_for;
    d.read = &read_for;
    // No earlier format exists to convert from.
    d.convert = nullptr;
    if (!Content_archive::register_content(d))
        return false;
    g_accessor = accessor;
    g_after_read = after_read;
    return true;
}

void Superlines_archive::unregister_content() {
    Content_archive::unregister_content(content_id);
    g_accessor = nullptr;
    g_after_read = nullptr;
}

} // namespace superlines
