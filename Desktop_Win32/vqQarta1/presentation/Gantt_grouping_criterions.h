// The grouping criterions of a grouped Gantt sheet: where the ribbon columns of each criterion start
// (exceptions to the normal placement, one level after the other) and the depths of the grouping tree.
// One object belongs to each presentation's contract; scripts shift the origins while they set up the
// group attributes, and the sheet's painter reads them to place group keys and headlines.
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/h_ptr.h"

#include <array>
#include <cstdint>

class Gantt_grouping_criterions : public h_target {
public:
    // Criterions are numbered from 1; the depth table holds the tree's depth at 0 and one depth per
    // criterion after it.
    static constexpr int max_criterions = 12;
    struct Exception {
        std::int32_t criterion = 0;
        std::int32_t origin = 0; // the grouping level the criterion's first ribbon column shows
    };

    // Gives the exceptions' block back to the thread's heap.
    void clear_all_exceptions() noexcept { m_exceptions.remove_all(); }
    // Removes the criterion's exception; the ones after it move up. Nothing when it has none.
    void clear_exceptions(std::int32_t criterion);
    // The criterion's exception takes the origin; a criterion without one gets one at the end.
    void set_ribbon_column_origin(std::int32_t criterion, std::int32_t origin);
    // The criterion's exception, null when it has none.
    const Exception* find_criterion(std::int32_t criterion) const noexcept;
    // In the order they were added.
    const dynamic_array<Exception>& exceptions() const noexcept { return m_exceptions; }

    std::int32_t get_tree_depth() const noexcept { return m_depths[0]; }
    // 0 outside 0 to 12.
    std::int32_t get_criterion_depth(std::int32_t criterion) const noexcept;
    // The collector's grouping state, copied in before the group attributes are set up.
    void set_depths(const std::array<std::int32_t, max_criterions + 1>& depths) noexcept {
        m_depths = depths;
    }

private:
    dynamic_array<Exception> m_exceptions;
    std::array<std::int32_t, max_criterions + 1> m_depths{};
};
