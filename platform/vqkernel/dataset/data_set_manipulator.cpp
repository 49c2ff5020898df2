#include "vqkernel/dataset/data_set_manipulator.h"

#include "vqkernel/dataset/row_placer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <algorithm>

namespace data_set_rows {

int find_item_row(const Tree_data_index_set& index, kernel::handle_t item, int from) {
    if (!item || from < 0 || from >= index.size())
        return -1;
    tIndex_entry p(false);
    index.attach_position_at_row(from, p);
    int row = from;
    do {
        if (p.get<Tree_data_item>()->item == item)
            return row;
        ++row;
    } while (p.next_into(p));
    return -1;
}

int subtree_size(const Tree_data_index_set& index, int row) {
    const Tree_data_item* head = index.at_row(row);
    if (!head)
        return 0;
    tIndex_entry p(false);
    index.attach_position_at_row(row, p);
    int n = 1;
    while (p.next_into(p) && p.get<Tree_data_item>()->level > head->level)
        ++n;
    return n;
}

bool is_row_shown(const Tree_data_index_set& index, int row) {
    const Tree_data_item* e = index.at_row(row);
    if (!e || (e->flags2 & Tree_data_item::flag2_not_shown) || e->is_hidden())
        return false;
    std::uint16_t level = e->level;
    if (level <= 1)
        return true;
    tIndex_entry p(false);
    index.attach_position_at_row(row, p);
    while (p.prev_into(p)) {
        const Tree_data_item* a = p.get<Tree_data_item>();
        if (a->level >= level)
            continue;
        if (a->flags & Tree_data_item::flag_collapsed)
            return false;
        level = a->level;
        if (level <= 1)
            break;
    }
    return true;
}

} // namespace data_set_rows

using namespace data_set_rows;

Data_set_manipulator::Data_set_manipulator(qThread* thread, Data_container* container, std::uint16_t mode)
    : m_thread(thread), m_container(container), m_mode(mode) {}

Data_set_manipulator::~Data_set_manipulator() = default;

void Data_set_manipulator::entry_changed(tIndex_entry&, int) {}

void Data_set_manipulator::set_selected_entry(const tIndex_position& entry) {
    m_selected = entry;
}

int Data_set_manipulator::scan_index_changes(qThread* thread, Tree_data_index_set& index,
                                             Container_info* info, Item_move_message* messages) {
    if (thread)
        m_thread = thread;
    m_follow_up = info ? info->follow_up.exchange(0) : 0;
    int applied = 0;
    m_created.clear();
    for (Item_move_message* m = messages; m; m = m->next) {
        if (m->consumed || m->flag_a || m->flag_b)
            continue;
        // An item created in this chain was placed with its final values: its later edits are in.
        if ((m->kind == Item_move_message::kind_monitored_field_changed ||
             m->kind == Item_move_message::kind_some_item_changed) &&
            std::find(m_created.begin(), m_created.end(), m->value) != m_created.end())
            continue;
        if (apply(index, *m))
            ++applied;
    }
    if (applied > 0 && m_placer)
        m_placer->refresh_accumulators(index);
    return applied;
}

void Data_set_manipulator::report_rows(Tree_data_index_set& index, int row, int count, int kind) {
    for (int r = row; r < row + count; ++r) {
        if (!is_row_shown(index, r))
            continue;
        tIndex_entry position;
        index.attach_position_at_row(r, position);
        entry_changed(position, kind);
    }
}

void Data_set_manipulator::remove_rows(Tree_data_index_set& index, int row, int count, bool notify) {
    if (notify)
        report_rows(index, row, count, entry_disappeared);
    const int selected = m_selected.get_row_number();
    const bool cursor_goes = notify && selected >= row && selected < row + count;
    for (int i = 0; i < count; ++i)
        index.remove_row(row);
    if (!cursor_goes)
        return;
    m_change &= ~std::uint32_t(0xFF00);
    if (row < index.size()) {
        m_change |= cursor_to_next;
        index.attach_position_at_row(row, m_focus);
    } else if (row > 0) {
        m_change |= cursor_to_previous;
        index.attach_position_at_row(row - 1, m_focus);
    } else {
        m_change |= cursor_none_left;
        m_focus.clear();
    }
}

// Inserts the rows (an item's row and the rows below it, their levels shifted to the placed level)
// where the placer put the item. Rows under a collapsed parent are marked as not shown and nothing is
// reported; the focus then goes to the nearest shown row above.
void Data_set_manipulator::insert_placed(Tree_data_index_set& index, const Row_placement& placement,
                                         std::vector<Tree_data_item> rows, bool moved) {
    if (rows.empty()) {
        rows.push_back(placement.entry);
    } else {
        const int delta = static_cast<int>(placement.entry.level) - static_cast<int>(rows.front().level);
        for (Tree_data_item& r : rows)
            r.level = static_cast<std::uint16_t>(std::max(1, static_cast<int>(r.level) + delta));
        rows.front().flags2 &= static_cast<std::uint16_t>(~Tree_data_item::flag2_not_shown);
    }
    const int at = placement.row;
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i)
        index.insert_row(at + i, rows[static_cast<std::size_t>(i)]);
    if (placement.groups_added > 0)
        report_rows(index, at - placement.groups_added, placement.groups_added, entry_appeared);
    if (is_row_shown(index, at)) {
        tIndex_entry position;
        index.attach_position_at_row(at, position);
        bool descendants_shown = false;
        for (int r = at + 1; r < at + count && !descendants_shown; ++r)
            descendants_shown = is_row_shown(index, r);
        entry_changed(position, descendants_shown ? entry_with_visible_descendants : entry_appeared);
        m_focus = position;
        m_change |= moved ? change_moved : change_added;
        return;
    }
    for (int r = at; r < at + count; ++r)
        index.at_row(r)->flags2 |= Tree_data_item::flag2_not_shown;
    int shown = at - 1;
    while (shown >= 0 && !is_row_shown(index, shown))
        --shown;
    if (shown >= 0)
        index.attach_position_at_row(shown, m_focus);
}

bool Data_set_manipulator::place(Tree_data_index_set& index, qItem* item, Row_placement& placement) {
    return m_placer && m_placer->place_item(index, item, placement) && placement.row >= 0 &&
           placement.row <= index.size();
}

bool Data_set_manipulator::apply(Tree_data_index_set& index, const Item_move_message& message) {
    const kernel::handle_t handle = message.value;
    qItem* item = message.item.get();
    switch (message.kind) {
    case Item_move_message::kind_new_item:
        if (!item || item->is_deleted())
            return false;
        // Given its row already (a command's item placed where the user works): it stays there, and
        // the edits of its making in this chain do not move it.
        if (find_item_row(index, handle) >= 0) {
            m_created.push_back(handle);
            return false;
        }
        if (Row_placement placement; place(index, item, placement))
            insert_placed(index, placement, {}, false);
        m_created.push_back(handle);
        return true;
    case Item_move_message::kind_deleted_item: {
        bool any = false;
        for (int r = find_item_row(index, handle); r >= 0; r = find_item_row(index, handle, r)) {
            remove_rows(index, r, subtree_size(index, r), true);
            any = true;
        }
        return any;
    }
    case Item_move_message::kind_monitored_field_changed: {
        if (!item || item->is_deleted())
            return false;
        const int r = find_item_row(index, handle);
        if (r < 0) {
            // It may qualify now where it did not before.
            if (Row_placement placement; place(index, item, placement))
                insert_placed(index, placement, {}, false);
            return true;
        }
        const int count = subtree_size(index, r);
        std::vector<Tree_data_item> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(*index.at_row(r + i));
        // Where the rows would go back: before the row that follows them, else after the one before.
        tIndex_entry next, prev;
        const bool has_next = index.attach_position_at_row(r + count, next) >= 0;
        const bool has_prev = !has_next && r > 0 && index.attach_position_at_row(r - 1, prev) >= 0;
        for (int i = 0; i < count; ++i)
            index.remove_row(r);
        Row_placement placement;
        const bool placed = place(index, item, placement);
        const int back = has_next ? next.get_row_number() : has_prev ? prev.get_row_number() + 1 : 0;
        if (placed && placement.groups_added == 0 && placement.row == back &&
            placement.entry.level == rows.front().level) {
            for (int i = 0; i < count; ++i)
                index.insert_row(back + i, rows[static_cast<std::size_t>(i)]);
            report_rows(index, back, 1, entry_nothing);
            return true;
        }
        // The rows go: shown where they were, then taken out again; the index is as the placer saw it,
        // so its answer still holds.
        for (int i = 0; i < count; ++i)
            index.insert_row(back + i, rows[static_cast<std::size_t>(i)]);
        remove_rows(index, back, count, true);
        if (placed)
            insert_placed(index, placement, std::move(rows), true);
        return true;
    }
    case Item_move_message::kind_some_item_changed: {
        bool any = false;
        for (int r = find_item_row(index, handle); r >= 0; r = find_item_row(index, handle, r + 1)) {
            report_rows(index, r, 1, entry_nothing);
            any = true;
        }
        return any;
    }
    default:
        return false;
    }
}

// ---- items made and deleted on the user's behalf

namespace {

using kernel::script::Script_machine;
using kernel::script::Value;

const Tree_data_item* entry_of(const tIndex_position& position) {
    return static_cast<const Tree_data_item*>(position.entry());
}

int row_of(const tIndex_position& position) {
    if (!position.entry() || !position.node())
        return -1;
    tIndex_entry at(false);
    at = position;
    return at.get_row_number();
}

qItem* item_of(const tIndex_position& position) {
    const Tree_data_item* e = entry_of(position);
    if (!e || e->row_kind != Tree_data_item::row_kind_item)
        return nullptr;
    qItem* item = qItem::from_handle(e->item);
    return item && !item->is_deleted() ? item : nullptr;
}

Tree_data_item item_row(qItem* item, std::uint16_t level, std::uint16_t row_type) {
    Tree_data_item row;
    row.level = level;
    row.row_kind = Tree_data_item::row_kind_item;
    row.row_type = row_type;
    row.item = item->get_handle();
    return row;
}

std::uint16_t row_type_of(const qType* type) {
    return type ? static_cast<std::uint16_t>(type->get_type_code() & 0xFFFF) : 0;
}

} // namespace

bool Data_set_manipulator::fail(std::string reason) {
    m_error = std::move(reason);
    return false;
}

qItem* Data_set_manipulator::item_from_expression(const std::string& expression, qItem* self,
                                                  const qType* want) {
    m_error.clear();
    if (expression.empty()) {
        fail("no expression to make the item with");
        return nullptr;
    }
    try {
        Qvm_expression code{expression};
        const Value self_value = self ? Value::from_object(kernel::binding::item_object(self)) : Value();
        const Value made = code.evaluate(Script_machine::current(), self_value);
        qItem* item = kernel::binding::object_item(made.object());
        if (!item || item->is_deleted()) {
            fail("the expression gave no item");
            return nullptr;
        }
        if (want && item->get_type() != want) {
            fail("the expression gave an item of another type");
            return nullptr;
        }
        return item;
    } catch (const std::exception& e) {
        fail(e.what());
        return nullptr;
    }
}

bool Data_set_manipulator::insert_new_row(Tree_data_index_set& index, int row, const Tree_data_item& entry,
                                          tIndex_entry& out) {
    if (row < 0 || row > index.size())
        return fail("the new row has no place in the index");
    index.insert_row(row, entry);
    m_created.push_back(entry.item);
    index.attach_position_at_row(row, out);
    if (is_row_shown(index, row)) {
        tIndex_entry position;
        index.attach_position_at_row(row, position);
        entry_changed(position, entry_appeared);
    }
    m_focus = out;
    m_change |= change_added;
    if (m_placer)
        m_placer->refresh_accumulators(index);
    return true;
}

bool Data_set_manipulator::attach_existing_row(Tree_data_index_set& index, qItem* item, tIndex_entry& out) {
    out.clear();
    const int r = find_item_row(index, item->get_handle());
    return r >= 0 && index.attach_position_at_row(r, out) >= 0;
}

bool Data_set_manipulator::place_new_item(Tree_data_index_set& index, qItem* item, tIndex_entry& out) {
    Row_placement placement;
    if (!place(index, item, placement))
        return true; // made; the data set's filter gives it no row
    insert_placed(index, placement, {}, false);
    m_created.push_back(item->get_handle());
    index.attach_position_at_row(placement.row, out);
    m_placer->refresh_accumulators(index);
    return true;
}

bool Data_set_manipulator::get_entry_specification(const Tree_data_index_set& index,
                                                   const tIndex_position& entry,
                                                   Entry_specification& out) const {
    out = Entry_specification();
    qItem* item = item_of(entry);
    if (!item)
        return false;
    qCollection* container = item->get_owner_collection();
    if (!container)
        container = item->get_type()->GetQAllItemCollection();
    if (!container)
        return false;
    out.container = container;
    out.item_class = container->get_element_type();
    qItem* owner = container->get_owner();
    if (!owner) {
        out.kind = Entry_specification::kind_unowned_collection;
        return true;
    }
    out.kind = Entry_specification::kind_owned_collection;
    // The nearest shallower row above: when it presents the owner, the row is one of its sub-rows.
    const int row = row_of(entry);
    const std::uint16_t level = entry_of(entry)->level;
    for (int r = row - 1; r >= 0 && level > 1; --r) {
        const Tree_data_item* above = index.at_row(r);
        if (above->level >= level)
            continue;
        if (above->item == owner->get_handle())
            out.kind = Entry_specification::kind_sub_items;
        break;
    }
    return true;
}

bool Data_set_manipulator::get_top_entry_specification(qCollection* source, Entry_specification& out) {
    out = Entry_specification();
    if (!source)
        return false;
    out.container = source;
    out.item_class = source->get_element_type();
    out.kind = source->get_owner() ? Entry_specification::kind_owned_collection
                                   : Entry_specification::kind_unowned_collection;
    return true;
}

bool Data_set_manipulator::create_new_item_after_entry(Tree_data_index_set& index,
                                                       const tIndex_position& entry,
                                                       const Entry_specification& spec, tIndex_entry& out) {
    m_error.clear();
    const Tree_data_item* e = entry_of(entry);
    const int row = row_of(entry);
    if (!e || row < 0)
        return fail("no row to put the new item after");
    if (!spec.allows_item())
        return fail("these rows take no new item");
    const Tree_data_item model = *e;
    qItem* item = spec.container->CreateNewElement(m_thread);
    if (!item)
        return fail("the item could not be made");
    return insert_new_row(index, row + subtree_size(index, row), item_row(item, model.level, model.row_type),
                          out);
}

bool Data_set_manipulator::create_new_item_in_empty_index(Tree_data_index_set& index,
                                                          const Entry_specification& spec,
                                                          tIndex_entry& out) {
    m_error.clear();
    if (!spec.allows_item())
        return fail("these rows take no new item");
    qItem* item = spec.container->CreateNewElement(m_thread);
    if (!item)
        return fail("the item could not be made");
    return insert_new_row(index, index.size(), item_row(item, 1, row_type_of(spec.item_class)), out);
}

bool Data_set_manipulator::create_new_item_from_expression(const std::string& expression, qItem* self,
                                                           Tree_data_index_set& index,
                                                           const tIndex_position& entry, tIndex_entry& out) {
    if (!m_placer)
        return create_and_insert_new_item_from_expression(expression, self, index, entry, out);
    qItem* item = item_from_expression(expression, self, nullptr);
    if (!item)
        return false;
    return attach_existing_row(index, item, out) || place_new_item(index, item, out);
}

bool Data_set_manipulator::create_and_insert_new_item_from_expression(const std::string& expression,
                                                                      qItem* self, Tree_data_index_set& index,
                                                                      const tIndex_position& entry,
                                                                      tIndex_entry& out) {
    const Tree_data_item* e = entry_of(entry);
    const int row = row_of(entry);
    if (!e || row < 0)
        return fail("no row to put the new item after");
    const Tree_data_item model = *e;
    qItem* item = item_from_expression(expression, self, nullptr);
    if (!item)
        return false;
    if (attach_existing_row(index, item, out))
        return true;
    const int at = row_of(entry); // the expression may have changed rows above
    Tree_data_item made = item_row(item, model.level, model.row_type);
    if (Tree_data_item::is_subcollection_kind(model.row_kind))
        made.row_kind = model.row_kind;
    return insert_new_row(index, at + subtree_size(index, at), made, out);
}

bool Data_set_manipulator::create_and_insert_subitem_from_expression(const std::string& expression,
                                                                     qItem* self, Tree_data_index_set& index,
                                                                     const tIndex_position& entry,
                                                                     std::uint8_t kind, tIndex_entry& out,
                                                                     int) {
    m_error.clear();
    out.clear();
    if (!entry_of(entry) || row_of(entry) < 0)
        return fail("no row to put the new item under");
    qItem* item = item_from_expression(expression, self, nullptr);
    if (!item)
        return false;
    if (attach_existing_row(index, item, out))
        return true;
    const int row = row_of(entry); // the expression may have changed rows above
    auto* parent = index.at_row(row);
    const auto under = static_cast<std::uint16_t>(parent->level + 1);
    int at = row + 1;
    // The row's link rows come before any other rows under it.
    for (const Tree_data_item* e = index.at_row(at);
         e && e->level == under &&
         (e->row_kind == Tree_data_item::row_kind_link || e->row_kind == Tree_data_item::row_kind_200);
         e = index.at_row(at))
        ++at;
    Tree_data_item sub = item_row(item, under, parent->row_type);
    sub.row_kind = kind;
    parent->flags = static_cast<std::uint16_t>(
        (parent->flags | Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected) &
        ~Tree_data_item::flag_collapsed);
    return insert_new_row(index, at, sub, out);
}

bool Data_set_manipulator::insert_item_after(Tree_data_index_set& index, qItem* item,
                                             const tIndex_position& entry, tIndex_entry& out, int) {
    m_error.clear();
    out.clear();
    const Tree_data_item* e = entry_of(entry);
    if (!e || row_of(entry) < 0)
        return fail("no row to put the item after");
    if (!item || item->is_deleted())
        return fail("no item to place");
    const Tree_data_item model = *e;
    if (model.item == item->get_handle())
        return fail("an item is not placed after its own row");
    // An item already in the index keeps its rows: they move under the entry.
    std::vector<Tree_data_item> rows;
    if (const int r = find_item_row(index, item->get_handle()); r >= 0) {
        const int at = row_of(entry);
        const int n = subtree_size(index, r);
        if (at >= r && at < r + n)
            return fail("an item is not placed among its own rows");
        if (r == at + subtree_size(index, at)) {
            index.attach_position_at_row(r, out);
            return true;
        }
        for (int i = 0; i < n; ++i)
            rows.push_back(*index.at_row(r + i));
        remove_rows(index, r, n, true);
        const int delta = static_cast<int>(model.level) - static_cast<int>(rows.front().level);
        for (Tree_data_item& row : rows)
            row.level = static_cast<std::uint16_t>(std::max(1, static_cast<int>(row.level) + delta));
    } else {
        rows.push_back(item_row(item, model.level, model.row_type));
    }
    rows.front().flags |= Tree_data_item::flag_pending_expand;
    rows.front().flags2 &= static_cast<std::uint16_t>(~Tree_data_item::flag2_not_shown);
    const int at = row_of(entry); // rows above may have gone
    const int row = at + subtree_size(index, at);
    for (std::size_t i = 1; i < rows.size(); ++i)
        index.insert_row(row + static_cast<int>(i) - 1, rows[i]);
    // The head row last, through the one road that reports it; the rows below follow it.
    if (!insert_new_row(index, row, rows.front(), out))
        return false;
    return true;
}

bool Data_set_manipulator::replace_link_rows(Tree_data_index_set& index, int row, std::uint16_t flags,
                                             const std::vector<Tree_data_item>& rows) {
    const Tree_data_item* head = index.at_row(row);
    if (!head)
        return fail("no row to put the link rows under");
    const auto under = static_cast<std::uint16_t>(head->level + 1);
    const auto is_link_row = [&](int r) {
        const Tree_data_item* e = index.at_row(r);
        return e && e->level == under &&
               (e->row_kind == Tree_data_item::row_kind_link || e->row_kind == Tree_data_item::row_kind_200);
    };
    int old_rows = 0;
    while (is_link_row(row + 1 + old_rows))
        ++old_rows;
    remove_rows(index, row + 1, old_rows, true);
    index.at_row(row)->flags = flags;
    for (std::size_t i = 0; i < rows.size(); ++i)
        index.insert_row(row + 1 + static_cast<int>(i), rows[i]);
    report_rows(index, row, 1, entry_nothing);
    report_rows(index, row + 1, static_cast<int>(rows.size()), entry_appeared);
    return true;
}

namespace {

void describe_rows(const Tree_data_item& first, Subcollection_info& out) {
    out = Subcollection_info();
    out.kind = first.row_kind;
    if (first.is_group()) {
        out.flags = Subcollection_info::flag_groups;
        return;
    }
    if (!Tree_data_item::is_subcollection_kind(first.row_kind))
        out.flags = Subcollection_info::flag_items;
    if (const qItem* item = qItem::from_handle(first.item); item && item->get_type())
        out.type_name = item->get_type()->GetName();
}

bool is_link_kind(std::uint8_t kind) noexcept {
    return kind == Tree_data_item::row_kind_link || kind == Tree_data_item::row_kind_200;
}

// The first row one level deeper under the row, its link rows passed over; -1 when it has none.
int first_sub_row(const Tree_data_index_set& index, int row) {
    const Tree_data_item* head = index.at_row(row);
    if (!head)
        return -1;
    for (int r = row + 1;; ++r) {
        const Tree_data_item* e = index.at_row(r);
        if (!e || e->level <= head->level)
            return -1;
        if (e->level == head->level + 1 && !is_link_kind(e->row_kind))
            return r;
    }
}

} // namespace

bool Data_set_manipulator::get_first_subcollection_info(const Tree_data_index_set& index,
                                                        const Source_descriptor* source,
                                                        Subcollection_info& out, int) {
    out = Subcollection_info();
    const Tree_data_item* first = index.size() > 0 ? index.at_row(0) : nullptr;
    if (!first)
        return false;
    describe_rows(*first, out);
    // The items of a plain collection are plain rows; its grouping levels stay groups.
    if (source && (source->flags & Source_descriptor::flag_plain_collection) && !first->is_group())
        out.flags &= ~static_cast<std::uint32_t>(Subcollection_info::flag_items);
    return true;
}

bool Data_set_manipulator::get_subcollection_info(const Tree_data_index_set& index,
                                                  const tIndex_position& entry, Subcollection_info& out) {
    out = Subcollection_info();
    const Tree_data_item* e = entry_of(entry);
    const int row = row_of(entry);
    if (!e || row < 0)
        return false;
    const Tree_data_item head = *e;
    int sub = first_sub_row(index, row);
    for (int r = 0; sub < 0 && r < index.size(); ++r) {
        const Tree_data_item* like = index.at_row(r);
        if (r != row && like->level == head.level && like->row_kind == head.row_kind)
            sub = first_sub_row(index, r);
    }
    if (sub < 0)
        return false;
    describe_rows(*index.at_row(sub), out);
    return true;
}

bool Data_set_manipulator::create_new_item_from_expression_in_empty_index(const std::string& expression,
                                                                          qItem* self,
                                                                          const qType* source_type,
                                                                          Tree_data_index_set& index,
                                                                          tIndex_entry& out) {
    qItem* item = item_from_expression(expression, self, source_type);
    if (!item)
        return false;
    if (attach_existing_row(index, item, out))
        return true;
    if (m_placer)
        return place_new_item(index, item, out);
    return insert_new_row(index, index.size(), item_row(item, 1, row_type_of(item->get_type())), out);
}

bool Data_set_manipulator::create_new_sub_item_from_expression(const std::string& expression, qItem* self,
                                                               Tree_data_index_set& index,
                                                               const tIndex_position& entry,
                                                               tIndex_entry& out) {
    if (!entry_of(entry) || row_of(entry) < 0)
        return fail("no row to put the new item under");
    qItem* item = item_from_expression(expression, self, nullptr);
    if (!item)
        return false;
    out.clear();
    const int row = row_of(entry);
    auto* parent = index.at_row(row);
    constexpr std::uint16_t collected = Tree_data_item::flag_children_collected |
                                        Tree_data_item::flag_group_own_value |
                                        Tree_data_item::flag_shown_override_1000;
    // Sub-rows never collected come with the item when they are.
    if ((parent->flags & Tree_data_item::flag_has_children) && !(parent->flags & collected))
        return true;
    if (attach_existing_row(index, item, out))
        return true;
    const std::uint16_t level = static_cast<std::uint16_t>(parent->level + 1);
    const std::uint16_t row_type = parent->row_type;
    parent->flags = static_cast<std::uint16_t>(
        (parent->flags | Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected) &
        ~Tree_data_item::flag_collapsed);
    return insert_new_row(index, row + 1, item_row(item, level, row_type), out);
}

bool Data_set_manipulator::delete_item(Tree_data_index_set& index, const tIndex_position& entry) {
    m_error.clear();
    qItem* item = item_of(entry);
    if (!item)
        return fail("the row presents no item");
    const kernel::handle_t handle = item->get_handle();
    qItemPtr keep(item);
    qCollection* owner = item->get_owner_collection();
    if (owner && !owner->is_all_items()) {
        if (!owner->DeleteElement(m_thread, item))
            return fail("the item could not be deleted");
    } else {
        qEngine_resources::instance().delete_item(m_thread, item);
    }
    if (!item->is_deleted())
        return fail("the item could not be deleted");
    for (int r = find_item_row(index, handle); r >= 0; r = find_item_row(index, handle, r))
        remove_rows(index, r, subtree_size(index, r), true);
    if (m_placer)
        m_placer->refresh_accumulators(index);
    return true;
}

bool Data_set_manipulator::delete_item_with_expression(const tIndex_position& entry,
                                                       const std::string& expression) {
    m_error.clear();
    qItem* item = item_of(entry);
    if (!item)
        return fail("the row presents no item");
    try {
        Qvm_expression code{expression};
        code.execute(Script_machine::current(), Value::from_object(kernel::binding::item_object(item)));
        return true;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
