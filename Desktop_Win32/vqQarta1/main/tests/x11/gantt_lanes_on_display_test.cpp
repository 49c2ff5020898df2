// Lanes on the project's Gantt page, on a real X server: three activities drawn in the first one's row
// (their Line names it) overlap in time, so the row shows them one under the other in three lanes,
// three lines high. A fourth bar of that row, clear of the others, dragged back over them takes a
// fourth lane when it is let go, and the row grows to four lines; Delete then deletes nothing, since
// the press took that bar and not the host's row.
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8;
constexpr unsigned long group_band = 0xE8ECF4;
constexpr int row_h = 19; // a line: 500 hundredths of a millimetre at 96 dots an inch

// Host H on days 0-6 with L1 (1-7) and L2 (2-8) over it and L3 (21-24, four working days, Monday to
// Thursday, which it keeps where it is dropped below) after them, all in H's row; five more
// activities, each in a row of its own, from day 12 on, none over another.
const char* const lanes = "dim i, loc, h, a\n"
                          "self.Start = #2027-03-01#\n"
                          "loc = self.Locations.CreateNewElement()\n"
                          "loc.Name = \"KM0\"\n"
                          "h = self.Activities.CreateNewElement()\n"
                          "h.Code = \"H\"\n"
                          "h.Name = \"Host\"\n"
                          "h.Start = #2027-03-01#\n"
                          "h.End = h.Start + 6 * 1440\n"
                          "h.StartLocation = loc\n"
                          "for i = 1 to 3\n"
                          "  a = self.Activities.CreateNewElement()\n"
                          "  a.Code = \"L\" & i\n"
                          "  a.Name = \"Lane \" & i\n"
                          "  if i < 3 then\n"
                          "    a.Start = h.Start + i * 1440\n"
                          "  else\n"
                          "    a.Start = h.Start + 21 * 1440\n"
                          "  end if\n"
                          "  a.End = a.Start + 6 * 1440\n"
                          "  if i = 3 then\n"
                          "    a.End = a.Start + 3 * 1440\n"
                          "  end if\n"
                          "  a.StartLocation = loc\n"
                          "  a.Line = h\n"
                          "next\n"
                          "for i = 1 to 5\n"
                          "  a = self.Activities.CreateNewElement()\n"
                          "  a.Code = \"A\" & i\n"
                          "  a.Name = \"Work \" & i\n"
                          "  a.Start = h.Start + (6 + i * 6) * 1440\n"
                          "  a.End = a.Start + 4 * 1440\n"
                          "  a.StartLocation = loc\n"
                          "next\n";

// The runs of bar colour down one column of the box.
std::vector<std::pair<int, int>> bar_runs(const std::vector<unsigned long>& px, const Box& box, int x) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < box.h; ++y) {
        if (px[static_cast<std::size_t>(y * box.w + x)] != bar_colour)
            continue;
        if (!runs.empty() && runs.back().second == box.y + y - 1)
            runs.back().second = box.y + y;
        else
            runs.emplace_back(box.y + y, box.y + y);
    }
    return runs;
}

// The column of the box crossed by the most bars (lanes of one row), its x and its runs.
struct Stack {
    int x = -1;
    std::vector<std::pair<int, int>> runs;
};
Stack tallest_stack(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    Stack best;
    for (int x = 0; x < box.w; ++x) {
        std::vector<std::pair<int, int>> runs = bar_runs(px, box, x);
        if (runs.size() > best.runs.size())
            best = Stack{box.x + x, std::move(runs)};
    }
    return best;
}

} // namespace

TEST_P(OnDisplay, OverlappingBarsOfOneGanttRowLieInLanesAndADroppedBarTakesANewOne) {
    std::optional<Top_window> main = open_gantt_page(make_project("gantt_lanes.qvp", lanes), true);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The page's own chart only (the sheet beside it has a Gantt column too), under the group's row,
    // whose summary bar spans the activities of the group.
    ASSERT_TRUE(page_colour_extent(*main, group_band)) << "no group row";
    const int group_top =
        colour_extent(dpy(), Box{c.x, c.y, explorer_right(*main) - c.x, c.h}, group_band).top;
    const Box chart{c.x, group_top + row_h, explorer_right(*main) - c.x, c.y + c.h - group_top - row_h};
    Stack three;
    ASSERT_TRUE(wait_until([&] { return (three = tallest_stack(dpy(), chart)).runs.size() == 3; }))
        << "no three lanes in the host's row (most seen: " << three.runs.size() << ")";
    // One line apart: the lanes of one row, which is three lines high.
    EXPECT_EQ(three.runs[1].first - three.runs[0].first, row_h);
    EXPECT_EQ(three.runs[2].first - three.runs[1].first, row_h);
    shot("three-lanes");

    // L3 lies in the first lane after the others: the last run of bar colour along that lane.
    const int lane_y = (three.runs[0].first + three.runs[0].second) / 2;
    const std::vector<unsigned long> line = screen_pixels(dpy(), Box{chart.x, lane_y, chart.w, 1});
    std::vector<std::pair<int, int>> along;
    for (int x = 0; x < chart.w; ++x) {
        if (line[static_cast<std::size_t>(x)] != bar_colour)
            continue;
        if (!along.empty() && along.back().second >= chart.x + x - 2)
            along.back().second = chart.x + x;
        else
            along.emplace_back(chart.x + x, chart.x + x);
    }
    ASSERT_GE(along.size(), 2u) << "the host and L3 in the first lane";
    const int l3 = (along.back().first + along.back().second) / 2;
    const int host = (along.front().first + along.front().second) / 2;
    // Dragged back over the host, L1 and L2, L3 takes a fourth lane as it is let go.
    input().drag(l3, lane_y, host, lane_y);
    Stack four;
    // Measured once the program has handled the drop and shows what it drew: while the row grows, a
    // picture may stand between the two layouts.
    ASSERT_TRUE(wait_until([&] {
        return wait_ready() && (four = tallest_stack(dpy(), chart)).runs.size() == 4;
    })) << "the dropped bar took no lane of its own (most seen: "
        << four.runs.size() << ")";
    EXPECT_EQ(four.runs[0].first, three.runs[0].first) << "the row stays where it was";
    EXPECT_EQ(four.runs[3].first - four.runs[0].first, 3 * row_h);
    shot("four-lanes");

    // L3's bar is selected, not the host's row: Delete leaves the host and its lanes alone.
    input().key("Delete");
    ASSERT_TRUE(wait_ready()) << "the program did not take Delete";
    EXPECT_EQ(tallest_stack(dpy(), chart).runs.size(), 4u) << "Delete after a press on L3 took a bar away";
    shot("after-delete");
}

} // namespace x11test
