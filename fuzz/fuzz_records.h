// Reading fuzz input laid out as records: the whole input read by one routine, or refused when its
// bytes run out or make no sense; lists of records, each counted and read in turn.
#pragma once

#include "vqkernel/kernel_bytes.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace fuzz {

// Reads the input with `read` (given a reader over the bytes named `what`); false when it was refused.
template <class Read>
bool read_input(const std::uint8_t* data, std::size_t size, const char* what, Read&& read) {
    try {
        kernel::storage::Byte_reader r(data, size, what);
        std::forward<Read>(read)(r);
        return true;
    } catch (const kernel::storage::format_error&) {
        return false;
    }
}

// Appends a counted list of records to `out`, each read by `read_one` and taking at least `least` bytes.
template <class Record, class Read>
void read_records(kernel::storage::Byte_reader& r, std::uint32_t least, std::vector<Record>& out,
                  Read&& read_one) {
    for (std::uint32_t n = r.count(least); n > 0; --n) {
        Record record;
        read_one(record);
        out.push_back(std::move(record));
    }
}

} // namespace fuzz
