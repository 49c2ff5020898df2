// How often the pages of one entity property sheet (keyed like its toolbar) are used, from which
// the sheet may hide pages automatically, and the user's three auto-hide settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct SToolbarStatistics {
    std::int32_t key = 0;
    std::int32_t autodetect = 0;                    // pages are hidden and shown by use
    std::int32_t hide_after = 20;                   // activations of other pages before an unused page hides
    std::int32_t show_after = 3;                    // uses of a hidden page before it shows again
    std::int32_t personalize = 0;                   // the user arranged the pages himself
    std::map<std::int32_t, std::int32_t> page_uses; // page id -> activations
    // page id -> how its tab shows: 1 always, 2 never, 4 by use; a page not listed shows by use
    std::map<std::int32_t, std::int32_t> page_states;

    // Formats 2 and 3 are the same: both carry the page states.
    static constexpr std::int32_t states_version = 2;

    void Reset();
    void RecordPageUse(std::int32_t page_id);

    // Little-endian words: the four settings, the number of pages, then (page id, uses) pairs; from
    // version 2 the number of page states, then (page id, state) pairs.
    void Serialize(std::vector<std::uint8_t>& out, std::int32_t version) const;
    // Reads one record from `data` (at most `size` bytes) into this one and answers the bytes used,
    // 0 when the record is damaged; then this record is left as it was.
    std::size_t Deserialize(const std::uint8_t* data, std::size_t size, std::int32_t version);

    friend bool operator==(const SToolbarStatistics&, const SToolbarStatistics&) = default;
};
