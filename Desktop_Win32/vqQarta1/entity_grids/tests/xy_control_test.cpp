// The XY entity grid control: panes laid out from a template over a data item, the user-interface
// mode handed to the panes, and a picture of the result read back at a few points.
#include "entity_fixture.h"
#include "win32/tests/png_picture.h"

#include "entity_grids/CVQXYEntityGridControl.h"

#include "figura/CGraphicsManager.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace entitytest;
using ctltest::Picture;

iSensor_class label_sensors(nullptr, 2, 0, "XYControlTestLabel",
                            {{1, nullptr, iSensor_class::sensor_passive, nullptr},
                             {2, nullptr, iSensor_class::sensor_passive, nullptr}});

// A label that shows sensor 1 as its text on the colour of sensor 2.
class Label_cell : public CVQTextGridItem {
public:
    Label_cell() : CVQTextGridItem(nullptr, RECT{}) { sensor_set_sensor_class(&label_sensors); }
    const char* GetClassName() const noexcept override { return "Label_cell"; }
    void Update() override {
        SetText(SensorGetValue(1).GetString().str());
        const variant colour = SensorGetValue(2);
        SetColor(colour.IsEmpty() ? RGB(255, 255, 255) : static_cast<COLORREF>(colour.GetLong()));
    }
};

constexpr long label_kind = 0x7E58;
CVQGridItem* make_label(void*, CVQGridItem*) {
    return new Label_cell;
}

class XYControl : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        Grid_item_creators::instance().register_creator(label_kind, &make_label);
        Xy_grid_template t;
        t.name = "ActivityCard";
        t.col_widths = {80, 80, 80};
        t.row_heights = {30, 30, 30};
        t.cells.push_back(Xy_cell_template{label_kind, 0, 0, 2, 1, {{1, "self.Name"}, {2, "self.Color"}}});
        t.cells.push_back(Xy_cell_template{label_kind, 2, 0, 1, 2, {{1, "self.Code"}}});
        t.cells.push_back(Xy_cell_template{0x7FFF0002, 0, 2, 3, 1, {}});
        Xy_grid_templates::instance().Register(t);
    }
    void TearDown() override {
        ctl.reset();
        Xy_grid_templates::instance().Remove("ActivityCard");
        Planning_grid::TearDown();
    }
    std::unique_ptr<CVQXYEntityGridControl> ctl;
};

TEST_F(XYControl, PanesFollowTheTemplateTheDataItemAndTheMode) {
    parent = make_parent(300, 120);
    const std::size_t liveBefore = CVQGridItem::GetLiveItemCount();
    ctl = std::make_unique<CVQXYEntityGridControl>();
    ctl->GetDragDropExpressions().can_drop = "true";
    EXPECT_TRUE(ctl->SetTemplate(nullptr, "ActivityCard", "")) << "kept until the window exists";
    ctl->SetDataItem(activity(1));
    ASSERT_TRUE(ctl->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 120}, CWnd::FromHandle(parent), 9));
    ctl->SetUIMode(2);

    CFitGrid* pane = ctl->GetPaneGrid(0, 0);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetFactory(), ctl->GetXYFactory(0, 0));
    EXPECT_EQ(pane->GetUIMode(), 2);
    EXPECT_EQ(ctl->GetXYFactory(1, 0), nullptr);
    auto* name = dynamic_cast<Label_cell*>(pane->GetGridItem(0, 0));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "Earthworks");
    EXPECT_EQ(ctl->GetDragDropExpressions().can_drop, "true");

    ctl->SetDataItem(activity(2));
    EXPECT_EQ(name->GetText(), "Drainage") << "a new data item re-binds every cell";
    EXPECT_FALSE(ctl->SetTemplate(nullptr, "NoSuchCard", ""));
    EXPECT_EQ(pane->GetGridItem(0, 0), nullptr);
    ctl.reset();
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), liveBefore);
}

TEST_F(XYControl, PictureShowsTheSpannedCellsWithTheirData) {
    parent = make_parent(300, 120);
    ctl = std::make_unique<CVQXYEntityGridControl>();
    ASSERT_TRUE(ctl->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 120}, CWnd::FromHandle(parent), 9));
    ASSERT_TRUE(ctl->SetTemplate(nullptr, "ActivityCard", ""));
    ctl->SetDataItem(activity(0));
    CFitGrid* pane = ctl->GetPaneGrid(0, 0);
    UpdateWindow(parent);
    pane->RepaintNow();

    const auto saved = saved_picture(parent, "xy_entity_grid.png");
    const ctltest::Picture& pic = *saved;
    ASSERT_TRUE(pic.ok());

    auto at = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(pane->m_hWnd, &p);
        ScreenToClient(parent, &p);
        return pic.at(p);
    };
    // The name cell spans two columns in the activity's colour (green for the first), with no line
    // of the raster across it.
    EXPECT_EQ(at(150, 26), RGB(0, 0xC0, 0));
    EXPECT_EQ(at(79, 15), RGB(0, 0xC0, 0));
    // The code cell spans two rows; its lower half is still the cell's white, not the grid's face.
    EXPECT_EQ(at(235, 50), RGB(255, 255, 255));
}

} // namespace
