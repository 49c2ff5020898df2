// A cell popup of the activities spreadsheet on a real X server: a space on a start date opens the
// calendar beside the cell, a key moves the day and Enter takes it into the sheet, which saves. A click
// on the current date opens the calendar again.
#include "x_fixture.h"

#include <filesystem>
#include <set>
#include <string>

namespace x11test {

TEST_P(OnDisplay, TheActivitiesSheetPicksADateFromItsCalendar) {
    const std::filesystem::path project =
        make_project("dates.qvp", "dim i, a\n"
                                  "for i = 1 to 20\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Code = \"A\" & i\n"
                                  "  a.Name = \"Activity \" & i\n"
                                  "next");
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), main->client) > 3; }));
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    // Code, Name, then Start: the first date column.
    input().key("Home");
    input().key("Right");
    input().key("Right");
    const std::set<Window> known = known_windows();
    input().key("space");
    const std::optional<Top_window> calendar = wait_new_window(known);
    ASSERT_TRUE(calendar) << "no calendar opened on the date cell";
    shot("calendar-open");
    EXPECT_TRUE(calendar->client.inside(main->outer)) << describe(*calendar);
    EXPECT_GT(distinct_colours(dpy(), calendar->client), 3) << "the calendar is painted";
    input().key("Right");
    input().key("Return");
    EXPECT_TRUE(wait_gone(calendar->id)) << "Enter takes the day and closes the calendar";
    shot("date-taken");

    // The calendar opened below the cell, right-aligned with it: a click just inside that corner is on
    // the current date cell.
    const Box& beside = calendar->outer;
    const std::set<Window> before_click = known_windows();
    input().click(beside.x + beside.w - 12, beside.y - 6);
    const std::optional<Top_window> clicked = wait_new_window(before_click);
    ASSERT_TRUE(clicked) << "a click on the current date cell opened no calendar";
    EXPECT_EQ(clicked->title, calendar->title) << describe(*clicked);
    shot("calendar-from-click");
    input().key("Escape");
    EXPECT_TRUE(wait_gone(clicked->id)) << "Escape closes the calendar";
    const auto before = std::filesystem::last_write_time(project);
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(project, ec) != before && !ec;
    })) << "the project was not saved after the pick";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
