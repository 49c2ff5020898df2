// The link index of a collection: a record per link row, found by the link's key and the row's kind.
// A link shows as a row under each of its two tasks; the records tell which task each row lies under
// and which stands at the link's other end, so that whoever has the link finds its rows.
#pragma once

#include "vqcore/vq_date.h"
#include "vqkernel/kernel_handles.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

struct Tree_link_info {
    std::uint32_t key = 0;      // the link item's key: its handle
    std::uint8_t row_kind = 0;  // 100: the row under the link's start task; 200: under its end task
    kernel::handle_t item = 0;  // the link row's item, the link
    kernel::handle_t task = 0;  // the task whose row the link's row lies under
    kernel::handle_t other = 0; // the task at the link's other end
    // The task's dates and its places along the site as its bar shows them (empty and 0 until then).
    vq_date task_start{}, task_end{};
    double start_location = 0.0, end_location = 0.0;
};

// The records sorted by key, a link's start side before its end side, in a vector-like container
// (the index uses its iterators, insert, erase and clear).
template <class Records> class Basic_tree_link_index {
public:
    // Files the record by key, a link's start side before its end side; the record of the same key and
    // kind is replaced.
    void insert_to_tree_link_index(const Tree_link_info& info) {
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), info, before);
        if (at != m_records.end() && same(*at, info))
            *at = info;
        else
            m_records.insert(at, info);
    }
    // Files many records at once, in any order, as one by one in that order would: the records come
    // after those filed, are sorted among themselves and merged with them in one pass. A collection's
    // rows give their links in the rows' order, not the keys': one by one, each would move the records
    // after its place.
    void insert_to_tree_link_index(std::span<const Tree_link_info> infos) {
        if (infos.empty())
            return;
        const auto filed = static_cast<std::ptrdiff_t>(m_records.size());
        m_records.insert(m_records.end(), infos.begin(), infos.end());
        const auto mid = m_records.begin() + filed;
        // Stable: of the new records of one key and kind the last given stays.
        std::stable_sort(mid, m_records.end(), before);
        m_records.erase(keep_last_of_each(mid, m_records.end()), m_records.end());
        // Stable too: a filed record comes before the new one of its key and kind, which replaces it.
        std::inplace_merge(m_records.begin(), m_records.begin() + filed, m_records.end(), before);
        m_records.erase(keep_last_of_each(m_records.begin(), m_records.end()), m_records.end());
    }
    // The index made anew of those records, in any order, as filed one by one in that order.
    void fill(std::vector<Tree_link_info>&& infos) {
        if constexpr (std::is_same_v<Records, std::vector<Tree_link_info>>) {
            m_records = std::move(infos);
            std::stable_sort(m_records.begin(), m_records.end(), before);
            m_records.erase(keep_last_of_each(m_records.begin(), m_records.end()), m_records.end());
        } else {
            m_records.clear();
            insert_to_tree_link_index(infos);
        }
    }
    // The record of the link's row of that kind (null: none).
    const Tree_link_info* find(std::uint32_t key, std::uint8_t row_kind) const noexcept {
        const Tree_link_info probe{key, row_kind};
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), probe, before);
        return at != m_records.end() && same(*at, probe) ? &*at : nullptr;
    }
    Tree_link_info* find(std::uint32_t key, std::uint8_t row_kind) noexcept {
        return const_cast<Tree_link_info*>(std::as_const(*this).find(key, row_kind));
    }
    // The records of the link's rows, start side first (empty: the link has no rows).
    std::span<const Tree_link_info> records_of(std::uint32_t key) const noexcept {
        const auto first =
            std::lower_bound(m_records.begin(), m_records.end(), Tree_link_info{key, 0}, before);
        auto last = first;
        while (last != m_records.end() && last->key == key)
            ++last;
        return {first, last};
    }
    // Takes both records of the link out; false when it had none.
    bool erase(std::uint32_t key) {
        const std::span<const Tree_link_info> found = records_of(key);
        if (found.empty())
            return false;
        const auto first = m_records.begin() + (found.data() - m_records.data());
        m_records.erase(first, first + static_cast<std::ptrdiff_t>(found.size()));
        return true;
    }
    // Takes the records of all those links out in one pass; how many records went.
    std::size_t erase(std::vector<std::uint32_t> keys) {
        if (keys.empty())
            return 0;
        std::sort(keys.begin(), keys.end());
        const auto kept = std::remove_if(m_records.begin(), m_records.end(), [&](const Tree_link_info& r) {
            return std::binary_search(keys.begin(), keys.end(), r.key);
        });
        const auto gone = static_cast<std::size_t>(m_records.end() - kept);
        m_records.erase(kept, m_records.end());
        return gone;
    }
    void clear() noexcept { m_records.clear(); }
    std::size_t size() const noexcept { return m_records.size(); }
    const Records& records() const noexcept { return m_records; }

private:
    static bool before(const Tree_link_info& a, const Tree_link_info& b) noexcept {
        return a.key != b.key ? a.key < b.key : a.row_kind < b.row_kind;
    }
    static bool same(const Tree_link_info& a, const Tree_link_info& b) noexcept {
        return a.key == b.key && a.row_kind == b.row_kind;
    }
    // Of each run of sorted records of one key and kind, the last moved to the run's place; the end of
    // the records kept.
    template <class It> static It keep_last_of_each(It first, It last) {
        It out = first;
        for (It at = first; at != last; ++at) {
            if (out != first && same(*(out - 1), *at))
                *(out - 1) = *at;
            else
                *out++ = *at;
        }
        return out;
    }
    Records m_records;
};

class Tree_link_index : public Basic_tree_link_index<std::vector<Tree_link_info>> {};
