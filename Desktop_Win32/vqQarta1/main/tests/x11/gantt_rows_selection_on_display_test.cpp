// The activities sheet's Gantt column and its rows as one, on a real X server: a row clicked in the
// sheet marks its bar, a bar clicked selects its row, Ctrl+A in the chart selects every row, Delete in
// the chart deletes the selected activity (Ctrl+Z brings it back), and the bars scrolled away come back
// where they were.
#include "gantt_bars.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace x11test {

TEST_P(OnDisplay, TheGanttColumnsBarsAndTheSheetsRowsAreSelectedAsOne) {
    const std::filesystem::path project = make_project("rows.qvp", dated_activities(60, "\"A\" & (100 + i)"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // Right of the names' text in the sheet beside the explorer.
    const auto ground_x = [&] { return sheet_x(*main, 52); };
    // The sheet's frozen Name column, right of the explorer.
    const auto name_cell_x = [&] { return sheet_x(*main, 47); };
    std::vector<std::pair<int, int>> tops;
    EXPECT_TRUE(gantt_column_bars(c, 8, tops)) << "no bars in view";
    shot("bars-in-view");
    ASSERT_GE(tops.size(), 8u);
    const auto mid_of = [&](std::size_t i) { return tops[i].second + 7; }; // inside the bar and its row
    const unsigned long plain = row_ground(dpy(), ground_x(), c, mid_of(6));

    // A row clicked in the sheet (its code cell, frozen at the left): its bar carries the handles.
    input().click(name_cell_x(), c.y + mid_of(2));
    EXPECT_TRUE(wait_until([&] { return has_handles(dpy(), c, tops[2].second, tops[2].first - 40, c.w); }))
        << "the row's bar is not marked";
    shot("row-marks-its-bar");
    const unsigned long selected = row_ground(dpy(), ground_x(), c, mid_of(2));
    EXPECT_NE(selected, plain) << "the clicked row does not show selected";

    // A bar clicked in the chart: its row is selected in the sheet, the other row no longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click
    input().click(c.x + tops[5].first + 4, c.y + tops[5].second + 3);
    EXPECT_TRUE(wait_until([&] { return row_ground(dpy(), ground_x(), c, mid_of(5)) == selected; }))
        << "the bar's row is not selected: " << std::hex << row_ground(dpy(), ground_x(), c, mid_of(5));
    EXPECT_TRUE(wait_until([&] { return row_ground(dpy(), ground_x(), c, mid_of(2)) != selected; }))
        << "the row clicked before stays selected";
    EXPECT_TRUE(has_handles(dpy(), c, tops[5].second, tops[5].first - 40, c.w));
    shot("bar-selects-its-row");

    // The right button on another bar selects its row too, before its menu opens: the menu's commands
    // are for the activity under the pointer, not the row selected before.
    input().click(c.x + tops[3].first + 4, c.y + tops[3].second + 3, 3);
    EXPECT_TRUE(wait_until([&] { return row_ground(dpy(), ground_x(), c, mid_of(3)) == selected; }))
        << "the right-clicked bar's row is not selected: " << std::hex
        << row_ground(dpy(), ground_x(), c, mid_of(3));
    EXPECT_TRUE(wait_until([&] { return row_ground(dpy(), ground_x(), c, mid_of(5)) != selected; }))
        << "the row selected before stays selected";
    shot("right-button-selects-the-bars-row");
    input().key("Escape");

    // Ctrl+A in the chart selects the sheet's rows: this sheet takes one, which stays.
    input().key("ctrl+a");
    EXPECT_TRUE(wait_until([&] { return row_ground(dpy(), ground_x(), c, mid_of(5)) == selected; }));
    shot("ctrl-a-in-the-chart");

    // One bar picked again, then Delete in the chart: its activity goes, and the row below moves up
    // into its place (a bar starting a day later). Ctrl+Z brings it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().click(c.x + tops[4].first + 4, c.y + tops[4].second + 3);
    EXPECT_TRUE(wait_until([&] {
        return row_ground(dpy(), ground_x(), c, mid_of(4)) == selected &&
               row_ground(dpy(), ground_x(), c, mid_of(3)) != selected;
    })) << "the single bar's row alone is not selected";
    const int day = std::max(1, (tops[5].first - tops[4].first));
    input().key("Delete");
    std::vector<std::pair<int, int>> after;
    EXPECT_TRUE(wait_until([&] {
        after = bar_tops(dpy(), c);
        return after.size() > 4 && std::abs(after[4].first - (tops[4].first + day)) <= 2;
    })) << "the selected activity was not deleted";
    shot("deleted-in-the-chart");
    input().click(name_cell_x(), c.y + mid_of(7)); // the sheet takes the keys
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] {
        after = bar_tops(dpy(), c);
        return after.size() > 4 && std::abs(after[4].first - tops[4].first) <= 2;
    })) << "Ctrl+Z did not bring the activity back";
    shot("undone");

    // Scrolled down a page and back, the bars stand where they stood, each on its row. The chart marks
    // the bar of the current row as Page Down and Page Up move it: a bar found elsewhere on its row
    // than before carries the handles.
    const auto before = bar_tops(dpy(), c);
    input().key("Next");
    EXPECT_TRUE(wait_until([&] { return bar_tops(dpy(), c) != before; })) << "the sheet did not scroll";
    shot("scrolled-down");
    input().key("Prior");
    std::vector<std::pair<int, int>> back;
    const auto where_they_stood = [&] {
        back = bar_tops(dpy(), c);
        if (back.size() != before.size())
            return false;
        int marked = 0;
        for (std::size_t i = 0; i < back.size(); ++i) {
            if (back[i].second != before[i].second)
                return false;
            if (back[i].first != before[i].first &&
                (++marked > 1 || !has_handles(dpy(), c, back[i].second, back[i].first - 40, c.w)))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(wait_until(where_they_stood))
        << "the bars did not come back: " << back.size() << " of " << before.size();
    shot("scrolled-back");
}

} // namespace x11test
