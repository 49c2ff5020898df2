#include "presentation/Data_window.h"

#include <algorithm>
#include <utility>

bool Data_window_row::get_entry(tIndex_entry& out) const {
    if (!is_filled())
        return false;
    out = position;
    return true;
}

void Data_window_row::fill(const tIndex_position& entry, const Tree_data_item& record) {
    position = entry;
    item = record;
    flags |= flag_filled;
    if (position.is_registering() && position.entry())
        flags |= flag_registered;
}

void Data_window_row::unregister_entry() {
    // The position leaves its leaf's list under the list's lock and forgets its leaf and entry.
    position.clear();
    flags &= static_cast<std::uint8_t>(~(flag_filled | flag_registered));
}

tIndex_data_window::~tIndex_data_window() {
    remove_last_rows(m_ring.count());
}

Data_window_row& tIndex_data_window::append_row() {
    auto& slot = m_ring.push_back();
    slot = std::make_unique<Data_window_row>();
    return *slot;
}

Data_window_row& tIndex_data_window::prepend_row() {
    auto& slot = m_ring.push_front();
    slot = std::make_unique<Data_window_row>();
    return *slot;
}

Data_window_row& tIndex_data_window::insert_row(std::int32_t offset) {
    auto& slot = m_ring.insert_at(offset);
    slot = std::make_unique<Data_window_row>();
    return *slot;
}

namespace {

void drop_row(std::unique_ptr<Data_window_row>& slot) {
    if (slot && (slot->flags & (Data_window_row::flag_filled | Data_window_row::flag_registered)) ==
                    (Data_window_row::flag_filled | Data_window_row::flag_registered))
        slot->unregister_entry();
    slot.reset();
}

} // namespace

void tIndex_data_window::remove_last_rows(std::int32_t n) {
    // From the last row backwards, each row let go of its entry before the ring shortens.
    const std::int32_t first = std::max(m_ring.count() - n, 0);
    for (std::int32_t offset = m_ring.count() - 1; offset >= first; --offset)
        drop_row(m_ring.get_slot(offset));
    m_ring.pop_back(n, [](std::unique_ptr<Data_window_row>&) {});
}

void tIndex_data_window::remove_rows_at(std::int32_t offset, std::int32_t n) {
    m_ring.remove_at(offset, n, &drop_row);
}

void tIndex_data_window::unregister_row(std::int32_t offset) {
    if (Data_window_row* row = get_row(offset))
        if ((row->flags & Data_window_row::flag_filled) && (row->flags & Data_window_row::flag_registered))
            row->unregister_entry();
}

void tIndex_data_window::delete_row(std::int32_t offset) {
    if (offset >= 0 && offset < m_ring.count())
        m_ring.get_slot(offset).reset();
}

void tIndex_data_window::pop_front(std::int32_t n) {
    m_ring.pop_front(n, [](std::unique_ptr<Data_window_row>&) {});
}
