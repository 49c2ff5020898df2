// XY grids laid out from named templates: cells made by kind, sensor expressions under the data
// path, cells bound to the data item.
#include "grid_fixture.h"

#include "vqgrid/CVQXYEntityFactory.h"

#include "figura/CEntityDocItem.h"
#include "figura/CGraphicsManager.h"
#include "mfc/afx_gdi.h"
#include "vqkernel/sensors.h"

namespace {

using gridtest::Kernel_grid;
using gridtest::make_parent;

iSensor_class probe_sensors(nullptr, 1, 0, "XYEntityTestProbe",
                            {{1, nullptr, iSensor_class::sensor_passive, nullptr}});

// A cell of a registered kind, with one sensor the template fills.
class Probe_cell : public CVQGrabedGridItem {
public:
    Probe_cell() : CVQGrabedGridItem(nullptr, RECT{}, RGB(0, 0, 255)) {
        sensor_set_sensor_class(&probe_sensors);
    }
    const char* GetClassName() const noexcept override { return "Probe_cell"; }
    void OnGridMessage(long code) override {
        CVQGrabedGridItem::OnGridMessage(code);
        if (code == CVQXYItemFactory::msg_template_loaded)
            ++loaded;
    }
    int loaded = 0;
};

constexpr long probe_kind = 0x7E57;

CVQGridItem* make_probe(void*, CVQGridItem*) {
    return new Probe_cell;
}

TEST(XYEntityFactory, DataPathPrefixesExpressionsThatStartFromSelf) {
    struct Case {
        const char* path;
        const char* expression;
        const char* expected;
    } cases[] = {
        {"", "self.Name", "self.Name"},
        {"self", "self.Name", "self.Name"},
        {"self.Project", "self.Name", "self.Project.Name"},
        {"Project", "self.Name", "self.Project.Name"},
        {"self.Project", "self", "self.Project"},
        {"self.Project", "Name", "self.Project.Name"},
        {"self.Project", "system.Today", "system.Today"},
        {"self.Project", "3 + 4", "3 + 4"},
        {"self.Project", "selfish.Name", "selfish.Name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVQXYEntityFactory::PrefixExpression(c.path, c.expression), c.expected)
            << c.path << " / " << c.expression;
}

class XYEntityGrid : public Kernel_grid {
protected:
    void SetUp() override {
        Kernel_grid::SetUp();
        Grid_item_creators::instance().register_creator(probe_kind, &make_probe);
        Xy_grid_template t;
        t.name = "TwoCells";
        t.col_widths = {60, 60, 60};
        t.row_heights = {30, 30};
        t.cells.push_back(Xy_cell_template{probe_kind, 0, 0, 2, 1, {{1, "self.Name"}}});
        t.cells.push_back(Xy_cell_template{0x7FFF0001, 2, 1, 1, 1, {{1, "self.Hours"}}});
        Xy_grid_templates::instance().Register(t);
    }
    void TearDown() override {
        Xy_grid_templates::instance().Remove("TwoCells");
        Kernel_grid::TearDown();
    }
};

TEST_F(XYEntityGrid, TemplateMakesEachCellByKindAndBindsItToTheDataItem) {
    qItem* pour = add_task("Pour", 4);
    parent = make_parent(300, 200);
    CFitGrid xy;
    ASSERT_TRUE(xy.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(parent), 1));
    xy.SetHeaderRowsNo(0);
    const std::size_t liveBefore = CVQGridItem::GetLiveItemCount();
    {
        CVQXYEntityFactory f;
        xy.Init(&f);
        ASSERT_TRUE(f.SetTemplate(nullptr, "TwoCells", ""));
        f.SetDataItem(pour);
        ASSERT_EQ(f.GetItemCount(), 2);

        auto* probe = dynamic_cast<Probe_cell*>(xy.GetGridItem(0, 0));
        ASSERT_NE(probe, nullptr) << "the registered creator made the cell";
        EXPECT_EQ(probe->loaded, 1) << "one 'template loaded' message, none while placing";
        EXPECT_EQ(probe->GetServer(0), CEntityDocItem::FindItemCommunicator(pour));
        EXPECT_EQ(probe->SensorGetValue(1).GetString().str(), "Pour");
        EXPECT_EQ(f.GetGrabbedRect(probe).right, 120) << "the cell spans two columns";

        CVQGridItem* other = xy.GetGridItem(2, 1);
        ASSERT_NE(other, nullptr) << "an unknown kind keeps its place";
        EXPECT_TRUE(other->IsExactly("CVQColorGridItem"));
        EXPECT_EQ(f.GetCellKind(other), 0x7FFF0001);
        EXPECT_EQ(f.GetCellExpression(other, 1), "self.Hours");

        EXPECT_FALSE(f.SetTemplate(nullptr, "NoSuchTemplate", "")) << "unknown name";
        EXPECT_EQ(f.GetItemCount(), 0);
        EXPECT_EQ(xy.GetGridItem(0, 0), nullptr) << "the grid holds no item of the old layout";
        ASSERT_TRUE(f.SetTemplate(nullptr, "TwoCells", "self.Owner"));
        int position = 0;
        EXPECT_EQ(f.GetCellExpression(f.GetFirstItem(position), 1), "self.Owner.Name");
        xy.Init(nullptr);
    }
    EXPECT_EQ(CVQGridItem::GetLiveItemCount(), liveBefore) << "the factory freed every cell it made";
}

} // namespace
