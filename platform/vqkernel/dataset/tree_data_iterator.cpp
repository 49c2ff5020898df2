#include "vqkernel/dataset/tree_data_iterator.h"

#include <algorithm>

using Item = Tree_data_item;

// ---- acceptance --------------------------------------------------------------------------------------

bool tree_data_entry_passes_group_test(const Tree_data_item& e) noexcept {
    if (e.flags & Item::flag_hidden)
        return false;
    if ((e.flags & (Item::flag_shown_override_4000 | Item::flag_shown_override_1000)) &&
        (e.flags & Item::flag_shown_override_4))
        return true;
    return !e.is_group() || (e.flags & Item::flag_group_own_value);
}

bool tree_data_entry_accepted(Tree_data_item& e, int mode) {
    const bool own_value = (e.flags & (Item::flag_group_own_value | Item::flag_shown_override_1000)) != 0;
    const bool pending = (e.flags & Item::flag_pending_mark) != 0;
    switch (mode) {
    case 0:
        return (e.item && own_value) || (!e.is_group() && !pending);
    case 1:
        // Items carry no repository option byte here, so only the group and pending tests apply.
        return tree_data_entry_passes_group_test(e) && tree_entry_take_pending(e);
    case 2:
        return tree_data_entry_passes_group_test(e) && !(e.flags & Item::flag_pending_consumed);
    case 3:
        return !pending && (own_value || !e.is_group());
    case 8:
        return !pending && (!e.is_group() || (e.flags & Item::flag_group_own_value));
    case 15:
        return !e.is_group();
    case 255:
        return true;
    default:
        return false;
    }
}

// ---- iterator ----------------------------------------------------------------------------------------

Tree_data_iterator::Tree_data_iterator(const tIndex_position& entry,
                                       const Tree_data_iterator_instructions* instructions,
                                       std::uint16_t mode, std::uint32_t word)
    : m_instructions(instructions), m_mode(mode), m_word(word) {
    if (mode == mode_from_instructions)
        m_mode = instructions ? instructions->mode : 0;
    m_position.copy_unattached(entry);
}

Tree_data_item* Tree_data_iterator::current_entry() const noexcept {
    return m_position.node() ? m_position.get<Tree_data_item>() : nullptr;
}

bool Tree_data_iterator::in_range(const tIndex_position&) const {
    return true;
}

bool Tree_data_iterator::is_valid(const tIndex_position& at) {
    const auto* e = static_cast<const Item*>(at.entry());
    if (e->is_hidden() || (e->flags2 & Item::flag2_not_shown))
        return false;
    if (e->is_group() && m_instructions && m_instructions->hides_empty_groups()) {
        tIndex_entry next(false);
        next.copy_unattached(at);
        if (!next.next_into(next) || static_cast<const Item*>(next.entry())->level <= e->level)
            return false;
    }
    return true;
}

Tree_data_item* Tree_data_iterator::step(bool forward, Step kind) {
    if (!current_entry()) {
        m_state = state_no_entry;
        return nullptr;
    }
    tIndex_entry probe(false);
    probe.copy_unattached(m_position);
    for (;;) {
        const bool moved = forward ? probe.next_into(probe) : probe.prev_into(probe);
        if (!moved || !in_range(probe)) {
            m_state |= forward ? state_after_last : state_before_first;
            return nullptr;
        }
        auto* e = probe.get<Item>();
        if (!tree_data_entry_accepted(*e, m_mode))
            continue;
        if (kind == step_valid && !is_valid(probe))
            continue;
        m_position = probe;
        m_state = 0;
        return e;
    }
}

Tree_data_item* Tree_data_iterator::init(const tIndex_position& entry, std::int32_t level) {
    m_level = level;
    if (&entry != &m_position)
        m_position = entry;
    if (!entry.entry() || !entry.node()) {
        m_position.clear();
        m_state = state_no_entry;
        return nullptr;
    }
    if (in_range(m_position) && tree_data_entry_accepted(*m_position.get<Item>(), m_mode)) {
        m_state = 0;
        return m_position.get<Item>();
    }
    if (Item* e = step(true, step_any))
        return e;
    if (Item* e = step(false, step_any))
        return e;
    m_position.clear();
    m_state = state_no_entry;
    return nullptr;
}

Tree_data_item* Tree_data_iterator::next_entry() {
    return step(true, step_any);
}

Tree_data_item* Tree_data_iterator::prev_entry() {
    return step(false, step_any);
}

Tree_data_item* Tree_data_iterator::get_next_valid_entry() {
    return step(true, step_valid);
}

Tree_data_item* Tree_data_iterator::get_prev_valid_entry() {
    return step(false, step_valid);
}

Tree_data_item* Tree_data_iterator::get_next_entry_at_the_same_level() {
    return step_at_the_same_level(true);
}

Tree_data_item* Tree_data_iterator::get_prev_entry_at_the_same_level() {
    return step_at_the_same_level(false);
}

Tree_data_item* Tree_data_iterator::step_at_the_same_level(bool forward) {
    Item* current = current_entry();
    if (!current) {
        m_state = state_no_entry;
        return nullptr;
    }
    const std::uint16_t level = current->level;
    tIndex_entry probe(false);
    probe.copy_unattached(m_position);
    while ((forward ? probe.next_into(probe) : probe.prev_into(probe)) && in_range(probe)) {
        auto* e = probe.get<Item>();
        if (e->level > level)
            continue;
        if (e->level < level && !(m_word & word_climb))
            break;
        if (!tree_data_entry_accepted(*e, m_mode))
            continue;
        m_position = probe;
        m_state = 0;
        return e;
    }
    m_state |= forward ? state_after_last : state_before_first;
    return nullptr;
}

// ---- sub-entries -------------------------------------------------------------------------------------

bool Tree_sub_data_iterator::in_range(const tIndex_position& at) const {
    return m_parent.node() && static_cast<const Item*>(at.entry())->level > m_parent_level;
}

Tree_data_item* Tree_sub_data_iterator::init(const tIndex_position& parent) {
    m_parent.copy_unattached(parent);
    if (!parent.entry() || !parent.node()) {
        m_parent.clear();
        return Tree_data_iterator::init(parent);
    }
    m_parent_level = m_parent.get<Item>()->level;
    m_position = parent;
    m_state = 0;
    if (Item* e = next_entry())
        return e;
    m_position.clear();
    m_state = state_no_entry;
    return nullptr;
}

// ---- entry protector ---------------------------------------------------------------------------------

Tree_data_iterator_entry_protector::Tree_data_iterator_entry_protector(Tree_data_iterator& iterator)
    : m_iterator(&iterator) {
    tIndex_entry& p = iterator.m_position;
    if (p.is_registering())
        return;
    Observable* node = p.node();
    void* entry = p.entry();
    p.clear();
    tIndex_position_access::set_registering(p, true);
    p.set_node(node);
    p.set_entry(entry);
}

void Tree_data_iterator_entry_protector::unverify() {
    if (!m_iterator)
        return;
    m_iterator->m_position.detach();
    m_iterator = nullptr;
}

// ---- memos -------------------------------------------------------------------------------------------

Tree_data_item_memo* Tree_data_memos::attach(Tree_data_item& entry,
                                             std::unique_ptr<Tree_data_item_memo> memo) {
    drop(entry);
    if (!memo)
        return nullptr;
    Tree_data_item_memo* raw = memo.get();
    const kernel::handle_t h = kernel::Handle_table::instance().add(raw, kernel::Handle_kind::object);
    m_memos.emplace(h, std::move(memo));
    entry.memo = h;
    return raw;
}

Tree_data_item_memo* Tree_data_memos::get(const Tree_data_item& entry) const noexcept {
    auto it = m_memos.find(entry.memo);
    return it == m_memos.end() ? nullptr : it->second.get();
}

void Tree_data_memos::drop(Tree_data_item& entry) {
    if (auto it = m_memos.find(entry.memo); it != m_memos.end()) {
        kernel::Handle_table::instance().remove(it->first);
        m_memos.erase(it);
    }
    entry.memo = 0;
}

void Tree_data_memos::clear() noexcept {
    for (auto& [h, memo] : m_memos)
        kernel::Handle_table::instance().remove(h);
    m_memos.clear();
}

// ---- expansion ---------------------------------------------------------------------------------------

bool tree_entry_is_open(const Tree_data_item& e) noexcept {
    if (e.byte_a & Item::byte_a_not_touched)
        return false;
    return !(e.flags & Item::flag_hidden) || (e.flags & Item::flag_group_own_value) ||
           ((e.flags & Item::flag_shown_override_4) &&
            (e.flags & (Item::flag_shown_override_1000 | Item::flag_shown_override_4000)));
}

bool tree_entry_take_pending(Tree_data_item& e) noexcept {
    if (e.flags & Item::flag_pending_expand) {
        e.flags &= static_cast<std::uint16_t>(~Item::flag_pending_expand);
        return true;
    }
    if (!(e.flags & Item::flag_pending_mark))
        return true;
    e.flags |= Item::flag_pending_consumed;
    return false;
}

namespace {

constexpr std::uint16_t children_collected =
    Item::flag_children_collected | Item::flag_group_own_value | Item::flag_shown_override_1000;

void record(Tree_expansion_hooks& hooks, const Item& e, bool expanded) {
    if (!(e.byte_a & Item::byte_a_not_in_lookup))
        hooks.set_node_expanded(e, expanded);
}

// Shows the rows below a collapsed row, collecting them first when they never were.
void expand_entry(Tree_data_index_set& index, tIndex_entry& at, int depth, Tree_expansion_hooks& hooks) {
    Item* e = at.get<Item>();
    if (e->level > tree_expansion_max_level)
        return;
    const bool closed = (e->flags & Item::flag_has_children) && (e->flags & Item::flag_collapsed);
    if (closed && !hooks.passes(*e))
        return;
    if (closed) {
        if (!(e->flags & children_collected))
            hooks.insert_subgroup(index, at, depth);
        else
            e->flags &= static_cast<std::uint16_t>(~Item::flag_collapsed);
    }
    record(hooks, *at.get<Item>(), true);
}

// Answers whether the walk goes on into the row's children.
bool collapse_entry(tIndex_entry& at, Tree_expansion_hooks& hooks) {
    Item* e = at.get<Item>();
    if (e->flags & Item::flag_collapsed)
        return false;
    if ((e->flags & Item::flag_has_children) && !(e->byte_b & Item::byte_b_never_collapsed) &&
        hooks.passes(*e)) {
        record(hooks, *e, false);
        e->flags |= Item::flag_collapsed;
    }
    return true;
}

// Visits the rows from `from` in tree order; `visit` answers whether to go into the row's children.
// The walk's position is registered, so rows inserted under a visited row do not lose it.
template <class Visit> void walk(const tIndex_position& from, bool only_below, Visit visit) {
    if (!from.entry() || !from.node())
        return;
    tIndex_entry at;
    at = from;
    const std::uint16_t start_level = at.get<Item>()->level;
    bool first = true;
    for (;;) {
        Item* e = at.get<Item>();
        if (!first && only_below && e->level <= start_level)
            return;
        first = false;
        const bool into = tree_entry_is_open(*e) && tree_entry_take_pending(*e) ? visit(at) : true;
        const std::uint16_t level = at.get<Item>()->level;
        if (!at.next_into(at))
            return;
        if (!into)
            while (at.get<Item>()->level > level)
                if (!at.next_into(at))
                    return;
    }
}

} // namespace

void expand_subtree(Tree_data_index_set& index, const tIndex_position& from, bool only_below,
                    Tree_expansion_hooks& hooks) {
    walk(from, only_below, [&](tIndex_entry& at) {
        expand_entry(index, at, tree_expansion_max_level + 1 - at.get<Item>()->level, hooks);
        return true;
    });
}

void collapse_subtree(Tree_data_index_set&, const tIndex_position& from, bool only_below,
                      Tree_expansion_hooks& hooks) {
    walk(from, only_below, [&](tIndex_entry& at) { return collapse_entry(at, hooks); });
}

void expand_subtree_to_level(Tree_data_index_set& index, const tIndex_position& from, int levels,
                             Tree_expansion_hooks& hooks) {
    if (!from.entry() || !from.node())
        return;
    const int target = static_cast<const Item*>(from.entry())->level + std::max(levels, 0);
    walk(from, true, [&](tIndex_entry& at) {
        const int level = at.get<Item>()->level;
        if (level >= target)
            return collapse_entry(at, hooks);
        expand_entry(index, at, target - level + 1, hooks);
        return true;
    });
}

void collapse_level(const tIndex_position& from, int level, Tree_expansion_hooks& hooks) {
    walk(from, false, [&](tIndex_entry& at) {
        const int here = at.get<Item>()->level;
        if (here == level)
            collapse_entry(at, hooks);
        // Nothing below the level changes: its subtree is passed by.
        return here < level && !(at.get<Item>()->flags & Item::flag_collapsed);
    });
}
