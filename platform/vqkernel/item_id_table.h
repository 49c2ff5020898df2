// The kernel's table of items by id: open addressing in one array of item pointers, so that
// registering an item costs no allocation of its own and a bulk load sizes the table once. An entry's
// key is its item's own id, read from the item.
#pragma once

#include "vqkernel/qItem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kernel {

class Item_id_table {
public:
    qItem* find(std::uint64_t key) const noexcept {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            qItem* s = m_slots[i];
            if (!s)
                return nullptr;
            if (is_of(s, key))
                return s;
        }
    }
    bool contains(std::uint64_t key) const noexcept { return find(key) != nullptr; }
    std::size_t size() const noexcept { return m_count; }

    // Sets the item of `key` (the item's own id), replacing the one there.
    void put(std::uint64_t key, qItem* item) {
        if (!item)
            return;
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rehash(std::max<std::size_t>(m_slots.size() * 2, 64));
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            qItem*& s = m_slots[i];
            if (!s) {
                s = item;
                ++m_count;
                return;
            }
            if (is_of(s, key)) {
                s = item;
                return;
            }
        }
    }

    // Removes `key` while it stands for `item`.
    void erase(std::uint64_t key, const qItem* item) noexcept {
        if (m_slots.empty())
            return;
        std::size_t i = home(key);
        for (;; i = (i + 1) & m_mask) {
            if (!m_slots[i])
                return;
            if (is_of(m_slots[i], key))
                break;
        }
        if (m_slots[i] != item)
            return;
        // Later entries of the run move back into the hole, so that lookups never meet a gap.
        for (std::size_t j = (i + 1) & m_mask; m_slots[j]; j = (j + 1) & m_mask) {
            const std::size_t h = home(key_of(m_slots[j]));
            if (((j - h) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = nullptr;
        --m_count;
    }

    // Room for `count` items in all without growing again. The table is at most three quarters full:
    // a run of linear probing stays a few slots long, and a bulk load's table takes about half the
    // memory it would at half full.
    void reserve(std::size_t count) {
        std::size_t want = 64;
        while (want * 3 < count * 4)
            want *= 2;
        if (want > m_slots.size())
            rehash(want);
    }

    // Entries are put under their item's id (see put), which stays the item's for its life.
    static std::uint64_t key_of(const qItem* item) noexcept { return item->GetId(); }
    // The low word first: it is in the item itself, the high word in its type.
    static bool is_of(const qItem* item, std::uint64_t key) noexcept {
        return item->get_id_lo() == static_cast<std::uint32_t>(key) && item->get_id_hi() == key >> 32;
    }

private:
    std::size_t home(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
    }
    void rehash(std::size_t slots) {
        std::vector<qItem*> old(slots, nullptr);
        old.swap(m_slots);
        m_mask = slots - 1;
        m_count = 0;
        for (qItem* s : old)
            if (s)
                put(key_of(s), s);
    }

    std::vector<qItem*> m_slots; // null: free
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

} // namespace kernel
