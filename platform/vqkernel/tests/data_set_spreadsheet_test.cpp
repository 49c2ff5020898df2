// The data sheet: cells counted from 1, row removal, the selected entry following its row, and what
// closing leaves.
#include "vqkernel/dataset/data_set_spreadsheet.h"

#include <gtest/gtest.h>

namespace {

TEST(Data_set_spreadsheet, CellsCountFromOneAndStayInsideTheSheet) {
    ipointer<iData_set_spreadsheet> sheet(new iData_set_spreadsheet());
    sheet->init_data_sheet(25, 60);
    EXPECT_EQ(sheet->get_rows_count(), 0);
    EXPECT_EQ(sheet->get_columns_count(), 60);
    struct Case {
        const char* name;
        int column, row;
        bool stored;
    };
    const Case cases[] = {
        {"first cell", 1, 1, true},           {"beyond the rows grows the sheet", 3, 70, true},
        {"column 0 is outside", 0, 1, false}, {"row 0 is outside", 1, 0, false},
        {"negative", -1, -5, false},          {"an absurd row", 1, 1 << 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheet->set_data_cell_value(c.column, c.row, variant(c.row)), c.stored);
        if (c.stored)
            EXPECT_EQ(sheet->get_data_cell_value(c.column, c.row).GetLong(), c.row);
        else
            EXPECT_TRUE(sheet->get_data_cell_value(c.column, c.row).IsEmpty());
    }
    EXPECT_EQ(sheet->get_rows_count(), 70);
    EXPECT_TRUE(sheet->get_data_cell_value(2, 1).IsEmpty());
    EXPECT_TRUE(sheet->get_data_cell_value(99, 1).IsEmpty());
}

TEST(Data_set_spreadsheet, RowRemovalAndInsertionShiftTheRowsBelow) {
    ipointer<iData_set_spreadsheet> sheet(new iData_set_spreadsheet());
    for (int r = 1; r <= 5; ++r)
        sheet->set_data_cell_value(1, r, variant(r));
    sheet->remove_data_rows_at(2, 2);   // rows 2 and 3 go
    sheet->remove_data_rows_at(9, 1);   // outside: nothing
    sheet->remove_data_rows_at(3, 100); // clamped to the last row
    ASSERT_EQ(sheet->get_rows_count(), 2);
    EXPECT_EQ(sheet->get_data_cell_value(1, 1).GetLong(), 1);
    EXPECT_EQ(sheet->get_data_cell_value(1, 2).GetLong(), 4);
    sheet->insert_data_rows_at(1, 1);
    sheet->insert_data_rows_at(4, 1); // appends
    sheet->insert_data_rows_at(9, 1); // outside: nothing
    ASSERT_EQ(sheet->get_rows_count(), 4);
    EXPECT_TRUE(sheet->get_data_cell_value(1, 1).IsEmpty());
    EXPECT_EQ(sheet->get_data_cell_value(1, 3).GetLong(), 4);
}

TEST(Data_set_spreadsheet, SelectionFollowsItsRowAndClosingLetsEverythingGo) {
    ipointer<iData_set_spreadsheet> sheet(new iData_set_spreadsheet());
    auto rows = std::make_shared<Data_set_index>();
    Tree_data_item row;
    for (int i = 0; i < 3; ++i) {
        row.accumulator_key = static_cast<std::uint32_t>(i);
        rows->insert_row(i, row);
    }
    ASSERT_TRUE(sheet->install_collection(sheet->begin_collection(), rows));
    tIndex_entry entry;
    rows->attach_position_at_row(1, entry);
    sheet->set_selected_index_entry(entry);
    sheet->set_multiselection_origin(entry);
    EXPECT_FALSE(sheet->is_multiselection_origin_empty());
    rows->insert_row(0, row);
    EXPECT_EQ(sheet->get_selected_index_entry().get_row_number(), 2) << "the position follows its row";
    EXPECT_EQ(sheet->get_selected_index_entry().get<Tree_data_item>()->accumulator_key, 1u);

    sheet->set_options(0xFF);
    EXPECT_EQ(sheet->get_options(), 0x0F) << "only bits 0 to 3";
    EXPECT_EQ(sheet->get_layout()[99], 0);
    ipointer<h_target> viewer(new h_target());
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, viewer.get());
    sheet->set_slot(static_cast<iData_set_spreadsheet::Slot>(42), viewer.get());
    EXPECT_EQ(sheet->get_viewer(), viewer.get());
    EXPECT_EQ(viewer->m_refs.get(), 2);

    sheet->close_sheet();
    EXPECT_TRUE(sheet->get_selected_index_entry().is_empty());
    EXPECT_TRUE(sheet->is_multiselection_origin_empty());
    EXPECT_EQ(sheet->get_viewer(), nullptr);
    EXPECT_EQ(viewer->m_refs.get(), 1);
    EXPECT_TRUE(sheet->is_closed());
    EXPECT_FALSE(sheet->install_collection(sheet->begin_collection(), rows));
}

// Two knobs refer to one sheet: each counts once among the sheet's users; the sheet lives until the
// last reference goes, whoever else let it go first.
TEST(Data_set_spreadsheet, KnobReferencesCountTheirUsesAndTheLastOneDestroysTheSheet) {
    struct Watched : iData_set_spreadsheet {
        explicit Watched(bool& gone) : gone(gone) {}
        ~Watched() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    auto* sheet = new Watched(gone);
    Data_sheet_ref first(sheet);
    {
        Data_sheet_ref second(sheet);
        EXPECT_EQ(sheet->get_user_count(), 2);
        second.release();
        EXPECT_FALSE(second);
        EXPECT_EQ(second.get(), nullptr);
        EXPECT_EQ(sheet->get_user_count(), 1);
        second.release();
        EXPECT_EQ(sheet->get_user_count(), 1) << "a released reference gives back nothing more";
    }
    EXPECT_FALSE(gone);
    {
        ipointer<iData_set_spreadsheet> elsewhere(sheet);
        first.release();
        EXPECT_EQ(sheet->get_user_count(), 0);
        EXPECT_FALSE(gone) << "a reference held elsewhere keeps the sheet";
    }
    EXPECT_TRUE(gone);

    bool held_gone = false;
    {
        const Data_sheet_ref only(new Watched(held_gone));
        EXPECT_EQ(only.get()->get_user_count(), 1);
    }
    EXPECT_TRUE(held_gone) << "a reference that goes releases the sheet";
    EXPECT_FALSE(Data_sheet_ref(nullptr));
}

} // namespace
