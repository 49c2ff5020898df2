#include "charts/Chart_element_pool.h"

#include <stdexcept>

Quad_element_info* Chart_element_pool::push(const Quad_rect& rect, const Shape_info& info) {
    std::uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        if (m_slots.size() >= index_mask)
            throw std::length_error("too many chart elements");
        index = static_cast<std::uint32_t>(m_slots.size());
        m_slots.push_back(Slot{0, 0, false});
    }
    Quad_element_info* e = m_pool.push();
    Slot& slot = m_slots[index];
    slot.place = static_cast<std::uint32_t>(m_pool.size() - 1);
    slot.live = true;
    e->rect = rect;
    e->info = info;
    e->info.self = ((slot.generation & ((1u << (32 - index_bits)) - 1)) << index_bits) | (index + 1);
    e->first_entry = nullptr;
    e->sign_mask = Quad_element_info::placed_rect;
    e->draw_flags = 0;
    e->outline = Quad_element_info::outline_unknown;
    return e;
}

Quad_element_info* Chart_element_pool::element_of(std::uint32_t handle) const noexcept {
    const std::uint32_t index = (handle & index_mask);
    if (index == 0 || index > m_slots.size())
        return nullptr;
    const Slot& slot = m_slots[index - 1];
    if (!slot.live)
        return nullptr;
    Quad_element_info* e = m_pool.at(slot.place);
    return e && e->info.self == handle ? e : nullptr;
}

std::uint32_t Chart_element_pool::place_of(const Quad_element_info* e) const noexcept {
    const std::uint32_t index = e->info.self & index_mask;
    return index && index <= m_slots.size() ? m_slots[index - 1].place : 0;
}

Quad_element_info* Chart_element_pool::remove(Quad_element_info* e) {
    const std::uint32_t index = e->info.self & index_mask;
    if (!index || index > m_slots.size() || !m_slots[index - 1].live)
        return nullptr;
    const std::uint32_t place = m_slots[index - 1].place;
    Quad_element_info* last = m_pool.back();
    Quad_element_info* moved = nullptr;
    if (last != e) {
        // The last element's ring entries now lead to the place it moves into.
        if (Quad_entry* first = last->first_entry) {
            Quad_entry* p = first;
            do {
                p->element = e;
                p = p->next;
            } while (p != first);
        }
        *e = std::move(*last);
        m_slots[(e->info.self & index_mask) - 1].place = place;
        moved = e;
    }
    m_pool.pop_back();
    Slot& slot = m_slots[index - 1];
    slot.live = false;
    ++slot.generation;
    m_free.push_back(index - 1);
    return moved;
}

void Chart_element_pool::reset() {
    m_pool.reset();
    m_free.clear();
    for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].live) {
            m_slots[i].live = false;
            ++m_slots[i].generation;
        }
        m_free.push_back(static_cast<std::uint32_t>(m_slots.size()) - 1 - i);
    }
}
