#include "sheet_view/Data_sheet_paint_source.h"

#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Sheet_paint_helpers.h"

#include "presentation/Data_window.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/data_set.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace {

// Rows whose height the window does not know yet are drawn at the presenter's default height.
constexpr std::int32_t default_row_height = 450;

// An entry the sheet gives a row: neither hidden nor one of the entries kept below a row without a row
// of their own (a row's descriptions).
bool shown_as_row(const Tree_data_item& e) noexcept {
    return !e.is_hidden() && !(e.flags2 & Tree_data_item::flag2_not_shown);
}

} // namespace

const Data_set_index* Data_sheet_paint_source::group_index() const noexcept {
    return m_group_rows ? m_group_rows->get_active_index() : m_group_index;
}

const Data_set_group* Data_sheet_paint_source::group_of_row(const Tree_data_item& rec) const {
    const Data_set_index* index = group_index();
    return index ? index->group_of(rec) : nullptr;
}

std::int32_t Data_sheet_paint_source::column_count() const {
    return m_preset ? m_preset->get_columns_count() : 0;
}

Column_definition* Data_sheet_paint_source::column(std::int32_t index) {
    return m_preset ? m_preset->get_column(index) : nullptr;
}

std::int32_t Data_sheet_paint_source::row_count() const {
    return m_window ? m_window->count() : 0;
}

const Tree_data_item* Data_sheet_paint_source::row_record(std::int32_t row) {
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    if (!r || !r->is_filled())
        return nullptr;
    // The index's own entry: its selection mark changes with every selection, the row's copy of it
    // only when the row is filled again.
    if (const auto* live = static_cast<const Tree_data_item*>(r->position.entry()))
        return live;
    return &r->item;
}

std::int32_t Data_sheet_paint_source::row_height(std::int32_t row) {
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    if (!r)
        return 0;
    return r->height > 0 ? r->height : default_row_height;
}

variant Data_sheet_paint_source::cell_value(std::int32_t column, std::int32_t row) {
    // The data sheet counts its cells from 1.
    return m_sheet ? m_sheet->get_data_cell_value(column + 1, row + 1) : variant();
}

std::int32_t Data_sheet_paint_source::row_icon(std::int32_t row) {
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    return r ? r->icon : 0;
}

bool Data_sheet_paint_source::has_following_sibling(std::int32_t row) {
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    const Tree_data_item* own = row_record(row);
    if (!r || !own || own->level == 0 || !r->position.entry())
        return false;
    // The row's next entry in the index, past the window's end too: a collapsed row's next one at its
    // level, an open row's next valid one. A sibling follows when that entry is at the row's level.
    Tree_data_iterator walk(r->position, nullptr, 255);
    const Tree_data_iterator_entry_protector protector(walk);
    if (!walk.init(r->position, own->level))
        return false;
    const Tree_data_item* next = (own->flags & Tree_data_item::flag_collapsed)
                                     ? walk.get_next_entry_at_the_same_level()
                                     : walk.get_next_valid_entry();
    return next && next->level == own->level;
}

bool Data_sheet_paint_source::evaluate_ui(const std::string& expression, std::int32_t row, variant& out,
                                          const variant* accumulator) {
    kernel::script::Value self;
    if (row >= 0)
        if (const Tree_data_item* rec = row_record(row))
            if (qItem* item = qItem::from_handle(rec->item); item && !item->is_deleted())
                self = kernel::script::Value::from_object(kernel::binding::item_object(item));
    Qarta_vm_commander vm;
    const char* const name = Spreadsheet_painter::accumulator_variable;
    const kernel::script::Value saved = accumulator ? *vm.get_variable_ptr(name) : kernel::script::Value();
    bool ok = true;
    kernel::script::Value result;
    try {
        if (accumulator)
            *vm.get_variable_ptr(name) = kernel::binding::to_value(*accumulator);
        result = vm.evaluate_ui(expression, self);
    } catch (const std::exception&) {
        // A failing expression gives nothing: the caller shows the cell as if it had none.
        ok = false;
    }
    if (accumulator)
        *vm.get_variable_ptr(name) = saved;
    if (ok)
        out = kernel::binding::to_variant(result);
    return ok;
}

bool Data_sheet_paint_source::evaluate_ui_for(const std::string& expression, kernel::handle_t handle,
                                              variant& out) {
    qItem* item = qItem::from_handle(handle);
    if (!item || item->is_deleted())
        return false;
    try {
        Qarta_vm_commander vm;
        out = kernel::binding::to_variant(vm.evaluate_ui(
            expression, kernel::script::Value::from_object(kernel::binding::item_object(item))));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

std::vector<kernel::handle_t> Data_sheet_paint_source::sub_entry_items(std::int32_t row) {
    std::vector<kernel::handle_t> items;
    const Data_window_row* r = m_window ? m_window->get_row(row) : nullptr;
    if (!r || !r->position.entry())
        return items;
    Tree_sub_data_iterator walk(r->position, nullptr, 255);
    const Tree_data_iterator_entry_protector protector(walk);
    for (const Tree_data_item* e = walk.init(r->position); e; e = walk.get_next_valid_entry())
        if (e->item != 0)
            items.push_back(e->item);
    return items;
}

bool Data_sheet_paint_source::is_fixed_kind() const {
    return m_sheet != nullptr &&
           (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_fixed) != 0;
}

const Group_attributes* Data_sheet_paint_source::group_attributes(std::int32_t row) {
    const Data_window_row* window_row = m_window ? m_window->get_row(row) : nullptr;
    return window_row ? group_attributes_at(row_record(row), window_row->position) : nullptr;
}

const Group_attributes* Data_sheet_paint_source::group_attributes_of_entry(const tIndex_position& entry) {
    return group_attributes_at(static_cast<const Tree_data_item*>(entry.entry()), entry, true);
}

const Group_attributes* Data_sheet_paint_source::group_attributes_at(const Tree_data_item* rec,
                                                                     const tIndex_position& position,
                                                                     bool none_without_levels) {
    if (!m_groups || !rec)
        return nullptr;
    const bool group_row = rec->is_group() || (rec->flags & Tree_data_item::flag_group_own_value);
    const Data_set_group* group = group_row ? group_of_row(*rec) : nullptr;
    Sheet_group_row g;
    // A group is known by its record, an item row by its item: both stay the same across repaints.
    g.identity = group ? "g" + std::to_string(rec->group_keys[0]) : "i" + std::to_string(rec->item);
    if (group) {
        // The keys of the enclosing groups come first: the handler hears which criterion the group
        // is of (one grouping level a criterion, as the collector groups).
        std::uint16_t below = rec->level;
        tIndex_entry at(false);
        at = position;
        tIndex_entry prev(false);
        while (below > 1 && at.entry() && at.prev_into(prev)) {
            at = prev;
            const auto* e = static_cast<const Tree_data_item*>(at.entry());
            if (!e || e->level >= below ||
                !(e->is_group() || (e->flags & Tree_data_item::flag_group_own_value)))
                continue;
            below = e->level;
            const Data_set_group* outer = group_of_row(*e);
            g.keys.insert(g.keys.begin(), outer ? outer->display.str() : std::string());
        }
        g.keys.push_back(group->display.str());
    }
    g.groups_above = [&position] {
        // Counted afresh, so rows inserted above since the last paint count too. The group rows shown
        // count: those inside a collapsed branch do not.
        std::vector<const Tree_data_item*> above;
        tIndex_entry at(false);
        at = position;
        if (!at.entry() || !at.leaf())
            return std::int32_t{0};
        // The walk holds the index shared for the calling thread.
        const tIndex_guard<Tree_data_item> hold(&Qarta_server::lock_state_of(),
                                                &at.leaf()->owner->lock_record(), 1);
        tIndex_entry prev(false);
        while (at.prev_into(prev)) {
            at = prev;
            if (const auto* e = static_cast<const Tree_data_item*>(at.entry()))
                above.push_back(e);
        }
        std::int32_t n = 0;
        std::uint16_t skip_below = 0;
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
            const Tree_data_item& e = **it;
            if (skip_below && e.level > skip_below)
                continue;
            skip_below = 0;
            if (e.is_hidden())
                continue;
            if (sheet_paint::is_group_row(e))
                ++n;
            if (e.flags & Tree_data_item::flag_collapsed)
                skip_below = e.level;
        }
        return n;
    };
    // A row measured by its group: with a handler, a group of no level the handler hears of has none.
    if (none_without_levels && m_groups->has_handler() && m_groups->depth_of(g) == 0)
        return nullptr;
    return &m_groups->get(g);
}

std::vector<Tree_data_item> Data_sheet_paint_source::rows_outside(int direction, const Row_test& is_last) {
    std::vector<Tree_data_item> out;
    tIndex_entry at(false);
    if (!m_window || !(direction < 0 ? m_window->get_first_entry(at) : m_window->get_last_entry(at)))
        return out;
    const auto* edge = static_cast<const Tree_data_item*>(at.entry());
    if (!edge)
        return out;
    if (direction > 0) {
        // Forward: a collapsed entry hides the entries below it.
        std::uint16_t skip_below = (edge->flags & Tree_data_item::flag_collapsed) ? edge->level : 0;
        tIndex_entry next(false);
        while (at.next_into(next)) {
            at = next;
            const auto* e = static_cast<const Tree_data_item*>(at.entry());
            if (!e)
                continue;
            if (skip_below && e->level > skip_below)
                continue;
            skip_below = 0;
            if (!shown_as_row(*e))
                continue;
            out.push_back(*e);
            if (is_last(*e))
                break;
            if (e->flags & Tree_data_item::flag_collapsed)
                skip_below = e->level;
        }
        return out;
    }
    // Backward: whether an entry lies in a collapsed branch is known only from the entries before it,
    // so the entries are taken back to the last one asked for and then sorted out forward.
    std::vector<Tree_data_item> raw;
    tIndex_entry prev(false);
    while (at.prev_into(prev)) {
        at = prev;
        const auto* e = static_cast<const Tree_data_item*>(at.entry());
        if (!e)
            continue;
        raw.push_back(*e);
        if (shown_as_row(*e) && is_last(*e))
            break;
    }
    std::uint16_t skip_below = 0;
    for (auto it = raw.rbegin(); it != raw.rend(); ++it) {
        if (skip_below && it->level > skip_below)
            continue;
        skip_below = 0;
        if (!shown_as_row(*it))
            continue;
        out.push_back(*it);
        if (it->flags & Tree_data_item::flag_collapsed)
            skip_below = it->level;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

const Group_attributes* Data_sheet_paint_source::group_attributes_above(std::uint32_t group_key) {
    tIndex_entry at(false);
    if (!m_groups || group_key == 0 || !m_window || !m_window->get_first_entry(at))
        return nullptr;
    tIndex_entry prev(false);
    while (at.prev_into(prev)) {
        at = prev;
        const auto* e = static_cast<const Tree_data_item*>(at.entry());
        if (e && sheet_paint::is_group_row(*e) && e->group_keys[0] == group_key)
            return group_attributes_at(e, at);
        if (e && sheet_paint::is_group_row(*e) && e->level <= 1)
            break; // past the outermost group that encloses the first row
    }
    return nullptr;
}

bool Data_sheet_paint_source::has_groups_attributes_handler() {
    return m_groups && m_groups->has_handler();
}

std::string Data_sheet_paint_source::group_text(std::int32_t row) {
    const Tree_data_item* rec = row_record(row);
    if (!rec || !(rec->is_group() || (rec->flags & Tree_data_item::flag_group_own_value)))
        return {};
    const Data_set_group* group = group_of_row(*rec);
    return group ? group->display.str() : std::string();
}

std::string Data_sheet_paint_source::summary_text(std::int32_t column) {
    const Column_definition* def = this->column(column);
    const Data_set_index* index = group_index();
    if (!def || !index || !index->accumulated || index->empty())
        return {};
    // The first entry is found under the index's shared hold (its lock record is the index's
    // bookkeeping, not its rows).
    auto* held = const_cast<Data_set_index*>(index); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    const tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &held->lock_record(), 1);
    tIndex_entry first(false);
    if (index->attach_position_at_row(0, first) < 0)
        return {};
    const auto* rec = static_cast<const Tree_data_item*>(first.entry());
    if (!rec || rec->accumulator_key == 0)
        return {};
    const variant v = index->accumulated->get_accumulated_value(def->get_column_id(), rec->accumulator_key);
    return v.IsEmpty() ? std::string() : v.ToString().str();
}
