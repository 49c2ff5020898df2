#include "script_types/Comparison_panel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using script_types::next_difference_line;
using script_types::previous_difference_line;

// Lines 0-1 changed, 2-3 the same, 4-5 only on the left then 6 changed (another kind of block
// right after), 7 the same, 8-9 changed (kinds 3 and 4 count as one block).
const std::vector<int> states{3, 3, 0, 0, 1, 1, 3, 0, 3, 4};

TEST(ComparisonPanel, TheCaretWalksFromChangeToChange) {
    const struct {
        const char* what;
        bool forward;
        int caret;
        int expected;
    } cases[] = {
        {"no caret yet: the first change", true, -1, 0},
        {"inside the first block: the next block", true, 0, 4},
        {"from an unchanged line: the next block", true, 2, 4},
        {"a block of another kind right after", true, 4, 6},
        {"3 and 4 are one block: the caret stays in the last", true, 8, 8},
        {"on the last block's second line: stays", true, 9, 9},
        {"back from an unchanged line: the start of the changed run above", false, 7, 4},
        {"back from inside a block: the start of the block above", false, 5, 0},
        {"back from a block of its own kind right after another", false, 6, 4},
        {"back inside the first block, which starts at line 0: stays", false, 1, 1},
        {"back from below a block that starts at line 0: line 0", false, 3, 0},
        {"back with no caret: nothing", false, -1, -1},
        {"back from beyond the lines: the last block's start", false, 20, 8},
    };
    for (const auto& c : cases) {
        const int got = c.forward ? next_difference_line(states, c.caret) : previous_difference_line(states, c.caret);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    EXPECT_EQ(next_difference_line({}, 3), 3) << "no lines: the caret stays";
    EXPECT_EQ(previous_difference_line({0, 0, 0}, 2), 2) << "no change above: the caret stays";
}

} // namespace
