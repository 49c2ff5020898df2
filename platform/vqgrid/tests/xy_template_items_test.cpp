// XY grid templates read from the kernel's items, as repositories and projects carry them.
#include "grid_fixture.h"

#include "vqgrid/CVQXYEntityFactory.h"

#include "vqkernel/repository_source.h"

#include <fstream>
#include <sstream>

namespace {

using gridtest::Kernel_grid;

// Each template item is a cell of one raster, laid out as its name says.
const char* const xy_items_text = R"(
item XYGridTemplate 1
  Name = "Overview"
  ColumnWidths = "300 260, 80"
  RowHeights = "120 40"
end
item XYGridCell 1 in XYGridTemplate:1.Cells
  Kind = 5
  ColumnSpan = 2
end
item TemplateField 1 in XYGridCell:1.Sensors
  Key = "1"
  Expression = "self.Tasks"
end
item TemplateField 2 in XYGridCell:1.Sensors
  Key = "2"
  Expression = "Tasks"
end
item XYGridCell 2 in XYGridTemplate:1.Cells
  Kind = 7
  Column = 2
  Row = 1
end
item XYGridTemplate 2
  Name = "BadWidths"
  ColumnWidths = "300 wide"
  RowHeights = "40"
end
item XYGridTemplate 3
  Name = "NoRows"
  ColumnWidths = "300"
end
item XYGridTemplate 4
  Name = "CellOffRaster"
  ColumnWidths = "300 100"
  RowHeights = "40"
end
item XYGridCell 3 in XYGridTemplate:4.Cells
  Column = 1
  ColumnSpan = 2
end
item XYGridTemplate 5
  Name = "NamedSensor"
  ColumnWidths = "300"
  RowHeights = "40"
end
item XYGridCell 4 in XYGridTemplate:5.Cells
  Kind = 5
end
item TemplateField 3 in XYGridCell:4.Sensors
  Key = "Source"
  Expression = "self.Tasks"
end
item XYGridTemplate 6
  Name = "ZeroHeight"
  ColumnWidths = "300"
  RowHeights = "0"
end
)";

class XYTemplateItems : public Kernel_grid {
protected:
    void SetUp() override {
        Kernel_grid::SetUp();
        std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs");
        std::stringstream system;
        system << in.rdbuf();
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile(
            {{"10_system.qvrs", system.str()}, {"xy.qvrs", xy_items_text}}, 9, errors))
            << (errors.empty() ? "" : errors.front());
    }
};

TEST_F(XYTemplateItems, ATemplateItemGivesTheRasterAndEachCellWithItsSensors) {
    Xy_grid_template t;
    std::string error;
    ASSERT_TRUE(Xy_grid_templates::instance().Find("overview", t, &error)) << error;
    EXPECT_EQ(t.col_widths, (std::vector<int>{300, 260, 80}));
    EXPECT_EQ(t.row_heights, (std::vector<int>{120, 40}));
    ASSERT_EQ(t.cells.size(), 2u);
    const Xy_cell_template& sheet = t.cells[0];
    EXPECT_EQ(sheet.kind, 5);
    EXPECT_EQ(std::tie(sheet.col, sheet.row, sheet.col_span, sheet.row_span), std::make_tuple(0, 0, 2, 1));
    EXPECT_EQ(sheet.sensors, (std::map<long, std::string>{{1, "self.Tasks"}, {2, "Tasks"}}));
    const Xy_cell_template& other = t.cells[1];
    EXPECT_EQ(std::tie(other.kind, other.col, other.row, other.col_span), std::make_tuple(7L, 2, 1, 1));
    EXPECT_TRUE(other.sensors.empty());

    // A template registered under the same name is taken before the kernel's.
    Xy_grid_templates::instance().Register({"overview", {50}, {50}, {}});
    ASSERT_TRUE(Xy_grid_templates::instance().Find("overview", t));
    EXPECT_EQ(t.col_widths, (std::vector<int>{50}));
    Xy_grid_templates::instance().Remove("overview");
}

TEST_F(XYTemplateItems, AMalformedOrMissingTemplateIsRefusedWithItsReason) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"BadWidths", "XY template \"BadWidths\": the column widths are not whole numbers above 0"},
        {"NoRows", "XY template \"NoRows\": the row heights are not whole numbers above 0"},
        {"ZeroHeight", "XY template \"ZeroHeight\": the row heights are not whole numbers above 0"},
        {"CellOffRaster", "XY template \"CellOffRaster\": cell 1 lies off its 2 by 1 raster"},
        {"NamedSensor", "XY template \"NamedSensor\": cell 1 names a sensor \"Source\" that is no number"},
        {"Nowhere", "no XY template is named \"Nowhere\""},
    };
    for (const auto& c : cases) {
        Xy_grid_template t{"kept", {1}, {1}, {}};
        std::string error;
        EXPECT_FALSE(Xy_grid_templates::instance().Find(c.name, t, &error)) << c.name;
        EXPECT_EQ(error, c.reason);
        EXPECT_EQ(t.name, "kept") << "nothing of a refused template is handed out";
    }
}

TEST_F(XYTemplateItems, AFactoryLaysOutAKernelTemplateAndSaysWhyItCannot) {
    qItem* project_item = project;
    parent = gridtest::make_parent(700, 200);
    CFitGrid xy;
    ASSERT_TRUE(xy.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 700, 200}, CWnd::FromHandle(parent), 1));
    xy.SetHeaderRowsNo(0);
    {
        CVQXYEntityFactory f;
        xy.Init(&f);
        ASSERT_TRUE(f.SetTemplate(nullptr, "Overview", "")) << f.GetTemplateError();
        f.SetDataItem(project_item);
        EXPECT_EQ(f.GetItemCount(), 2);
        EXPECT_EQ(f.GetCellKind(xy.GetGridItem(0, 0)), 5);
        EXPECT_EQ(f.GetCellExpression(xy.GetGridItem(0, 0), 1), "self.Tasks");
        EXPECT_TRUE(f.GetTemplateError().empty());
        EXPECT_FALSE(f.SetTemplate(nullptr, "CellOffRaster", ""));
        EXPECT_EQ(f.GetTemplateError(), "XY template \"CellOffRaster\": cell 1 lies off its 2 by 1 raster");
        EXPECT_EQ(f.GetItemCount(), 0);
        xy.Init(nullptr);
    }
}

} // namespace
