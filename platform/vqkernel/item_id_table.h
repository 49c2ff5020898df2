// The kernel's table of items by id: open addressing in one array, so that registering an item costs
// no allocation of its own and a bulk load sizes the table once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class qItem;

namespace kernel {

class Item_id_table {
public:
    qItem* find(std::uint64_t key) const noexcept {
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.item)
                return nullptr;
            if (s.key == key)
                return s.item;
        }
    }
    bool contains(std::uint64_t key) const noexcept { return find(key) != nullptr; }
    std::size_t size() const noexcept { return m_count; }

    // Sets the item of `key`, replacing the one there.
    void put(std::uint64_t key, qItem* item) {
        if (!item)
            return;
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            rehash(std::max<std::size_t>(m_slots.size() * 2, 64));
        for (std::size_t i = home(key);; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (!s.item) {
                s = {key, item};
                ++m_count;
                return;
            }
            if (s.key == key) {
                s.item = item;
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
            if (!m_slots[i].item)
                return;
            if (m_slots[i].key == key)
                break;
        }
        if (m_slots[i].item != item)
            return;
        // Later entries of the run move back into the hole, so that lookups never meet a gap.
        for (std::size_t j = (i + 1) & m_mask; m_slots[j].item; j = (j + 1) & m_mask) {
            const std::size_t h = home(m_slots[j].key);
            if (((j - h) & m_mask) >= ((j - i) & m_mask)) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = {};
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

private:
    struct Slot {
        std::uint64_t key = 0;
        qItem* item = nullptr; // null: free
    };
    std::size_t home(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
    }
    void rehash(std::size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(m_slots);
        m_mask = slots - 1;
        m_count = 0;
        for (const Slot& s : old)
            if (s.item)
                put(s.key, s.item);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_count = 0;
};

} // namespace kernel
