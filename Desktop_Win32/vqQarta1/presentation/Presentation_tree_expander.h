// Expanding and collapsing a presented tree for the user and for scripts: everything below a row, the
// whole tree, or the tree down to a depth. Rows whose children were never collected are collected on
// the way, and every row's state goes into the presentation's expansion lookup, so that it survives
// the next collection.
#pragma once

#include "vqkernel/dataset/Index_set.h"

#include "vqcore/counted_ptr.h"

#include <functional>

class Auto_data_collector;
class CE_Lookup;
class Data_set_index;
class Presentation_contract;
struct Tree_data_item;

class Presentation_tree_expander {
public:
    explicit Presentation_tree_expander(Presentation_contract* contract) noexcept : m_contract(contract) {}
    // A tree shown without a presentation: its rows and the collector that brings rows below a row;
    // no expansion lookup keeps what the walks change.
    Presentation_tree_expander(Tree_data_index_set* rows, Auto_data_collector* collector) noexcept
        : m_rows(rows), m_collector(collector) {}

    // Every level below the row (the row itself stays as it is).
    void expand_all(const tIndex_position& position);
    void expand_tree();
    void collapse_all(const tIndex_position& position);
    void collapse_tree();
    // Shows the tree below the row down to `levels` levels and collapses deeper ones; a negative count
    // acts as 0.
    void expand_to_level(const tIndex_position& position, int levels);
    void expand_tree_to_level(int levels);
    // Collapses the nodes of one level (1 the top level) and leaves the others as they are.
    void collapse_level_from_root(int level);

    // Only nodes the filter passes are changed by the walks that follow (none: every node).
    using Filter = std::function<bool(const Tree_data_item&)>;
    void set_filter(Filter filter) { m_filter = std::move(filter); }

    // Records the row in the expansion lookup (not rows marked as kept out of it); an emptied lookup
    // is dropped from the presentation.
    void set_node_expanded(const Tree_data_item& entry, bool expanded);

private:
    enum class Walk { expand, collapse, to_level, collapse_level };
    void run(Walk walk, const tIndex_position* from, int levels);
    // The walk over the rows; `keyed` and `lookup` (both or neither) record what it changes.
    void walk_rows(Walk walk, const tIndex_position* from, int levels, Tree_data_index_set& rows,
                   const Data_set_index* keyed, Auto_data_collector* collector, CE_Lookup* lookup);

    Presentation_contract* m_contract = nullptr;
    Tree_data_index_set* m_rows = nullptr;
    Auto_data_collector* m_collector = nullptr;
    Filter m_filter;
};
