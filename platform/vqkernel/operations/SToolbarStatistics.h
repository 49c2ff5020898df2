// How often the pages of one entity property sheet (keyed like its toolbar) are used, from which
// the sheet may hide pages automatically, and the user's three auto-hide settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// A page's record in the statistics: how its tab shows.
struct SPageStat {
    // 1 shown by the user, 2 hidden by the user; 4 and 16 are set by the automatic rules, and a page
    // with both is offered.
    enum : std::int32_t { SHOWN = 0x1, HIDDEN = 0x2, AUTO = 0x4, AUTO_OFFERED = 0x10 };
    std::int32_t flags = AUTO;
};

struct SToolbarStatistics {
    std::int32_t key = 0;
    std::int32_t autodetect = 0;                    // pages are hidden and shown by use
    std::int32_t hide_after = 20;                   // activations of other pages before an unused page hides
    std::int32_t show_after = 3;                    // uses of a hidden page before it shows again
    std::int32_t personalize = 0;                   // the user arranged the pages himself
    std::map<std::int32_t, std::int32_t> page_uses; // page id -> activations
    // page id -> how its tab shows: 1 always, 2 never, 4 by use; a page not listed shows by use
    std::map<std::int32_t, std::int32_t> page_states;

    // Kept while the document is open, not stored with it.
    std::int32_t active_delay = 2;                        // seconds before an active page counts as used
    std::int32_t accessible_delay = 5;                    // seconds before the shown pages count as reachable
    std::map<std::int32_t, std::int32_t> page_accessible; // page id -> times it was reachable
    std::map<long, std::uint64_t> active_by_type;         // item type id -> page instance id last active
    std::map<std::int32_t, std::int32_t> page_idle;       // page id -> times reachable since it was last used

    // Formats 2 and 3 are the same: both carry the page states.
    static constexpr std::int32_t states_version = 2;

    void Reset();
    void RecordPageUse(std::int32_t page_id);

    // The whole hidden-pages feature is on: the user personalizes which pages show.
    bool IsEnabled() const noexcept { return personalize != 0; }
    // Usage is being counted.
    bool IsCollecting() const noexcept { return autodetect != 0; }
    // The page's record; false (and `out` untouched) when it has none. The middle argument is the
    // record set, of which there is only the one.
    bool GetPageInfo(std::int32_t page_id, int set, SPageStat& out) const;
    void SetPageInfo(std::int32_t page_id, int set, const SPageStat& stat);
    void AddPageActive(std::int32_t page_instance_id);
    void AddPageAccessible(std::int32_t page_id);
    // The automatic rule, for a page shown by use (4): it is offered (16) while usage is not counted,
    // and while counted until it was reachable `hide_after` times without being used; using it offers
    // it again. Pages the user showed or hid keep their bits. The one-argument form applies it to the
    // page's record (a page without one is left so), the other to every record.
    void ApplyAutomaticRules(std::int32_t page_id);
    void ApplyAutomaticRules();
    // 0 when no page was active for the type yet.
    std::uint64_t GetActivePageForType(long type_id) const;
    void SetActivePageForType(std::uint64_t page_instance_id, long type_id);

    // Little-endian words: the four settings, the number of pages, then (page id, uses) pairs; from
    // version 2 the number of page states, then (page id, state) pairs.
    void Serialize(std::vector<std::uint8_t>& out, std::int32_t version) const;
    // Reads one record from `data` (at most `size` bytes) into this one and answers the bytes used,
    // 0 when the record is damaged; then this record is left as it was.
    std::size_t Deserialize(const std::uint8_t* data, std::size_t size, std::int32_t version);

    friend bool operator==(const SToolbarStatistics&, const SToolbarStatistics&) = default;
};
