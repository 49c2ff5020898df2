// The kernel's table of items by id: open addressing in one array of 8-byte slots, so that
// registering an item costs no allocation of its own and a bulk load sizes the table once. An entry's
// key is its item's own id, read from the item.
//
// The table is kept between five eighths and seven eighths full (a bulk load sizes it to seven
// eighths), with any number of slots, not only powers of two: it takes about 9 to 13 bytes an item.
// Entries are placed by "robin hood" order (an entry that is further from its home slot passes one
// that is nearer), which keeps runs short at such a load; each slot carries its entry's distance from
// home and eight bits of its key's hash beside the item's address, so that a lookup reads the items
// of matching slots only, and a lookup of an id that is not there stops at the first slot nearer home
// than itself.
#pragma once

#include "vqkernel/qItem.h"

#include "vqcore/vq_assert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace kernel {

class Item_id_table {
public:
    qItem* find(std::uint64_t key) const noexcept {
        const std::size_t at = slot_of(key);
        return at == none ? nullptr : item_of(m_slots[at]);
    }
    bool contains(std::uint64_t key) const noexcept { return slot_of(key) != none; }
    std::size_t size() const noexcept { return m_count; }
    // Slots in the table (the memory it takes is 8 bytes a slot).
    std::size_t capacity() const noexcept { return m_slots.size(); }

    // Sets the item of `key` (the item's own id), replacing the one there.
    void put(std::uint64_t key, qItem* item) {
        if (!item)
            return;
        // Entries are placed by their item's own id: under another key, no lookup of it would find it.
        VQ_ASSERT(is_of(item, key), "an item put under an id not its own");
        const auto address = reinterpret_cast<std::uintptr_t>(item);
        // The heap hands out addresses below 2^48.
        if (address & ~address_mask)
            throw std::bad_alloc();
        if (const std::size_t at = slot_of(key); at != none) {
            m_slots[at] = (m_slots[at] & ~address_mask) | address;
            return;
        }
        if ((m_count + 1) * 8 > m_slots.size() * 7)
            rehash(std::max<std::size_t>(min_slots, (m_count + 1) * 8 / 5));
        // An entry that finds no slot near enough its home (in a table crowded by chance) is placed
        // again in a larger table.
        for (std::uint64_t left = insert(address); left; left = insert(left))
            rehash(m_slots.size() * 2);
        ++m_count;
    }

    // Removes `key` while it stands for `item`.
    void erase(std::uint64_t key, const qItem* item) noexcept {
        std::size_t i = slot_of(key);
        if (i == none || item_of(m_slots[i]) != item)
            return;
        // Later entries of the run move back one slot, one nearer their home, so that lookups never
        // meet a gap.
        for (;;) {
            const std::size_t j = i + 1 == m_slots.size() ? 0 : i + 1;
            const std::uint64_t next = m_slots[j];
            if (!next || distance(next) == 0)
                break;
            m_slots[i] = next - (std::uint64_t(1) << distance_shift);
            i = j;
        }
        m_slots[i] = 0;
        --m_count;
        // A table that has lost most of its items gives their room back (never while it is small).
        if (m_slots.size() > min_slots && m_count * 4 < m_slots.size())
            shrink();
    }

    // Room for `count` items in all without growing again: the table at seven eighths full.
    void reserve(std::size_t count) {
        const std::size_t want = std::max<std::size_t>(min_slots, count + count / 7 + 1);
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
    // A slot: 0 when free; otherwise the entry's distance from its home slot in the top 8 bits, 8
    // bits of its key's hash below them and the item's address in the low 48 bits.
    static constexpr std::uint64_t address_mask = (std::uint64_t(1) << 48) - 1;
    static constexpr int tag_shift = 48;
    static constexpr int distance_shift = 56;
    static constexpr std::uint64_t max_distance = 255;
    static constexpr std::size_t min_slots = 64;
    static constexpr std::size_t none = ~std::size_t(0);

    static std::uint64_t hash(std::uint64_t key) noexcept {
        key ^= key >> 29;
        key *= 0x9E3779B97F4A7C15ull;
        return key ^ (key >> 32);
    }
    static std::uint64_t tag_of(std::uint64_t h) noexcept { return (h & 0xFF) << tag_shift; }
    static std::uint64_t distance(std::uint64_t slot) noexcept { return slot >> distance_shift; }
    static qItem* item_of(std::uint64_t slot) noexcept {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of an item the table was given
        return reinterpret_cast<qItem*>(static_cast<std::uintptr_t>(slot & address_mask));
    }
    // The home slot: the hash scaled to the table's size.
    std::size_t home(std::uint64_t h) const noexcept {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * m_slots.size()) >> 64);
    }

    // The slot of `key`'s entry, `none` when it has none.
    std::size_t slot_of(std::uint64_t key) const noexcept {
        if (m_slots.empty())
            return none;
        const std::uint64_t h = hash(key);
        const std::uint64_t tag = tag_of(h);
        std::size_t i = home(h);
        for (std::uint64_t d = 0;; ++d) {
            const std::uint64_t s = m_slots[i];
            if (!s || distance(s) < d)
                return none;
            if ((s & ~address_mask) == ((d << distance_shift) | tag) && is_of(item_of(s), key))
                return i;
            if (++i == m_slots.size())
                i = 0;
        }
    }

    // Places the entry of an item that is not in the table. Answers 0, or the address of an entry
    // that would lie too far from its home: it is then out of the table (the one given or one that
    // gave way to it), and the table must grow before it is placed again.
    std::uint64_t insert(std::uintptr_t address) noexcept {
        std::uint64_t h = hash(key_of(item_of(address)));
        std::uint64_t carry = tag_of(h) | address;
        std::size_t i = home(h);
        for (std::uint64_t d = 0;; ++d) {
            if (d > max_distance)
                return carry & address_mask;
            const std::uint64_t s = m_slots[i];
            if (!s) {
                m_slots[i] = carry | (d << distance_shift);
                return 0;
            }
            if (distance(s) < d) {
                // The nearer entry gives way and goes on from here.
                m_slots[i] = carry | (d << distance_shift);
                carry = s & ~(max_distance << distance_shift);
                d = distance(s);
            }
            if (++i == m_slots.size())
                i = 0;
        }
    }

    // Moves every entry into a table of `slots` slots (more where they do not fit).
    void rehash(std::size_t slots) {
        for (;; slots *= 2) {
            std::vector<std::uint64_t> table(slots, 0);
            table.swap(m_slots);
            bool placed = true;
            for (const std::uint64_t s : table)
                if (s && insert(s & address_mask)) {
                    placed = false;
                    break;
                }
            if (placed)
                return;
            // Too crowded still: the old table stays whole, and a larger one takes them all.
            table.swap(m_slots);
        }
    }
    void shrink() noexcept {
        try {
            rehash(std::max<std::size_t>(min_slots, m_count * 8 / 5));
        } catch (const std::bad_alloc&) {
            // The table stays as large as it was.
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_count = 0;
};

} // namespace kernel
