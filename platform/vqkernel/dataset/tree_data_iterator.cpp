#include "vqkernel/dataset/tree_data_iterator.h"

#include "vqkernel/qItem.h"

#include <algorithm>
#include <bitset>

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
    p.set_target(node);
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

qItem* as_item_entry(kernel::handle_t linked) noexcept {
    return linked != 0 ? qItem::from_handle(linked) : nullptr;
}

bool tree_entry_blocked(const Tree_data_item& e) noexcept {
    for (const kernel::handle_t linked : e.linked_entries)
        if (const qItem* item = as_item_entry(linked); item && item->is_deleted())
            return true;
    return false;
}

namespace {

// The levels where a walk expanded and where it collapsed something, bit n for level n; entering a
// row of level n forgets what it marked deeper.
struct Walk_masks {
    static constexpr std::size_t levels = 128;
    std::bitset<levels> expanded, collapsed;
    static std::size_t bit(std::uint16_t level) noexcept { return std::min<std::size_t>(level, levels - 1); }
    void enter(std::uint16_t level) noexcept {
        for (std::size_t b = bit(level) + 1; b < levels; ++b) {
            expanded.reset(b);
            collapsed.reset(b);
        }
    }
    // A row that keeps the mark in its own flags takes it from the masks of its level.
    void keep_in_row(Item& e) const noexcept {
        if (!(e.byte_a & Item::byte_a_collapsed_below))
            return;
        if (collapsed.test(bit(e.level)))
            e.flags2 |= Item::flag2_collapsed_below;
        else if (expanded.test(bit(e.level)))
            e.flags2 &= static_cast<std::uint16_t>(~Item::flag2_collapsed_below);
    }
};

constexpr std::uint16_t children_collected =
    Item::flag_children_collected | Item::flag_group_own_value | Item::flag_shown_override_1000;

void record(Tree_expansion_hooks& hooks, const Item& e, bool expanded) {
    if (!(e.byte_a & Item::byte_a_not_in_lookup))
        hooks.set_node_expanded(e, expanded);
}

// Shows the rows below a collapsed row, collecting them first when they never were.
void expand_entry(Tree_data_index_set& index, tIndex_entry& at, int depth, Tree_expansion_hooks& hooks,
                  Walk_masks& masks) {
    Item* e = at.get<Item>();
    if (e->level > tree_expansion_max_level)
        return;
    const bool closed = (e->flags & Item::flag_has_children) && (e->flags & Item::flag_collapsed);
    if (closed && !hooks.passes(*e))
        return;
    if (closed) {
        if (!(e->flags & children_collected))
            hooks.insert_subgroup(index, at, depth);
        else {
            e->flags &= static_cast<std::uint16_t>(~Item::flag_collapsed);
            masks.expanded.set(Walk_masks::bit(e->level));
        }
    }
    record(hooks, *at.get<Item>(), true);
}

// Answers whether the walk goes on into the row's children.
bool collapse_entry(tIndex_entry& at, Tree_expansion_hooks& hooks, Walk_masks& masks) {
    Item* e = at.get<Item>();
    if (e->flags & Item::flag_collapsed)
        return false;
    if ((e->flags & Item::flag_has_children) && !(e->byte_b & Item::byte_b_never_collapsed) &&
        hooks.passes(*e)) {
        record(hooks, *e, false);
        e->flags |= Item::flag_collapsed;
        masks.collapsed.set(Walk_masks::bit(e->level));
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
    Walk_masks masks;
    for (;;) {
        Item* e = at.get<Item>();
        if (!first && only_below && e->level <= start_level)
            return;
        first = false;
        masks.enter(e->level);
        bool into = true;
        if (tree_entry_is_open(*e) && tree_entry_take_pending(*e) && !tree_entry_blocked(*e)) {
            into = visit(at, masks);
            masks.keep_in_row(*at.get<Item>());
        }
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
    walk(from, only_below, [&](tIndex_entry& at, Walk_masks& masks) {
        expand_entry(index, at, tree_expansion_max_level + 1 - at.get<Item>()->level, hooks, masks);
        return true;
    });
}

void collapse_subtree(Tree_data_index_set&, const tIndex_position& from, bool only_below,
                      Tree_expansion_hooks& hooks) {
    walk(from, only_below,
         [&](tIndex_entry& at, Walk_masks& masks) { return collapse_entry(at, hooks, masks); });
}

void expand_subtree_to_level(Tree_data_index_set& index, const tIndex_position& from, int levels,
                             Tree_expansion_hooks& hooks) {
    if (!from.entry() || !from.node())
        return;
    const int target = static_cast<const Item*>(from.entry())->level + std::max(levels, 0);
    walk(from, true, [&](tIndex_entry& at, Walk_masks& masks) {
        const int level = at.get<Item>()->level;
        if (level >= target)
            return collapse_entry(at, hooks, masks);
        expand_entry(index, at, target - level + 1, hooks, masks);
        return true;
    });
}

void collapse_level(const tIndex_position& from, int level, Tree_expansion_hooks& hooks) {
    walk(from, false, [&](tIndex_entry& at, Walk_masks& masks) {
        const int here = at.get<Item>()->level;
        if (here == level)
            collapse_entry(at, hooks, masks);
        // Nothing below the level changes: its subtree is passed by.
        return here < level && !(at.get<Item>()->flags & Item::flag_collapsed);
    });
}
