// The sheet's clipboard, fill and row lookups over its items.
#include "sheet_presenter/Sheet_row_presenter.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qItem.h"

#include <algorithm>

namespace {

qItem* item_of_entry(const tIndex_position& p) {
    const auto* e = static_cast<const Tree_data_item*>(p.entry());
    return e && e->item ? qItem::from_handle(e->item) : nullptr;
}

} // namespace

qItem* Sheet_row_presenter::get_focused_item() const {
    return item_of_entry(m_focus);
}

std::vector<tIndex_entry> Sheet_row_presenter::selected_entries() const {
    std::vector<tIndex_entry> out;
    auto add = [&](const tIndex_position& p) {
        if (!p.entry() || static_cast<const tIndex_node_base*>(p.node())->owner !=
                              static_cast<const tIndex_base*>(&m_index))
            return;
        if (std::none_of(out.begin(), out.end(),
                         [&](const tIndex_entry& e) { return e.entry() == p.entry(); }))
            out.emplace_back(false) = p;
    };
    if (m_settings.own_selection) {
        for (const tIndex_entry& e : m_selection)
            add(e);
    } else {
        // Rows of this sheet's index in the kernel's set; rows of other sheets are theirs.
        for (const Selected_item& s : iSelection_set::instance().items())
            if (s.object.get())
                add(s.entry);
    }
    return out;
}

Sheet_row_presenter::Clipboard_result Sheet_row_presenter::copy(int* copied) {
    if (copied)
        *copied = 0;
    if (is_clipboard_disabled())
        return Clipboard_result::disabled;
    std::vector<std::uint32_t> items;
    auto add = [&](qItem* item) {
        if (item && std::find(items.begin(), items.end(), item->get_handle()) == items.end())
            items.push_back(item->get_handle());
    };
    // The focused item and the kernel's selection; a sheet that keeps its own selection copies only
    // its focused item.
    add(get_focused_item());
    if (!m_settings.own_selection)
        for (const tIndex_entry& e : selected_entries())
            add(item_of_entry(e));
    if (items.empty())
        return Clipboard_result::nothing_to_copy;
    // The items and their texts are made when someone pastes them; items deleted by then are left out.
    Clipboard_selection_tool::copy(items);
    if (copied)
        *copied = static_cast<int>(items.size());
    return Clipboard_result::done;
}

Sheet_row_presenter::Clipboard_result Sheet_row_presenter::paste() {
    if (is_clipboard_disabled())
        return Clipboard_result::disabled;
    if (is_control_disabled() || m_settings.fixed)
        return Clipboard_result::read_only;
    if (!m_paste)
        return Clipboard_result::no_destination;
    m_items_to_select.clear();
    std::vector<qItem*> pasted;
    const bool done = m_paste->paste(pasted);
    for (qItem* item : pasted)
        if (item)
            m_items_to_select.push_back(item->get_handle());
    if (!done)
        return Clipboard_result::failed;
    ++m_paste_counter;
    return Clipboard_result::done;
}

std::vector<qItem*> Sheet_row_presenter::items_to_select() const {
    std::vector<qItem*> out;
    for (std::uint32_t h : m_items_to_select)
        if (qItem* item = qItem::from_handle(h))
            out.push_back(item);
    return out;
}

Sheet_row_presenter::Fill_result
Sheet_row_presenter::fill_selected_rows(const std::vector<Fill_column>& columns) {
    Fill_result r;
    m_flags = 0x4;
    if (is_control_disabled() || m_settings.fixed) {
        r.result = Clipboard_result::read_only;
        return r;
    }
    const auto* source = static_cast<const Tree_data_item*>(m_focus.entry());
    qItem* source_item = item_of_entry(m_focus);
    if (!source || !source_item || columns.empty()) {
        r.result = Clipboard_result::nothing_to_copy;
        return r;
    }
    // Every value is read before anything is written: one that cannot be read changes nothing.
    std::vector<variant> values(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (!source_item->GetProperty(m_thread, columns[c].member, values[c])) {
            r.result = Clipboard_result::failed;
            return r;
        }
    for (const tIndex_entry& e : selected_entries()) {
        const auto* row = static_cast<const Tree_data_item*>(e.entry());
        qItem* target = item_of_entry(e);
        if (e.entry() == m_focus.entry() || !target || target == source_item ||
            row->row_kind != source->row_kind)
            continue;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c].editable)
                continue;
            bool written = false;
            try {
                written = target->SetProperty(m_thread, columns[c].member, values[c]);
            } catch (...) {
                // A value the property cannot take leaves that cell as it was.
                written = false;
            }
            ++(written ? r.cells_written : r.cells_refused);
        }
    }
    return r;
}

bool Sheet_row_presenter::find_visible_parent(const tIndex_position& entry, tIndex_entry& parent) const {
    const auto* e = static_cast<const Tree_data_item*>(entry.entry());
    parent.clear();
    if (!e)
        return false;
    tIndex_entry at(false);
    at = entry;
    std::uint16_t level = e->level;
    while (at.prev_into(at)) {
        const auto* p = static_cast<const Tree_data_item*>(at.entry());
        if (p->level >= level)
            continue;
        // A hidden parent that still counts as one hands the search on to its own parent.
        if (p->is_hidden()) {
            if (!(p->flags & Tree_data_item::flag_group_own_value))
                return false;
            level = p->level;
            continue;
        }
        parent = at;
        return true;
    }
    return false;
}

bool Sheet_row_presenter::activate_row_of_entry(const tIndex_position& entry) {
    const std::int32_t row = find_row_of_entry(entry);
    if (row < 0)
        return false;
    m_flags = 0x80;
    set_active(row, false);
    return m_active == row;
}
