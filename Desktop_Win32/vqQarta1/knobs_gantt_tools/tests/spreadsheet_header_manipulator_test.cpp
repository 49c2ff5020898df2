// A chart ruler's new value reaches the sheet that hosts the chart: its rows are laid out again below a
// header of that depth. A ruler with no manager, or in a drawing no sheet holds, changes nothing.
#include "knobs_gantt_tools/Gantt_tools.h"
#include "knobs_gantt_tools/Spreadsheet_header_manipulator.h"

#include "sheet_view/Spreadsheet_table.h"

#include "presented_sheet_fixture.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/tests/block_manager.h"
#include "vqcore/h_ptr.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CShapeManager* make_ruler_blocks(CGraphicsManager* graphics) {
    return new figura_test::Block_manager(graphics, RECT{0, 0, 0, 0});
}

class Header_manipulator : public Presented_sheet_fixture {
protected:
    void SetUp() override {
        Presented_sheet_fixture::SetUp();
        ASSERT_TRUE(RegisterDOManagerCreator(make_ruler_blocks, "RulerBlocks"));
        for (int i = 0; i < 30; ++i)
            new_activity("A", 1);
        new_collector().set_source_collection(activity->GetQAllItemCollection());
        present();
        table.attach(nullptr, presenter);
    }
    void TearDown() override {
        table.detach();
        Presented_sheet_fixture::TearDown();
    }
    h_target item;
    Spreadsheet_table table;
};

TEST_F(Header_manipulator, ARulersValueLaysTheHostingSheetOutAgain) {
    ASSERT_EQ(presenter->row_count(), 20);
    Graphics_cell_record* record =
        table.graphics_cells().find_or_create_column(1, 77, &item, "RulerBlocks", "", false, false, 2, 10000);
    ASSERT_NE(record, nullptr);
    CShapeManager* manager = record->container->get_shape_manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Spreadsheet_table::hosting(*record->container), &table);

    Spreadsheet_header_manipulator manipulator;
    CShape loose(nullptr);
    manipulator.on_ruler_changed(&loose, 900);
    manipulator.on_ruler_changed(nullptr, 900);
    EXPECT_EQ(presenter->row_count(), 20) << "a ruler without a manager changes nothing";
    CShape ruler(manager);
    manipulator.on_ruler_changed(&ruler, 900);
    EXPECT_EQ(presenter->row_count(), 18) << "the header takes two rows' room";
    manipulator.on_ruler_changed(&ruler, 0);
    EXPECT_EQ(presenter->row_count(), 20);

    // A drawing of no sheet has no table to lay out.
    Graphics_container alone;
    EXPECT_EQ(Spreadsheet_table::hosting(alone), nullptr);
}

// The program plugs the manipulator into the graphics library under its number.
TEST(Header_manipulator_registration, TheGanttToolsRegisterItAsCustomTool112) {
    install_gantt_tools();
    Graph_resources* resources = Graph_resources::get_instance();
    ASSERT_TRUE(resources && resources->m_pGraphicsManager);
    EXPECT_NE(dynamic_cast<Ruler_observer*>(resources->m_pGraphicsManager->get_custom_tool(112)), nullptr);
}

} // namespace
