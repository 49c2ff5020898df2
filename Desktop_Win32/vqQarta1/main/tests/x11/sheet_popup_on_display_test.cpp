// A cell popup of the activities spreadsheet on a real X server: a space on a start date opens the
// calendar beside the cell, a key moves the day and Enter takes it into the sheet, which saves. A click
// on the current date opens the calendar again, on top of the main window and not hidden behind it.
#include "walk_support.h"
#include "x_fixture.h"

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace x11test {

namespace {

// The share of pixels two pictures of one box have alike; 0 when they are not of one size.
double popup_share_alike(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.empty() || a.size() != b.size())
        return 0;
    std::size_t same = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        same += a[i] == b[i] ? 1 : 0;
    return static_cast<double>(same) / static_cast<double>(a.size());
}

} // namespace

TEST_P(OnDisplay, TheActivitiesSheetPicksADateFromItsCalendar) {
    const std::filesystem::path project = make_project("dates.qvp", numbered_activities(20));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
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
    // Looked at once the program has painted it.
    ASSERT_TRUE(wait_ready());
    shot("calendar-open");
    EXPECT_TRUE(calendar->client.inside(main->outer)) << describe(*calendar);
    EXPECT_GT(distinct_colours(dpy(), calendar->client), 3) << "the calendar is painted";
    const std::vector<int> first_look = grey_levels(dpy(), calendar->client);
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
    // The main window came to the top with the click; the calendar shown again must still come above it.
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> m = again(main->id), popup = again(clicked->id);
        return m && popup && popup->stack > m->stack;
    })) << "the calendar opened again behind the main window";
    // On screen it looks as it did the first time (a different day is marked): the sheet under it does not
    // show through.
    EXPECT_EQ(clicked->client, calendar->client);
    EXPECT_TRUE(wait_until([&] {
        return popup_share_alike(grey_levels(dpy(), clicked->client), first_look) > 0.9;
    })) << "the calendar opened again is not what the screen shows there";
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
