// Two plain words, both zero in a new pair.
#pragma once

#include <cstdint>

// The toolbar layout keeps a toolbar item's id in one as its low and high halves while it brings its
// records in line with the repository.
struct Word_pair_c {
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    static Word_pair_c of_id(std::uint64_t id) noexcept {
        return Word_pair_c{static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(id >> 32)};
    }
    std::uint64_t id() const noexcept { return std::uint64_t(second) << 32 | first; }

    friend bool operator==(const Word_pair_c&, const Word_pair_c&) = default;
};
