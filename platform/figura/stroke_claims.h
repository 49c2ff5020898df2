// The strokes a thinned paint has drawn: a stroke asked for again at the very same pixels (ends, width
// and colour) is left out. A dense view claims tens of thousands of strokes of which a few hundred
// differ, so the claims go into a small flat table (open addressing) kept from paint to paint; a slot
// holds a claim of this paint when it carries the present paint's number.
#pragma once

#include "win32/win32_types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class Stroke_claims {
public:
    // Forgets every claim: a new paint begins.
    void begin_paint() noexcept {
        m_count = 0;
        // Slots of earlier paints read as free; once in four billion paints they are cleared for real.
        if (++m_paint == 0) {
            for (Slot& slot : m_slots)
                slot.paint = 0;
            m_paint = 1;
        }
    }

    // True the first time this paint asks for these ends, width and colour.
    bool claim(POINT a, POINT b, int width, COLORREF colour) {
        const Stroke s{pack(a), pack(b),
                       (static_cast<std::uint32_t>(colour) & 0xFFFFFF) |
                           (static_cast<std::uint32_t>(std::clamp(width, 0, 255)) << 24)};
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash(s) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.paint != m_paint) {
                slot = Slot{s, m_paint};
                ++m_count;
                return true;
            }
            if (slot.stroke == s)
                return false;
        }
    }

    // Claims of this paint.
    std::size_t size() const noexcept { return m_count; }

private:
    struct Stroke {
        std::int64_t from, to;
        std::uint32_t style;
        bool operator==(const Stroke&) const = default;
    };
    struct Slot {
        Stroke stroke;
        std::uint32_t paint;
    };
    static std::int64_t pack(POINT p) noexcept {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
                                         static_cast<std::uint32_t>(p.y));
    }
    static std::size_t hash(const Stroke& s) noexcept {
        std::uint64_t h = static_cast<std::uint64_t>(s.from) * 0x9E3779B97F4A7C15ULL;
        h ^= (static_cast<std::uint64_t>(s.to) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2)) *
             0xBF58476D1CE4E5B9ULL;
        h ^= s.style + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
    void grow() {
        std::vector<Slot> old =
            std::exchange(m_slots, std::vector<Slot>(std::max<std::size_t>(m_slots.size() * 2, 1024)));
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.paint != m_paint)
                continue;
            std::size_t i = hash(slot.stroke) & mask;
            while (m_slots[i].paint == m_paint)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::uint32_t m_paint = 1;
};
