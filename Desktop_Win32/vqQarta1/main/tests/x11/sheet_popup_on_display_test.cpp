// A cell popup of the activities spreadsheet on a real X server: a space on a start date opens the
// calendar beside the cell, a key moves the day and Enter takes it into the sheet, which saves. A click
// on the current date opens the calendar again, on top of the main window and not hidden behind it. A
// letter on a predecessors cell drops the activities' list down (their names and codes), searched for the
// letter; Enter takes the activity found as the predecessor, Escape leaves the list and the cell as they
// were.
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
    to_start_column(c);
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
    EXPECT_TRUE(saved_with_ctrl_s(project)) << "the project was not saved after the pick";
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, ALetterOnAPredecessorsCellListsTheActivitiesAndEnterTakesTheOneFound) {
    const std::filesystem::path project =
        make_project("predecessors.qvp", "dim a\n"
                                         "a = self.Activities.CreateNewElement()\n"
                                         "a.Code = \"A1\"\n"
                                         "a.Name = \"Alpha\"\n"
                                         "a = self.Activities.CreateNewElement()\n"
                                         "a.Code = \"A2\"\n"
                                         "a.Name = \"Bravo\"\n");
    const std::optional<Sheet_columns> sheet = open_sheet_columns(project, 6);
    ASSERT_TRUE(sheet);
    const std::optional<Top_window> main = sheet->main;
    const Box& c = main->client;
    const std::vector<int>& edges = sheet->edges;
    const int rows_top = sheet->rows_top;
    // Code, Name, Start, End, Duration, then Predecessors; the second row is Bravo's.
    const auto to_bravos_predecessors = [&] {
        input().click(c.x + (edges[0] + edges[1]) / 2, c.y + rows_top + 8);
        input().key("Down");
        for (int i = 0; i < 5; ++i)
            input().key("Right");
        return wait_ready();
    };
    ASSERT_TRUE(to_bravos_predecessors());
    const auto predecessors_of_a2 = [&] {
        for (const std::vector<std::string>& row : copied_rows())
            if (!row.empty() && row[0] == "A2")
                return cell({row}, 0, 5);
        return std::string("(no A2)");
    };

    std::set<Window> known = known_windows();
    input().type("a");
    std::optional<Top_window> list = wait_new_window(known);
    ASSERT_TRUE(list) << "a letter on the predecessors cell dropped no list down";
    ASSERT_TRUE(wait_ready());
    shot("activities-listed");
    EXPECT_TRUE(list->client.y >= c.y + rows_top) << "the list drops down from the cell: " << describe(*list);
    EXPECT_GT(distinct_colours(dpy(), list->client), 2) << "the list is painted";
    // The list is a sheet of the activities' names and codes: the codes stand in its right part, a line
    // of text beside each name (a list draws no grid lines).
    const Box& l = list->client;
    const Box codes{l.x + l.w * 55 / 100, l.y, l.w * 45 / 100 - 2, l.h};
    EXPECT_FALSE(text_lines_in(codes).empty()) << "the list does not show the codes beside the names";
    input().key("Return");
    EXPECT_TRUE(wait_gone(list->id)) << "Enter took no choice and left the list open";
    std::string shown;
    EXPECT_TRUE(wait_until([&] { return (shown = predecessors_of_a2()) == "Alpha"; }))
        << "the activity found is not the predecessor: " << shown;
    shot("predecessor-taken");

    // Escape leaves the list; the predecessor stays.
    ASSERT_TRUE(to_bravos_predecessors());
    known = known_windows();
    input().type("b");
    list = wait_new_window(known);
    ASSERT_TRUE(list) << "the list did not drop down again";
    input().key("Escape");
    EXPECT_TRUE(wait_gone(list->id)) << "Escape left the list open";
    EXPECT_EQ(predecessors_of_a2(), "Alpha");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
