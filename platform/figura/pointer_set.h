// A set of addresses in one flat table (open addressing, linear probing): asking whether it holds an
// address reads one or two neighbouring slots, never the object, and a slot's place can be fetched ahead
// of the question when many are asked in a row (a paint asks about every shape it draws).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T> class Pointer_set {
public:
    bool contains(const T* p) const noexcept {
        if (!p || m_slots.empty())
            return false;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = home(p, mask);; i = (i + 1) & mask) {
            if (m_slots[i] == p)
                return true;
            if (!m_slots[i])
                return false;
        }
    }
    std::size_t count(const T* p) const noexcept { return contains(p) ? 1 : 0; }

    // Asks the memory for the slot where p would be, ahead of contains(p).
    void prefetch(const T* p) const noexcept {
        if (p && !m_slots.empty())
            __builtin_prefetch(&m_slots[home(p, m_slots.size() - 1)]);
    }

    // False when it was there already (and for null).
    bool insert(const T* p) {
        if (!p)
            return false;
        // At most half full: probes stay short.
        if ((m_size + 1) * 2 > m_slots.size())
            rehash(std::max<std::size_t>(m_slots.size() * 2, 16));
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = home(p, mask);
        for (; m_slots[i]; i = (i + 1) & mask)
            if (m_slots[i] == p)
                return false;
        m_slots[i] = p;
        ++m_size;
        return true;
    }

    // False when it was not there.
    bool erase(const T* p) noexcept {
        if (!p || m_slots.empty())
            return false;
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = home(p, mask);
        while (m_slots[i] != p) {
            if (!m_slots[i])
                return false;
            i = (i + 1) & mask;
        }
        // The entries after the hole that would no longer be found move back into it.
        for (std::size_t j = (i + 1) & mask; m_slots[j]; j = (j + 1) & mask) {
            const std::size_t h = home(m_slots[j], mask);
            // j's home lies cyclically in (i, j]: it is found without passing the hole.
            const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (!stays) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = nullptr;
        --m_size;
        return true;
    }

    // Room for n addresses without growing on the way.
    void reserve(std::size_t n) {
        std::size_t slots = 16;
        while (slots < n * 2)
            slots *= 2;
        if (slots > m_slots.size())
            rehash(slots);
    }

    void clear() noexcept {
        m_slots.clear();
        m_size = 0;
    }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }

private:
    static std::size_t home(const T* p, std::size_t mask) noexcept {
        // Objects made one after the other lie one after the other, and are mostly asked about in that
        // order: their slots follow each other too, so a run of questions reads the table in order.
        // The higher bits fold in, so objects a multiple of the table's reach apart spread out.
        std::uint64_t h = reinterpret_cast<std::uintptr_t>(p) >> 4;
        h ^= h >> 20;
        return static_cast<std::size_t>(h) & mask;
    }
    void rehash(std::size_t slots) {
        std::vector<const T*> old = std::exchange(m_slots, std::vector<const T*>(slots, nullptr));
        const std::size_t mask = slots - 1;
        for (const T* p : old) {
            if (!p)
                continue;
            std::size_t i = home(p, mask);
            while (m_slots[i])
                i = (i + 1) & mask;
            m_slots[i] = p;
        }
    }

    std::vector<const T*> m_slots;
    std::size_t m_size = 0;
};
