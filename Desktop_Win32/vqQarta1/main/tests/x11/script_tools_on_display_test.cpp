// The "Views" module of the default repository on the activities sheet: the views' tools it installs
// keep the widths a planner drags and colour the group rows of each start location.
#include "x_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace x11test {

using namespace std::chrono_literals;

// The "Views" module's tools on the activities sheet: a column edge dragged in the header raises the
// width event, whose handler keeps the widths and says so once in the notification area; grouped by
// start location, each location's group row takes its handler's colour, through collapsing all and
// expanding to level 2.
TEST_P(OnDisplay, TheViewsToolsKeepDraggedWidthsAndColourTheGroupRows) {
    const std::optional<Shown_sheet> shown =
        open_sheet_showing(make_project("tools.qvp", two_place_activities), 7);
    ASSERT_TRUE(shown);
    const std::optional<Top_window> main = shown->main;
    const Box& c = main->client;
    const Box band = shown->band;
    const auto rows = [&] { return text_line_count(band); };
    // A click on the second row: the current row, drawn grey, is away from the top.
    const std::optional<int> second_row = sheet_row_middle(band, 1);
    ASSERT_TRUE(second_row) << "no second row";
    input().click(band.x + band.w * 3 / 4, *second_row);
    ASSERT_TRUE(wait_ready());

    // The end of the name column, on the top line of the first row under the header band.
    const int x = c.w * 63 / 100;
    const std::vector<int> before = grey_levels(dpy(), c);
    ASSERT_FALSE(before.empty());
    const int rows_top = sheet_rows_top(before, c.w, c.h, x);
    ASSERT_GT(rows_top, 14) << "no header band found";
    const std::vector<int> edges = sheet_column_edges(before, c.w, rows_top + 1, x);
    ASSERT_GT(edges.size(), 2u) << "no code and name columns";
    shot("before-drag");
    std::set<Window> known = known_windows();
    input().drag(c.x + edges[2], c.y + rows_top - 8, c.x + edges[2] + 50, c.y + rows_top - 8);
    const std::optional<Top_window> note = wait_new_window_titled(known, "vqQarta tray message window");
    shot("dragged");
    ASSERT_TRUE(note) << "the width event left no note; header at " << rows_top - 8 << ", edges " << edges[0]
                      << " " << edges[1] << " " << edges[2];
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), note->client) > 2; }));
    shot("widths-kept");
    // The first row's line is read with the current row away from it again.
    input().click(band.x + band.w * 3 / 4, *second_row);
    std::vector<int> after;
    EXPECT_TRUE(wait_until([&] {
        after = sheet_column_edges(grey_levels(dpy(), c), c.w, rows_top + 1, x);
        return after.size() > 2 && std::abs(after[2] - (edges[2] + 50)) <= 3;
    })) << "the name column did not keep its new width: its end at "
        << (after.size() > 2 ? after[2] : -1);

    // An operation of the Operations menu counted up from its end, on the second row.
    // The handler's colours, as the screen shows them: Pier's group first, Portal's second.
    const Box sheet{c.x + c.w / 4, c.y + 60, c.w * 3 / 4 - 20, c.h / 2};
    const auto coloured = [&](unsigned long pixel) {
        int n = 0;
        for (unsigned long p : screen_pixels(dpy(), sheet))
            n += p == pixel ? 1 : 0;
        return n;
    };
    constexpr unsigned long first_group = 0xB0D8F0, second_group = 0xBEEBBE;
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(coloured(first_group), 0) << "no group rows yet";
    ASSERT_TRUE(run_operation_from_end(band, 9, "group"));
    EXPECT_TRUE(wait_until([&] { return rows() == 9; })) << rows() << " lines: no group rows";
    EXPECT_TRUE(wait_until([&] { return coloured(first_group) > 200 && coloured(second_group) > 200; }))
        << coloured(first_group) << " and " << coloured(second_group) << " pixels of the groups' colours";
    shot("grouped-coloured");
    ASSERT_TRUE(run_operation_from_end(band, 6, "collapse"));
    EXPECT_TRUE(wait_until([&] { return rows() == 3; })) << rows() << " lines after collapsing all";
    EXPECT_GT(coloured(second_group), 200) << "the closed groups keep their colours";
    shot("collapsed-coloured");
    ASSERT_TRUE(run_operation_from_end(band, 4, "expand"));
    EXPECT_TRUE(wait_until([&] { return rows() == 9; })) << rows() << " lines after expanding to level 2";
    shot("expanded-coloured");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
