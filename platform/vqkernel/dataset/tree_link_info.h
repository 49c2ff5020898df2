// The link index of a collection: a record per link row, found by the link's key and the row's kind.
// A link shows as a row under each of its two tasks; the records tell which task each row lies under
// and which stands at the link's other end, so that whoever has the link finds its rows.
#pragma once

#include "vqkernel/kernel_handles.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

struct Tree_link_info {
    std::uint32_t key = 0;      // the link item's key: its handle
    std::uint8_t row_kind = 0;  // 100: the row under the link's start task; 200: under its end task
    kernel::handle_t item = 0;  // the link row's item, the link
    kernel::handle_t task = 0;  // the task whose row the link's row lies under
    kernel::handle_t other = 0; // the task at the link's other end
};

class Tree_link_index {
public:
    // Files the record by key, a link's start side before its end side; the record of the same key and
    // kind is replaced.
    void insert_to_tree_link_index(const Tree_link_info& info) {
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), info, before);
        if (at != m_records.end() && at->key == info.key && at->row_kind == info.row_kind)
            *at = info;
        else
            m_records.insert(at, info);
    }
    // The record of the link's row of that kind (null: none).
    const Tree_link_info* find(std::uint32_t key, std::uint8_t row_kind) const noexcept {
        const Tree_link_info probe{key, row_kind};
        const auto at = std::lower_bound(m_records.begin(), m_records.end(), probe, before);
        return at != m_records.end() && at->key == key && at->row_kind == row_kind ? &*at : nullptr;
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
    bool erase(std::uint32_t key) noexcept {
        const std::span<const Tree_link_info> found = records_of(key);
        if (found.empty())
            return false;
        const auto first = m_records.begin() + (found.data() - m_records.data());
        m_records.erase(first, first + static_cast<std::ptrdiff_t>(found.size()));
        return true;
    }
    void clear() noexcept { m_records.clear(); }
    std::size_t size() const noexcept { return m_records.size(); }
    const std::vector<Tree_link_info>& records() const noexcept { return m_records; }

private:
    static bool before(const Tree_link_info& a, const Tree_link_info& b) noexcept {
        return a.key != b.key ? a.key < b.key : a.row_kind < b.row_kind;
    }
    std::vector<Tree_link_info> m_records;
};
