// A picture of an entity grid over a project's resources, the project filled by a script on the
// default repository and the grid given no columns, so that it shows the default ones of the type.
#include "entity_fixture.h"
#include "win32/tests/png_picture.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"

#include <filesystem>
#include <unistd.h>

namespace {

using namespace entitytest;

class ResourceGridPicture : public Planning_grid {};

TEST_F(ResourceGridPicture, ShowsTheDefaultColumnsOfTheResources) {
    // The project's resources come from a script, as a user's import would make them.
    const char* script = "dim r\n"
                         "r = self.Resources.CreateNewElement(\"element.Name = \"\"Excavator\"\"\")\n"
                         "r.Kind = \"Plant\"\n"
                         "r.Capacity = 2\n"
                         "r.CostPerHour = 85\n"
                         "r = self.Resources.CreateNewElement(\"element.Name = \"\"Paving crew\"\"\")\n"
                         "r.Kind = \"Labour\"\n"
                         "r.Capacity = 6\n"
                         "r.CostPerHour = 240\n"
                         "r = self.Resources.CreateNewElement(\"element.Name = \"\"Roller\"\"\")\n"
                         "r.Kind = \"Plant\"\n"
                         "r.Capacity = 1\n"
                         "r.CostPerHour = 60\n";
    Qvm_interpreter interpreter;
    interpreter.SetSelfRef(kernel::script::Value::from_object(kernel::binding::item_object(project)));
    kernel::script::Value result;
    ASSERT_TRUE(interpreter.Evaluate(result, script, 0, VM_EXECUTE))
        << (interpreter.GetLastError() ? interpreter.GetLastError()->text() : "");
    interpreter.SetSelfRef(kernel::script::Value::null());
    qCollection* resources = project->get_collection("Resources");
    ASSERT_EQ(resources->GetElementsNo(), 3);
    resources->GetAt(1)->SetProperty(thread, "Calendar",
                                     variant(project->get_collection("Calendars")->GetAt(0)));

    qType* resource_type = qEngine_resources::instance().get_qtype("Resource");
    ASSERT_NE(resource_type, nullptr);
    parent = make_parent(560, 150);
    control = std::make_unique<CEntityGridControl>(nullptr, resource_type, 1, 1);
    ASSERT_TRUE(control->Create("resources", WS_CHILD | WS_VISIBLE, RECT{0, 0, 560, 150},
                                CWnd::FromHandle(parent), 7));
    control->SetCollection(resources);
    grid = control->GetGrid();
    CEntityItemFactory* f = control->GetFactory();
    const char* names[] = {"Item", "Name", "Kind", "Capacity", "CostPerHour", "Calendar"};
    ASSERT_EQ(f->GetColsNumber(), static_cast<int>(std::size(names)));
    for (int i = 0; i < f->GetColsNumber(); ++i)
        EXPECT_EQ(f->GetColumnName(i), names[i]);
    auto text = [&](int col, long row) {
        auto* t = dynamic_cast<CVQTextGridItem*>(cell(col, row));
        return t ? t->GetText() : std::string("-");
    };
    EXPECT_EQ(text(1, 0), "Excavator");
    EXPECT_EQ(text(2, 1), "Labour");
    EXPECT_EQ(text(3, 2), "1");
    // Items show by their display text: the row's own in the item column, the calendar's in its column.
    EXPECT_EQ(text(0, 1), resources->GetAt(1)->GetDisplayText().str());
    EXPECT_FALSE(text(0, 1).empty());
    EXPECT_EQ(text(5, 1), project->get_collection("Calendars")->GetAt(0)->GetDisplayText().str());
    EXPECT_FALSE(text(5, 1).empty());
    UpdateWindow(parent);
    grid->RepaintNow();

    const auto saved = saved_picture(parent, "entity_grid_resources.png");
    const ctltest::Picture& pic = *saved;
    ASSERT_TRUE(pic.ok());
    // Every resource's name cell carries ink; the placeholder row's does not.
    auto inked = [&](long row) {
        const RECT r = cell(1, row)->GetRect();
        int n = 0;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x) {
                POINT p{x, y};
                ClientToScreen(grid->m_hWnd, &p);
                ScreenToClient(parent, &p);
                n += pic.at(p) != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF);
            }
        return n;
    };
    for (long row = 0; row < 3; ++row)
        EXPECT_GT(inked(row), 10) << row;
    ASSERT_NE(cell(1, 3), nullptr);
    EXPECT_EQ(inked(3), 0);
}

} // namespace
