// Clicks on a column header of the activities sheet on a real X server: the first sorts the rows by the
// column upwards, the second downwards, the third leaves them in the order the project made them. The
// order is read from the rows the sheet copies to the clipboard.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace x11test {
namespace {

class SheetHeaderSort : public OnDisplay {};

INSTANTIATE_TEST_SUITE_P(X, SheetHeaderSort, ::testing::Values(false, true), manager_name);

} // namespace

TEST_P(SheetHeaderSort, ThreeClicksOnTheNameHeaderSortUpDownAndBack) {
    // Made in code order, named out of it: the code order, the name order and its reverse all differ.
    const std::filesystem::path project =
        make_project("header-sort.qvp", "dim a\n"
                                        "a = self.Activities.CreateNewElement()\n"
                                        "a.Code = \"B1\"\n"
                                        "a.Name = \"Beta\"\n"
                                        "a = self.Activities.CreateNewElement()\n"
                                        "a.Code = \"B2\"\n"
                                        "a.Name = \"Gamma\"\n"
                                        "a = self.Activities.CreateNewElement()\n"
                                        "a.Code = \"B3\"\n"
                                        "a.Name = \"Alfa\"");
    const std::optional<Sheet_columns> sheet = open_sheet_columns(project, 4);
    ASSERT_TRUE(sheet);
    const std::optional<Top_window> main = sheet->main;
    const Box& c = main->client;
    const std::vector<int>& edges = sheet->edges;
    const int rows_top = sheet->rows_top;
    const int x = c.w * 3 / 4;
    // The codes of the rows, top down. (A click on the cursor's own cell would start an edit, which
    // would take the next click: the sheet gets the keys by one click only.)
    input().click(c.x + x, c.y + rows_top + 8);
    ASSERT_TRUE(wait_ready());
    std::string order;
    EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == "B1 B2 B3"; })) << order;
    // Columns: code, name, start, end, duration. The header stands at the top of the project window's
    // view, where the program reports it.
    constexpr int view_id = 0xE900;
    const std::optional<Box> view = control_box(*main, "AfxFrameOrView", view_id);
    ASSERT_TRUE(view) << "no view in the project window; the program shows:\n" << describe_reported(*main);
    const int name_x = (edges[1] + edges[2]) / 2;
    const struct {
        const char* shot;
        const char* order;
    } clicks[] = {
        {"names-up", "B3 B1 B2"},
        {"names-down", "B2 B1 B3"},
        {"unsorted", "B1 B2 B3"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.shot);
        // Apart by more than the double-click time (500 ms): two clicks, not a double click.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        input().click(c.x + name_x, view->y + 8);
        ASSERT_TRUE(wait_ready());
        shot(click.shot);
        EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == click.order; })) << order;
    }
}

} // namespace x11test
