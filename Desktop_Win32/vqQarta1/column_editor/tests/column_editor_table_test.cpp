// The column pane read back into the working preset, in both layouts, and the selection it names.
#include "column_editor/Column_editor.h"

#include "vqkernel/dataset/table_spreadsheet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

vq_string S(const std::string& text) {
    return vq_string(text.c_str());
}

class ColumnEditorTable : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Code", "Name"}) {
            Column_definition c(editor.preset().get_columns_count() + 1, S(name), 1000, 1);
            c.add_expression_set(S(std::string("self.") + name), 0, 1);
            c.add_expression_set(S("self.Parent.Name"), 1, 1);
            editor.preset().add_column(c);
        }
        editor.set_expression_set_count(2);
    }
    void columns(int count) {
        for (int i = 0; i < count; ++i)
            table->add_column("c" + std::to_string(i), S("c"), 1000, 1);
    }
    void row(std::initializer_list<variant> values) {
        const int r = table->get_table_rows_count();
        table->insert_row();
        int c = 0;
        for (const variant& v : values)
            table->set_value(c++, r, v);
    }

    Column_editor editor;
    ipointer<iTable_spreadsheet> table{new iTable_spreadsheet()};
};

TEST_F(ColumnEditorTable, LayoutOneReadsEachRowIntoItsColumn) {
    columns(7);
    row({variant("Id"), variant("self.Code"), variant("self.Parent.Code"), variant("1500"), variant("DATE"),
         variant(0), variant(1)});
    row({variant("Name"), variant("self.Name"), variant(""), variant(800), variant("Nonsense"), variant(1),
         variant(0)});
    editor.commit_table_edits(*table.get(), editor.preset());
    const Column_definition& first = *editor.preset().get_column(0);
    EXPECT_STREQ(first.get_caption().c_str(), "Id");
    EXPECT_STREQ(first.get_expression_def(1, 1).c_str(), "self.Parent.Code");
    EXPECT_EQ(first.get_width(), 1500);
    EXPECT_EQ(first.get_cell_type(), 10);
    EXPECT_FALSE(first.is_visible());
    EXPECT_TRUE(first.show_icon());
    const Column_definition& second = *editor.preset().get_column(1);
    Expression_definition gone;
    EXPECT_FALSE(second.get_expression_def(1, 1, gone)) << "an emptied cell removes the expression";
    EXPECT_EQ(second.get_cell_type(), 1) << "an unknown type name reads as TEXT";

    table->set_selected_cell(2, 1);
    EXPECT_EQ(editor.get_selected_column_index(*table.get()), 1);
    EXPECT_EQ(editor.get_selected_property_index(*table.get()), 1);
    table->set_selected_cell(4, 1);
    EXPECT_EQ(editor.get_selected_property_index(*table.get()), -1) << "the width is no expression set";
}

TEST_F(ColumnEditorTable, LayoutTwoReadsCaptionsExpressionsAndLevels) {
    editor.set_layout(2);
    Tree_preview_item level;
    editor.tree_levels().insert_at(level, -1);
    editor.tree_levels().insert_at(level, -1);
    columns(5);
    row({variant("No"), variant(""), variant(""), variant("Id"), variant("Title")});
    row({variant(0), variant(" allInstances : Activity "), variant(0), variant("self.Code"),
         variant("self.Name")});
    row({variant(1), variant("Steps : Step --> 1"), variant(1), variant(""), variant("self.Text")});
    table->get_row_entry(2)->level = 2;
    editor.commit_table_edits(*table.get(), editor.preset());
    EXPECT_STREQ(editor.preset().get_column(0)->get_caption().c_str(), "Id");
    EXPECT_STREQ(editor.preset().get_column(1)->get_expression_def(1, 1).c_str(), "self.Text");
    Expression_definition gone;
    EXPECT_FALSE(editor.preset().get_column(0)->get_expression_def(1, 1, gone));

    editor.read_tree_from_table(*table.get());
    EXPECT_STREQ(editor.tree_levels()[0].caption.c_str(), "allInstances : Activity");
    EXPECT_STREQ(editor.tree_levels()[1].caption.c_str(), "Steps : Step");
    EXPECT_EQ(editor.tree_levels()[1].reference, 1);
    EXPECT_EQ(editor.tree_levels()[1].depth, 2);
    EXPECT_EQ(editor.tree_levels()[1].expression_set, 1);

    table->set_selected_cell(1, 0);
    EXPECT_TRUE(editor.is_header_type_cell_selected(*table.get()));
    table->set_selected_cell(4, 2);
    EXPECT_EQ(editor.get_selected_column_index(*table.get()), 1);
    EXPECT_EQ(editor.get_selected_property_index(*table.get()), 1);
}

} // namespace
