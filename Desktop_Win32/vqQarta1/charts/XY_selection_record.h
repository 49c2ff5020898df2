// How a chart names a row of a data set to the kernel's selection: the row's item and its place in the
// index. A row the chart selected leaves the selection through the focus activator's
// remove_selection_record.
#pragma once

#include "vqkernel/focus/uiFocus_activator.h"

#include <cstdint>

struct XY_selection_record : Focus_record {
    // The record's kind: a row of a data set.
    static constexpr std::uint32_t mode_entry = 2;

    XY_selection_record(h_target* item, const tIndex_position& position) {
        kind = mode_entry;
        object = item;
        entry = position;
    }
};
