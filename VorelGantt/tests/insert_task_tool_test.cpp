// The insert task tool: its template names the figure a drag inserts; the library's insertion makes
// it over the rectangle dragged and selects it, and a drag given up (or a click) makes none.
#include "VorelGantt/Insert_task_tool.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/draw_areas.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr long figure_template = 734001;

CShape* make_figure(CShapeManager* manager) {
    return new CRectShape(manager);
}

class Counted_insert_tool : public Insert_task_tool {
public:
    using Insert_task_tool::Insert_task_tool;
    int cancelled = 0;

protected:
    void insertion_cancelled() override { ++cancelled; }
};

class Insert_task_tool_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterDrawObjectCreator(&make_figure, figure_template));
        area.SetShapeManager(&manager, true);
        area.SetPhysicalRect(RECT{0, 0, 200, 100}, false);
        tool.SetModal(false); // the test feeds the moves
        tool.InitContext(SToolInitInfo{nullptr, &area, nullptr, nullptr, nullptr});
    }
    CShapeManager manager;
    CWinArea area;
    Counted_insert_tool tool{60700, figure_template};
};

TEST_F(Insert_task_tool_test, ADragInsertsTheTemplatesFigureOverTheRectangleDragged) {
    EXPECT_EQ(tool.GetToolId(), 60700);
    EXPECT_EQ(tool.GetTemplate(), figure_template);
    tool.OnLButtonDown(50, 40, 0);
    tool.OnMouseMove(30, 60, 0);
    EXPECT_EQ(tool.GetTrackingValue(), 20);
    tool.OnMouseMove(10, 80, 0);
    EXPECT_EQ(tool.OnLButtonUp(10, 80, 0), tool_result::tracking_ended);
    ASSERT_EQ(manager.GetShapeCount(), 1);
    CShape* figure = manager.GetShapeAt(0);
    EXPECT_EQ(tool.GetInsertedFigure(), figure);
    EXPECT_NE(dynamic_cast<CRectShape*>(figure), nullptr);
    const RECT r = figure->GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right, 50);
    EXPECT_EQ(r.bottom, 80);
    EXPECT_TRUE(area.IsSelected(figure));
    EXPECT_EQ(tool.cancelled, 0);
    // The next drag starts afresh.
    tool.OnLButtonDown(100, 10, 0);
    EXPECT_EQ(tool.GetTrackingValue(), 0);
    EXPECT_EQ(tool.GetInsertedFigure(), nullptr);
    tool.OnKeyDown(VK_ESCAPE, 1);
}

TEST_F(Insert_task_tool_test, NothingIsInsertedForADragGivenUpAClickOrAnUnknownTemplate) {
    struct Case {
        const char* what;
        long template_id;
        POINT to;
        bool escape;
        int cancelled;
    } cases[] = {
        {"Escape", figure_template, {90, 90}, true, 1},
        {"a click", figure_template, {50, 40}, false, 0},
        {"a flat drag", figure_template, {90, 40}, false, 0},
        {"no such figure", 734999, {90, 90}, false, 0},
    };
    for (const Case& k : cases) {
        tool.cancelled = 0;
        tool.SetTemplate(k.template_id);
        tool.OnLButtonDown(50, 40, 0);
        tool.OnMouseMove(k.to.x, k.to.y, 0);
        if (k.escape)
            EXPECT_EQ(tool.OnKeyDown(VK_ESCAPE, 1), 1) << k.what;
        else
            tool.OnLButtonUp(k.to.x, k.to.y, 0);
        EXPECT_EQ(manager.GetShapeCount(), 0) << k.what;
        EXPECT_EQ(tool.GetInsertedFigure(), nullptr) << k.what;
        EXPECT_EQ(tool.cancelled, k.cancelled) << k.what;
        EXPECT_FALSE(tool.IsTracking()) << k.what;
    }
    EXPECT_EQ(tool.ResetTracking(), 0);
    EXPECT_EQ(tool.TracksShapes(), 0);
}

} // namespace
