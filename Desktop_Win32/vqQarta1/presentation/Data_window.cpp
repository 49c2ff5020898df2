#include "presentation/Data_window.h"

#include <algorithm>
#include <utility>

bool Data_window_row::get_entry(tIndex_position& out) const {
    if (!is_filled()) {
        out.clear();
        return false;
    }
    out = position;
    return true;
}

void Data_window_row::fill(const tIndex_position& entry) {
    if (const auto* record = static_cast<const Tree_data_item*>(entry.entry()))
        fill(entry, *record);
    else
        detach_entry();
}

void Data_window_row::fill(const tIndex_position& entry, const Tree_data_item& record) {
    if (!position.is_registering() && position.node() == nullptr)
        tIndex_position_access::set_registering(position, true);
    position = entry;
    item = record;
    flags |= flag_filled;
    if (position.is_registering() && position.entry())
        flags |= flag_registered;
    // The window is held by the presenter, which holds the index: the row needs no reference of its own.
    position.set_index(nullptr);
}

void Data_window_row::detach_entry() {
    // A row is deleted right after this: its position must not stay in the leaf's list, whatever its
    // mode, or the index would move a position that no longer exists.
    position.clear();
    position.detach();
    flags &= static_cast<std::uint8_t>(~(flag_filled | flag_registered));
}

tIndex_data_window::~tIndex_data_window() {
    drop_hidden_rows();
    remove_last_rows(m_ring.count());
}

Data_window_row& tIndex_data_window::put(std::unique_ptr<Data_window_row>& slot,
                                         const tIndex_position& entry) {
    auto row = std::make_unique<Data_window_row>();
    row->fill(entry);
    slot = std::move(row);
    return *slot;
}

Data_window_row& tIndex_data_window::append_row(const tIndex_position& entry) {
    return put(m_ring.push_back(), entry);
}

Data_window_row& tIndex_data_window::prepend_row(const tIndex_position& entry) {
    return put(m_ring.push_front(), entry);
}

Data_window_row& tIndex_data_window::insert_row(std::int32_t offset, const tIndex_position& entry) {
    return put(m_ring.insert_at(offset), entry);
}

bool tIndex_data_window::get_entry_at(std::int32_t row, tIndex_position& entry) const {
    const Data_window_row* r = get_row(row);
    if (r && r->is_filled())
        return r->get_entry(entry);
    entry.clear();
    return false;
}

bool tIndex_data_window::get_last_entry_up_to(std::int32_t row, tIndex_position& entry) const {
    for (std::int32_t r = std::min(row, count() - 1); r >= 0; --r)
        if (get_row(r)->is_filled())
            return get_row(r)->get_entry(entry);
    entry.clear();
    return false;
}

bool tIndex_data_window::get_first_entry_after(std::int32_t row, tIndex_position& entry) const {
    for (std::int32_t r = std::max(row + 1, 0); r < count(); ++r)
        if (get_row(r)->is_filled())
            return get_row(r)->get_entry(entry);
    entry.clear();
    return false;
}

bool tIndex_data_window::get_first_entry(tIndex_position& entry) const {
    return get_first_entry_after(-1, entry);
}

bool tIndex_data_window::get_last_entry(tIndex_position& entry) const {
    return get_last_entry_up_to(count() - 1, entry);
}

namespace {

void drop_row(std::unique_ptr<Data_window_row>& slot) {
    if (slot && (slot->flags & (Data_window_row::flag_filled | Data_window_row::flag_registered)) ==
                    (Data_window_row::flag_filled | Data_window_row::flag_registered))
        slot->detach_entry();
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

void tIndex_data_window::remove_slots(std::int32_t row, std::int32_t n) {
    // A row still in a slot here was not deleted by its caller: it is let go all the same.
    m_ring.remove_at(row, n, &drop_row);
}

void tIndex_data_window::unregister_row(std::int32_t offset) {
    if (Data_window_row* row = get_row(offset))
        if ((row->flags & Data_window_row::flag_filled) && (row->flags & Data_window_row::flag_registered))
            row->detach_entry();
}

void tIndex_data_window::delete_row(std::int32_t offset) {
    if (offset >= 0 && offset < m_ring.count())
        m_ring.get_slot(offset).reset();
}

void tIndex_data_window::pop_front(std::int32_t n) {
    m_ring.pop_front(n, [](std::unique_ptr<Data_window_row>&) {});
}

void tIndex_data_window::hide_first_row() {
    if (m_ring.count() == 0)
        return;
    m_above.push_back(std::move(m_ring.get_slot(0)));
    m_ring.pop_front(1, [](std::unique_ptr<Data_window_row>&) {});
}

Data_window_row& tIndex_data_window::take_back_hidden_row() {
    VQ_ASSERT(!m_above.empty(), "a row comes back only from the rows above the view");
    std::unique_ptr<Data_window_row>& slot = m_ring.push_front();
    slot = std::move(m_above.back());
    m_above.pop_back();
    return *slot;
}

void tIndex_data_window::drop_nearest_hidden_row() {
    if (m_above.empty())
        return;
    drop_row(m_above.back());
    m_above.pop_back();
}

void tIndex_data_window::drop_hidden_rows() {
    while (!m_above.empty())
        drop_nearest_hidden_row();
}
