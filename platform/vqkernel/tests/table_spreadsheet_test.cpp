// Tables: columns by name, rows that are their own records, values by column and row, and a selection
// that follows rows coming and going.
#include "vqkernel/dataset/table_spreadsheet.h"

#include <gtest/gtest.h>

namespace {

std::string text(const variant& v) {
    return v.IsEmpty() ? "-" : v.GetString().str();
}

std::string table_text(const iTable_spreadsheet& t) {
    std::string out;
    for (int r = 0; r < t.get_table_rows_count(); ++r) {
        out += r ? " | " : "";
        for (int c = 0; c < t.get_table_columns_count(); ++c)
            out += (c ? "," : "") + text(t.get_value(c, r));
    }
    return out;
}

} // namespace

TEST(Table_spreadsheet, RowsAndColumnsKeepTheirValuesWhereverTheyAreAdded) {
    ipointer<iTable_spreadsheet> t(new iTable_spreadsheet());
    EXPECT_EQ(t->add_column("col_name", vq_string("Name"), 3000, 1), 0);
    EXPECT_EQ(t->add_column("col_value", vq_string("Value"), 2000, 1), 1);
    for (const char* name : {"a", "c"}) {
        ASSERT_NE(t->insert_row(), nullptr);
        t->set_value(0, t->get_table_rows_count() - 1, variant(name));
    }
    ASSERT_NE(t->insert_row(1), nullptr);
    EXPECT_TRUE(t->set_value(0, 1, variant("b")));
    EXPECT_TRUE(t->get_row(1)->set_property(1, variant("2")));
    EXPECT_EQ(table_text(*t.get()), "a,- | b,2 | c,-");

    // A column put first moves every row's values one place on.
    EXPECT_EQ(t->add_column("col_first", vq_string("First"), 500, 3, 0, 0), 0);
    EXPECT_EQ(t->find_column("col_value"), 2);
    EXPECT_EQ(t->find_column("nothing"), -1);
    EXPECT_EQ(t->get_column_preset().get_columns_count(), 3);
    EXPECT_EQ(t->get_column_preset().get_column(0)->get_cell_type(), 3);
    EXPECT_EQ(table_text(*t.get()), "-,a,- | -,b,2 | -,c,-");

    // Tree rows and records stay in step.
    EXPECT_EQ(t->get_active_set()->size(), 3);
    tIndex_entry second;
    t->get_active_set()->attach_position_at_row(1, second);
    EXPECT_EQ(t->get_row_index(second), 1);
    EXPECT_EQ(t->get_row_entry(1), second.get<Tree_data_item>());
    ASSERT_TRUE(t->remove_row(0));
    EXPECT_EQ(t->get_row_index(second), 0) << "the position follows its row";
    EXPECT_EQ(table_text(*t.get()), "-,b,2 | -,c,-");

    t->clear();
    EXPECT_EQ(t->get_table_rows_count(), 0);
    EXPECT_EQ(t->get_active_set()->size(), 0);
    EXPECT_EQ(t->get_table_columns_count(), 3) << "columns stay";
}

TEST(Table_spreadsheet, OutsideTheTableNothingChangesAndTheSelectionFollowsItsRow) {
    ipointer<iTable_spreadsheet> t(new iTable_spreadsheet());
    t->add_column("c", vq_string("C"), 100, 1);
    for (int i = 0; i < 3; ++i)
        t->insert_row();
    EXPECT_EQ(t->insert_row(5), nullptr);
    EXPECT_FALSE(t->set_value(1, 0, variant("x")));
    EXPECT_FALSE(t->set_value(0, 3, variant("x")));
    EXPECT_FALSE(t->remove_row(-1));
    EXPECT_TRUE(t->get_value(0, 7).IsEmpty());
    EXPECT_EQ(t->get_row(3), nullptr);
    EXPECT_EQ(t->get_row_entry(-1), nullptr);

    t->set_selected_cell(0, 1);
    EXPECT_EQ(t->get_selected_row_index(), 1);
    t->insert_row(0);
    EXPECT_EQ(t->get_selected_row_index(), 2);
    t->remove_row(0);
    EXPECT_EQ(t->get_selected_row_index(), 1);
    t->remove_row(1);
    EXPECT_EQ(t->get_selected_row_index(), -1);
    EXPECT_EQ(t->get_selected_col_index(), -1);
    t->set_selected_cell(4, 0);
    EXPECT_EQ(t->get_selected_row_index(), -1) << "a cell outside selects nothing";

    Tree_data_index_set other;
    other.insert_row(0, Tree_data_item{});
    tIndex_entry stranger;
    other.attach_position_at_row(0, stranger);
    EXPECT_EQ(t->get_row_index(stranger), -1);
}
