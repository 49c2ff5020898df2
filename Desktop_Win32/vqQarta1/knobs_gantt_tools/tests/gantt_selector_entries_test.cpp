#include "knobs_gantt_tools/Gantt_selector.h"

#include "vqcore/counted_ptr.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/focus/uiFocus_activator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Row {
    Tree_data_item record;
    tIndex_position at{false};
    explicit Row(std::uint8_t kind = Tree_data_item::row_kind_item) {
        record.row_kind = kind;
        at.set_entry(&record);
    }
    bool marked() const noexcept { return (record.flags & Tree_data_item::flag_selected) != 0; }
};

bool in_selection(const Row& row) {
    for (const Selected_item& s : iSelection_set::instance().items())
        if (s.entry.entry() == &row.record)
            return true;
    return focus_activator.focus_record().entry.entry() == &row.record;
}

class GanttSelectorEntries : public ::testing::Test {
protected:
    void SetUp() override { focus_activator.reset(); }
    void TearDown() override { focus_activator.reset(); }
};

} // namespace

TEST(GanttSelectorEntryKinds, RowsOfKindsTwoAndThreeAndNoRowAreNotSelectable) {
    const struct {
        std::uint8_t kind;
        bool selectable;
    } cases[] = {{Tree_data_item::row_kind_item, true},
                 {Tree_data_item::row_kind_group, true},
                 {2, false},
                 {3, false},
                 {4, true},
                 {Tree_data_item::row_kind_link, true}};
    for (const auto& c : cases) {
        const Row row(c.kind);
        EXPECT_EQ(Gantt_selector::is_selectable_entry(row.at), c.selectable) << int(c.kind);
    }
    const tIndex_position none{false};
    EXPECT_FALSE(Gantt_selector::is_selectable_entry(none));
}

TEST_F(GanttSelectorEntries, ARowIsFocusedAndMarkedAndFurtherRowsJoinWithTheAddFlag) {
    Row a, b, c;
    ASSERT_TRUE(Gantt_selector::select_entry(a.at, nullptr, 0));
    EXPECT_TRUE(a.marked());
    EXPECT_EQ(focus_activator.focus_record().entry.entry(), &a.record);
    ASSERT_TRUE(Gantt_selector::select_entry(b.at, nullptr, 2));
    ASSERT_TRUE(Gantt_selector::select_entry(c.at, nullptr, 2));
    EXPECT_TRUE(b.marked() && c.marked());
    EXPECT_TRUE(in_selection(a) && in_selection(b) && in_selection(c))
        << "the add flag keeps the rows before";
    EXPECT_EQ(focus_activator.focus_record().entry.entry(), &c.record);
}

TEST_F(GanttSelectorEntries, AMarkedRowCountsAsSelectedAndLeavesTheFocusWhereItIs) {
    Row a, b;
    ASSERT_TRUE(Gantt_selector::select_entry(a.at, nullptr, 0));
    b.record.flags |= Tree_data_item::flag_selected;
    EXPECT_TRUE(Gantt_selector::select_entry(b.at, nullptr, 0));
    EXPECT_EQ(focus_activator.focus_record().entry.entry(), &a.record);
    EXPECT_FALSE(in_selection(b));
}

TEST_F(GanttSelectorEntries, UnselectingTakesOnlyAMarkedRowOut) {
    Row a, b, c;
    ASSERT_TRUE(Gantt_selector::select_entry(a.at, nullptr, 0));
    ASSERT_TRUE(Gantt_selector::select_entry(b.at, nullptr, 2));
    Gantt_selector::unselect_entry(b.at);
    EXPECT_FALSE(b.marked());
    EXPECT_FALSE(in_selection(b));
    EXPECT_TRUE(in_selection(a)) << "the row left takes the focus back";
    EXPECT_EQ(focus_activator.focus_record().entry.entry(), &a.record);
    // A row the selector never marked is left alone, even when the selection holds it.
    ASSERT_TRUE(focus_activator.set_focus_entry(nullptr, c.at, nullptr, 1 | 2));
    Gantt_selector::unselect_entry(c.at);
    EXPECT_TRUE(in_selection(c));
    Gantt_selector::unselect_entry(tIndex_position{false});
}

// The marks go from every row of the program's selection, the focused one too, and only from those.
TEST_F(GanttSelectorEntries, ClearingTheMarksTakesThemOffTheSelectedRowsOnly) {
    Row a, b, apart;
    ASSERT_TRUE(Gantt_selector::select_entry(a.at, nullptr, 0));
    ASSERT_TRUE(Gantt_selector::select_entry(b.at, nullptr, 2));
    apart.record.flags |= Tree_data_item::flag_selected;
    Gantt_selector::clear_marks();
    EXPECT_FALSE(a.marked()) << "a row selected besides the focused one";
    EXPECT_FALSE(b.marked()) << "the focused row";
    EXPECT_TRUE(apart.marked()) << "a row outside the selection keeps its mark";
    EXPECT_TRUE(in_selection(a) && in_selection(b)) << "the selection itself stays";
}
