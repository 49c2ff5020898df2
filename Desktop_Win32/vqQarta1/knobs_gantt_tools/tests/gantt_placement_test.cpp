#include "knobs_gantt_tools/Gantt_placement.h"

#include "vqkernel/dataset/data_set_manipulator.h"

#include <gtest/gtest.h>

namespace {

TEST(Gantt_placement, TheSheetsTopLevelDecidesAfterWhichRowANewItemGoes) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint8_t kind;
        const char* type;
        int position; // 1 the task's row, 2 the focused row, 0 none
    };
    using S = Subcollection_info;
    const Case cases[] = {
        {"groups: after the focused row", S::flag_groups, 1, "", 2},
        {"groups of kind 3: none", S::flag_groups, 3, "", 0},
        {"activity shapes: after the task's row", S::flag_items, 0, "ActivityShape", 1},
        {"the planning model's activities: after the task's row", S::flag_items, 0, "Activity", 1},
        {"a type name compared without case", S::flag_items, 0, "activityshape", 1},
        {"projects: none", S::flag_items, 0, "tl_Project", 0},
        {"bar lines: none", S::flag_items, 0, "GanttBarLine", 0},
        {"any other type: none", S::flag_items, 0, "Resource", 0},
        {"a longer name is another type", S::flag_items, 0, "Activity2", 0},
        {"neither flag: none", 0, 0, "Activity", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Gantt_placement::position_for(c.flags, c.kind, c.type), c.position);
    }
    EXPECT_EQ(Gantt_placement::position_for(S::flag_items, 0, nullptr), 0);
}

} // namespace
