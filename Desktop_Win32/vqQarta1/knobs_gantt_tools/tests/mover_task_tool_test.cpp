#include "knobs_gantt_tools/Mover_task_tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using D = Drawing_drag_latch;

TEST(Mover_task_tool, TheFirstPixelsDecideOnceBetweenTimeAndRows) {
    struct Case {
        std::string name;
        bool rows_across;
        std::vector<POINT> moves; // offsets from the press at (100, 100)
        D::Direction after_each_last;
    };
    const std::vector<Case> cases = {
        {"2 along, 4 across: open", false, {{2, 4}}, D::undecided},
        {"3 along: time", false, {{3, 0}}, D::along_time},
        {"5 across, less along: rows", false, {{1, 5}}, D::across_rows},
        {"backwards counts the same", false, {{0, -5}}, D::across_rows},
        {"a diagonal is time", false, {{6, 6}}, D::along_time},
        // Latched: what follows does not change it.
        {"time stays time", false, {{3, 0}, {3, 40}}, D::along_time},
        {"rows stay rows", false, {{0, 6}, {60, 6}}, D::across_rows},
        {"open until one threshold", false, {{1, 1}, {2, 4}, {2, 5}}, D::across_rows},
        // Rows along x: the axes change places.
        {"across: 5 in x is rows", true, {{5, 1}}, D::across_rows},
        {"across: 3 in y is time", true, {{0, 3}}, D::along_time},
        {"across: 4 in x, 2 in y open", true, {{4, 2}}, D::undecided},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mover_task_tool tool;
        tool.press(POINT{100, 100}, c.rows_across);
        D::Direction last = D::undecided;
        for (const POINT& m : c.moves)
            last = tool.move(POINT{100 + m.x, 100 + m.y});
        EXPECT_EQ(last, c.after_each_last);
    }
}

TEST(Mover_task_tool, ANewPressOpensTheDecisionAgain) {
    Mover_task_tool tool;
    tool.press(POINT{0, 0}, false);
    ASSERT_EQ(tool.move(POINT{0, 9}), D::across_rows);
    tool.press(POINT{0, 0}, false);
    EXPECT_EQ(tool.direction(), D::undecided);
    EXPECT_EQ(tool.move(POINT{9, 0}), D::along_time);
}

} // namespace
