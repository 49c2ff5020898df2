// Where a created or moved item's row belongs in a data set's index. Only what built the index (the
// collector, by its instructions' filter, group levels and sort keys) knows that; the manipulator asks
// it and edits the index itself.
#pragma once

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/tree_data_item.h"

class qItem;

struct Row_placement {
    // The row the item's entry takes (0..size); -1: the item gets no row (filtered out, or under a
    // parent whose rows are not collected yet).
    int row = -1;
    // The entry to insert, as the collector writes it (kind, level, item handle, flags).
    Tree_data_item entry;
    // Group rows the placer had to insert for the item; they lie right before `row`.
    int groups_added = 0;
};

struct Row_placer {
    virtual ~Row_placer() = default;
    // Finds the place of the item's row in the index as it stands (the item's own row, if it had
    // one, is already out). May insert missing group rows first, counting them in groups_added.
    // False: the item gets no row.
    virtual bool place_item(Tree_data_index_set& index, qItem* item, Row_placement& out) = 0;
    // Rows came, went or changed: the sums and counts of the group rows are taken again. Only a placer
    // whose index accumulates has anything to do.
    virtual void refresh_accumulators(Tree_data_index_set& index) { (void)index; }
};
