// The activities sheet's Gantt column after an edit, on a real X server: a row picked (its bar marked)
// keeps its selection, in the sheet and on its bar, when a date typed into it moves the bar.
#include "gantt_bars.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace x11test {

TEST_P(OnDisplay, ARowsSelectionStaysOnItAndOnItsBarWhenADateTypedMovesTheBar) {
    const std::filesystem::path project =
        make_project("reselect.qvp", dated_activities(30, "\"A\" & (100 + i)"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // Right of the names' text in the sheet beside the explorer.
    const auto ground_x = [&] { return sheet_x(*main, 52); };
    std::vector<std::pair<int, int>> tops;
    EXPECT_TRUE(gantt_column_bars(c, 8, tops)) << "no bars in view";
    ASSERT_GE(tops.size(), 8u);
    const auto mid_of = [&](std::size_t i) { return tops[i].second + 7; };
    const unsigned long plain = row_ground(dpy(), ground_x(), c, mid_of(6));

    // The third row picked in the sheet: its bar carries the handles.
    input().click(sheet_x(*main, 47), c.y + mid_of(2));
    ASSERT_TRUE(wait_until([&] { return has_handles(dpy(), c, tops[2].second, tops[2].first - 40, c.w); }))
        << "the row's bar is not marked";
    const unsigned long selected = row_ground(dpy(), ground_x(), c, mid_of(2));
    ASSERT_NE(selected, plain);
    shot("row-picked");

    // Where a row's bar starts: its first pixel of bar colour across the window (a selected bar's handles
    // stand on its ends, the same way wherever it is). Typing into the sheet may scroll it across, and
    // the chart with it: the bar is placed against the bar of the row above it, in the same look.
    const auto bar_left = [&](std::size_t i) {
        const std::vector<unsigned long> px =
            screen_pixels(dpy(), Box{c.x, c.y + tops[i].second + 4, c.w, 1});
        const auto it = std::find(px.begin(), px.end(), gantt_bar_pixel);
        return it == px.end() ? -1 : static_cast<int>(it - px.begin());
    };
    // A3 starts a day after A2.
    ASSERT_GT(bar_left(2), bar_left(1)) << "the picked row's bar does not start after the bar above it";
    // Its Start typed three days earlier (Home, two steps right; Tab commits): the bar
    // moves, and both the row and the bar stay selected.
    input().key("Home");
    input().key("Right");
    input().key("Right");
    input().key("F2");
    input().key("End");
    for (int i = 0; i < 20; ++i)
        input().key("BackSpace");
    input().type("2027-03-01");
    shot("start-typed");
    input().key("Tab");
    // Where the sheet is too narrow to show the Start column and the chart together, the edit scrolled
    // the chart away: End goes back to it on the same row.
    input().key("End");
    // Now two days before A2.
    EXPECT_TRUE(wait_until([&] {
        const int above = bar_left(1), moved = bar_left(2);
        return above >= 0 && moved >= 0 && moved < above;
    })) << "the bar did not move with its start to before the bar above it";
    shot("start-committed");
    EXPECT_TRUE(wait_until([&] { return has_handles(dpy(), c, tops[2].second, tops[2].first - 60, c.w); }))
        << "the moved bar lost its mark";
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(has_handles(dpy(), c, tops[3].second, tops[3].first - 60, c.w));
    EXPECT_EQ(row_ground(dpy(), ground_x(), c, mid_of(2)), selected) << "the edited row lost its selection";
    EXPECT_NE(row_ground(dpy(), ground_x(), c, mid_of(3)), selected);
    EXPECT_TRUE(program_running());
}

} // namespace x11test
