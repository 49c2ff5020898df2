#include "presentation/Presentation_tree_expander.h"

#include "presentation/Presentation_resolver.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/tree_data_iterator.h"
#include "vqkernel/qThread.h"

namespace {

// What the kernel's walks ask of the presentation, for one walk: collect the rows below a row by the
// presentation's collector, and record rows in its expansion lookup.
class Walk_hooks : public Tree_expansion_hooks {
public:
    Walk_hooks(Auto_data_collector* collector, const Data_set_index* rows, CE_Lookup* lookup,
               const Presentation_tree_expander::Filter* filter = nullptr) noexcept
        : m_collector(collector), m_rows(rows), m_lookup(lookup), m_filter(filter) {}

    bool passes(const Tree_data_item& entry) override {
        return !m_filter || !*m_filter || (*m_filter)(entry);
    }

    bool insert_subgroup(Tree_data_index_set&, tIndex_entry& entry, int depth) override {
        return m_collector && m_collector->insert_subgroup(entry, depth, -1, 0) > 0;
    }

    void set_node_expanded(const Tree_data_item& entry, bool expanded) override {
        record(m_rows, m_lookup, entry, expanded);
    }

    static void record(const Data_set_index* rows, CE_Lookup* lookup, const Tree_data_item& entry,
                       bool expanded) {
        CE_Lookup_key key;
        if (!rows || !lookup || (entry.byte_a & Tree_data_item::byte_a_not_in_lookup) ||
            !ce_lookup_key_of(*rows, entry, key))
            return;
        if (expanded)
            lookup->expand(key);
        else
            lookup->collapse(key);
    }

private:
    Auto_data_collector* m_collector;
    const Data_set_index* m_rows;
    CE_Lookup* m_lookup;
    const Presentation_tree_expander::Filter* m_filter;
};

bool in_index(const tIndex_position& position, const Tree_data_index_set& index) {
    const auto* leaf = static_cast<const tIndex_node_base*>(position.node());
    return position.entry() && leaf && leaf->owner == &index;
}

// The next row after the subtree of the row the position stands on, at its level or above.
bool next_at_or_above(tIndex_entry& at) {
    const std::uint16_t level = at.get<Tree_data_item>()->level;
    while (at.next_into(at))
        if (at.get<Tree_data_item>()->level <= level)
            return true;
    return false;
}

} // namespace

void Presentation_tree_expander::run(Walk walk, const tIndex_position* from, int levels) {
    if (!m_contract) {
        if (m_rows)
            walk_rows(walk, from, levels, *m_rows, nullptr, m_collector, nullptr);
        return;
    }
    Presentation_resolver resolver(m_contract);
    if (resolver.get_source_kind() == source_kind_collector)
        return;
    iData_set* set = resolver.get_data_set();
    Data_set_index* rows = set ? set->get_active_index() : nullptr;
    if (!rows)
        return;
    CE_Lookup* lookup = resolver.get_ce_lookup();
    walk_rows(walk, from, levels, *rows, rows, resolver.get_data_collector(), lookup);
    if (lookup && lookup->is_empty())
        resolver.remove_ce_lookup();
}

void Presentation_tree_expander::walk_rows(Walk walk, const tIndex_position* from, int levels,
                                           Tree_data_index_set& rows, const Data_set_index* keyed,
                                           Auto_data_collector* collector, CE_Lookup* lookup) {
    if (rows.size() == 0 || (from && !in_index(*from, rows)))
        return;
    Walk_hooks hooks(collector, keyed, lookup, &m_filter);
    // The walk rewrites row flags: no job may read the rows meanwhile.
    tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &rows.lock_record(), 2);
    tIndex_entry at;
    if (from)
        at = *from;
    else
        rows.attach_position_at_row(0, at);
    switch (walk) {
    case Walk::expand:
        expand_subtree(rows, at, from != nullptr, hooks);
        break;
    case Walk::collapse:
        collapse_subtree(rows, at, from != nullptr, hooks);
        break;
    case Walk::collapse_level:
        collapse_level(at, levels, hooks);
        break;
    case Walk::to_level:
        if (from) {
            expand_subtree_to_level(rows, at, levels, hooks);
            break;
        }
        // From the root: each top-level row and what lies below it.
        do
            expand_subtree_to_level(rows, at, levels, hooks);
        while (next_at_or_above(at));
        break;
    }
}

void Presentation_tree_expander::expand_all(const tIndex_position& position) {
    run(Walk::expand, &position, 0);
}

void Presentation_tree_expander::expand_tree() {
    run(Walk::expand, nullptr, 0);
}

void Presentation_tree_expander::collapse_all(const tIndex_position& position) {
    run(Walk::collapse, &position, 0);
}

void Presentation_tree_expander::collapse_tree() {
    run(Walk::collapse, nullptr, 0);
}

void Presentation_tree_expander::expand_to_level(const tIndex_position& position, int levels) {
    run(Walk::to_level, &position, levels);
}

void Presentation_tree_expander::expand_tree_to_level(int levels) {
    run(Walk::to_level, nullptr, levels);
}

void Presentation_tree_expander::collapse_level_from_root(int level) {
    run(Walk::collapse_level, nullptr, level);
}

void Presentation_tree_expander::set_node_expanded(const Tree_data_item& entry, bool expanded) {
    if (!m_contract)
        return;
    Presentation_resolver resolver(m_contract);
    iData_set* set = resolver.get_data_set();
    CE_Lookup* lookup = resolver.get_ce_lookup();
    Walk_hooks::record(set ? set->get_active_index() : nullptr, lookup, entry, expanded);
    if (lookup && lookup->is_empty())
        resolver.remove_ce_lookup();
}
