// A command of a row's menu in the activities sheet (a Gantt sheet) that makes an activity, on a real X
// server: the new activity's row stands right after the row the menu was opened on, at once, not where
// the sheet's order (by code) would put it; Ctrl+Z takes it away again.
#include "planner_journey.h"
#include "x_fixture.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

using namespace std::chrono_literals;

class GanttPlacement : public OnDisplay {
protected:
    static std::string name(const std::vector<std::vector<std::string>>& rows, std::size_t row) {
        return row < rows.size() && rows[row].size() > 1 ? rows[row][1] : std::string();
    }
};

} // namespace

TEST_P(GanttPlacement, AnActivityMadeFromARowsMenuStandsRightAfterThatRow) {
    const std::filesystem::path project =
        make_project("placement.qvp", "dim i, a\n"
                                      "for i = 1 to 6\n"
                                      "  a = self.Activities.CreateNewElement()\n"
                                      "  a.Code = \"A\" & i\n"
                                      "  a.Name = \"Task \" & i\n"
                                      "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    auto rows = rows_when([](const auto& r) { return r.size() == 6; });
    ASSERT_EQ(rows.size(), 6u);

    // The third row current; the menu key opens its menu, whose twelfth entry is the project's
    // "Add activity" (after the row's own commands).
    input().key("ctrl+Home");
    input().key("Down");
    input().key("Down");
    const std::set<Window> known = known_windows();
    input().key("Menu");
    const std::optional<Top_window> menu = wait_new_window(known);
    ASSERT_TRUE(menu) << "the menu key on a row brought no menu";
    for (int i = 0; i < 12; ++i)
        input().key("Down");
    shot("row-menu-add-activity");
    input().key("Return");
    EXPECT_TRUE(wait_gone(menu->id));
    rows = rows_when([](const auto& r) { return r.size() == 7; });
    shot("activity-placed");
    ASSERT_EQ(rows.size(), 7u) << "the command made no activity";
    EXPECT_EQ(name(rows, 2), "Task 3");
    EXPECT_EQ(name(rows, 3), "Nuova attività") << "the new activity does not follow the row worked on";
    EXPECT_EQ(name(rows, 4), "Task 4");

    // Undone, the row goes with the activity.
    input().key("ctrl+z");
    rows = rows_when([](const auto& r) { return r.size() == 6; });
    shot("undone");
    ASSERT_EQ(rows.size(), 6u) << "Ctrl+Z left the new activity";
    EXPECT_EQ(name(rows, 3), "Task 4");
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, GanttPlacement, ::testing::Values(false, true), manager_name);

} // namespace x11test
