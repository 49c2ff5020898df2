// Shared pieces of the binary form of presentation components: every reader bounds what it accepts.
#pragma once

#include "vqkernel/kernel_bytes.h"
#include "vqkernel/presentation/source_descriptor.h"

#include <cstdint>
#include <string>

namespace kernel::presentation_codec {

using kernel::storage::Byte_reader;
using kernel::storage::Byte_writer;

inline void write_u16(Byte_writer& w, std::uint16_t v) {
    w.u8(static_cast<std::uint8_t>(v));
    w.u8(static_cast<std::uint8_t>(v >> 8));
}
inline std::uint16_t read_u16(Byte_reader& r) {
    const std::uint16_t lo = r.u8();
    return static_cast<std::uint16_t>(lo | (r.u8() << 8));
}

inline void write_descriptor(Byte_writer& w, const Source_descriptor& d) {
    write_u16(w, d.size);
    w.u8(d.version);
    w.u8(d.flags);
    w.u32(d.type_id);
    write_u16(w, d.attribute_index);
    w.u8(d.owner_flag);
    w.u8(d.reserved_byte);
    write_u16(w, d.reserved_word);
    w.u8(d.reserved_tail[0]);
    w.u8(d.reserved_tail[1]);
}
inline Source_descriptor read_descriptor(Byte_reader& r) {
    Source_descriptor d;
    d.size = read_u16(r);
    d.version = r.u8();
    d.flags = r.u8();
    d.type_id = r.u32();
    d.attribute_index = read_u16(r);
    d.owner_flag = r.u8();
    d.reserved_byte = r.u8();
    d.reserved_word = read_u16(r);
    d.reserved_tail[0] = r.u8();
    d.reserved_tail[1] = r.u8();
    if (d.size != sizeof(Source_descriptor))
        r.fail("source descriptor size " + std::to_string(d.size));
    return d;
}

// A text no longer than max_bytes.
inline std::string read_text(Byte_reader& r, std::size_t max_bytes) {
    std::string s = r.str();
    if (s.size() > max_bytes)
        r.fail("text of " + std::to_string(s.size()) + " bytes exceeds " + std::to_string(max_bytes));
    return s;
}

// A count no larger than max_count, each element at least min_size bytes.
inline std::uint32_t read_count(Byte_reader& r, std::size_t min_size, std::size_t max_count) {
    const std::uint32_t n = r.count(min_size);
    if (n > max_count)
        r.fail("count " + std::to_string(n) + " exceeds " + std::to_string(max_count));
    return n;
}

// The payload's own format number; a newer one than the reader knows is refused.
inline void read_format(Byte_reader& r, std::uint32_t known) {
    const std::uint32_t f = r.u32();
    if (f == 0 || f > known)
        r.fail("unknown payload format " + std::to_string(f));
}

} // namespace kernel::presentation_codec
