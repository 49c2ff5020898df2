#include "sheet_presenter/Sheet_graphics_lookup.h"

#include "sheet_presenter/Sheet_row_presenter.h"

#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/qItem.h"

bool Sheet_graphics_array::add(Sheet_graphics_record record) {
    if (count() >= capacity)
        return false;
    m_records.push_back(std::move(record));
    return true;
}

const Sheet_graphics_record* Sheet_graphics_array::record(int index) const noexcept {
    if (m_records.empty())
        return nullptr;
    if (index < 0)
        index += count();
    if (index < 0 || index >= count())
        index = 0;
    return &m_records[static_cast<std::size_t>(index)];
}

namespace {

qItem* kernel_item_of(const tIndex_position& p) {
    const auto* e = static_cast<const Tree_data_item*>(p.entry());
    return e && e->item ? qItem::from_handle(e->item) : nullptr;
}

// The current entry of the first kind-1 record whose current entry has the identifier.
const Sheet_graphics_entry* entry_with_id(const Sheet_graphics_array& array, std::uint32_t id) {
    for (const Sheet_graphics_record& r : array.records())
        if (r.kind == 1 && r.current() && r.current()->graphics_id == id)
            return r.current();
    return nullptr;
}

} // namespace

int Sheet_row_presenter::find_graphics_for_entry(std::uint32_t id, const tIndex_position& entry,
                                                 Graphics_lookup_result& result) const {
    result = Graphics_lookup_result();
    if (!m_graphics)
        return graphics_no_array;
    if (qItem* item = kernel_item_of(entry)) {
        result.item = item;
        const auto* row = static_cast<const Tree_data_item*>(entry.entry());
        const Sheet_graphics_record* record = nullptr;
        for (const Sheet_graphics_record& r : m_graphics->records())
            if (r.row_type == row->row_type) {
                record = &r;
                break;
            }
        // A row type the table keeps no record for has no graphics.
        if (!record)
            return graphics_not_found;
        tIndex_entry parent(false);
        if (find_visible_parent(entry, parent)) {
            result.owner_item = kernel_item_of(parent);
            result.entry = record->current();
        } else {
            result.owner_mode = m_graphics->mode;
            result.entry = m_graphics->mode > 0 ? record->current() : nullptr;
        }
        return graphics_found;
    }
    result.owner_mode = m_graphics->mode;
    if (m_graphics->mode == 0)
        return graphics_found;
    result.entry = entry_with_id(*m_graphics, id);
    if (result.entry)
        return graphics_found;
    result.owner_mode = 0;
    return graphics_not_found;
}

int Sheet_row_presenter::find_graphics_for_row(std::uint32_t id, std::int32_t offset,
                                               Graphics_lookup_result& result) const {
    result = Graphics_lookup_result();
    if (row_count() == 0)
        return find_graphics_for_entry(id, tIndex_entry(false), result);
    const Data_window_row* row = m_window->get_row(offset);
    if (!row || !row->is_filled() || !kernel_item_of(row->position))
        return graphics_no_array;
    return find_graphics_for_entry(id, row->position, result);
}

int Sheet_row_presenter::find_graphics_for_focused_row(std::uint32_t id,
                                                       Graphics_lookup_result& result) const {
    return find_graphics_for_entry(id, m_focus, result);
}

int Sheet_row_presenter::find_graphics_for_focused_item(std::uint32_t id,
                                                        Graphics_lookup_result& result) const {
    result = Graphics_lookup_result();
    if (!m_graphics || m_graphics->mode == 0)
        return graphics_no_array;
    result.item = get_focused_item();
    result.owner_mode = m_graphics->mode;
    result.entry = entry_with_id(*m_graphics, id);
    return graphics_found;
}
