// The started program: it knows the four chart collection tools, and each one it makes builds a chart,
// and the four charts' selectors; its grids name the context menu's edit entry, and its two clipboard
// formats are registered; its spreadsheet presentations have their presenter.
#include "program_in_process.h"

#include "charts/XY_chart_collection_tool.h"
#include "charts/XY_selector.h"
#include "controls/CFontManager.h"
#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"
#include "vqgrid/CVQGrid.h"
#include "vqkernel/presentation/presenter_registry.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qarta_archive.h"

#include "win32/win32_clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(StartupChartTools, TheStartedProgramMakesEveryChartCollectionTool) {
    Program_in_process program;
    ASSERT_TRUE(program.started) << program.app.GetStartupFailureText();

    CGraphicsManager* gm = Graph_resources::get_instance()->m_pGraphicsManager;
    auto manager = PrepareTLShapeManager(time_location_manager_name, gm);
    ASSERT_NE(manager, nullptr);
    for (long id : {1000L, 1001L, 1002L, 1003L}) {
        SCOPED_TRACE(id);
        std::unique_ptr<Shapes_collection_tool> tool = gm->create_collection_tool(id);
        ASSERT_NE(tool, nullptr);
        auto* chart = dynamic_cast<XY_chart_tool_base*>(tool.get());
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->collection_tool_id(), id);
        CDrawArea area;
        area.SetLogicalRect(RECT{0, 0, 800, 600});
        tool->set_shape_manager(manager.get());
        tool->set_draw_area(&area);
        EXPECT_EQ(tool->collect_shapes(0), 0);
        EXPECT_NE(area.get_quad_index(), nullptr) << "the chart's index is the area's";
        EXPECT_EQ(area.get_collection_tool(), tool.get());
    }
    EXPECT_EQ(gm->create_collection_tool(1004), nullptr);
    // The selectors of the four kinds, each its own registration.
    EXPECT_NE(dynamic_cast<XY_selector<Time_loc_quad_unit_converter>*>(gm->get_custom_tool(114)), nullptr);
    EXPECT_NE(dynamic_cast<XY_selector<Hi_hi_quad_unit_converter>*>(gm->get_custom_tool(115)), nullptr);
    EXPECT_NE(dynamic_cast<XY_selector<Time_hi_quad_unit_converter>*>(gm->get_custom_tool(116)), nullptr);
    EXPECT_NE(dynamic_cast<XY_selector<Loc_hi_quad_unit_converter>*>(gm->get_custom_tool(117)), nullptr);
}

TEST(StartupChartTools, TheStartedProgramNamesTheGridEditEntryAndItsClipboardFormats) {
    CVQGrid::SetMenuEditStr("");
    Program_in_process program;
    ASSERT_TRUE(program.started) << program.app.GetStartupFailureText();
    EXPECT_EQ(CVQGrid::GetMenuEditStr(), "Modifica");
    EXPECT_NE(program.app.GetDataClipboardFormat(), 0u);
    EXPECT_EQ(program.app.GetDataClipboardFormat(), RegisterClipboardFormatA("Nalqarta Data"));
    EXPECT_EQ(program.app.GetRootItemClipboardFormat(), RegisterClipboardFormatA("Nalqarta Root Item"));
    EXPECT_NE(program.app.GetDataClipboardFormat(), program.app.GetRootItemClipboardFormat());
    ASSERT_NE(program.app.GetFontManager(), nullptr);
    EXPECT_FALSE(program.app.GetFontManager()->GetFonts().empty()) << "the fonts are listed with the program";
    EXPECT_EQ(CFontManager::GetProgramManager(), program.app.GetFontManager()) << "the documents use it";
    for (std::uint32_t kind : {presenter_kind_sheet, presenter_kind_sheet_control})
        EXPECT_NE(Presenter_registry::instance().find(&itspreadsheet, kind), nullptr)
            << "the spreadsheet presentations have their presenter from the start, kind " << kind;
}
