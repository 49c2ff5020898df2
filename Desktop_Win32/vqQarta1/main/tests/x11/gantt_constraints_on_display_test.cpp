// The planner's constraints on the project's Gantt page, on a real X server: an activity that may start
// no earlier than one day and must finish by another shows a flag at each of those days above its bar,
// green at the start and red at the finish; an activity without constraints shows none.
#include "x_fixture.h"

#include <algorithm>
#include <string>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8;
constexpr unsigned long start_flag_colour = 0x00FF00, finish_flag_colour = 0xFF0000;
constexpr int row_h = 19;
// A flag is 600 HIMETRIC high at 96 dots per inch, standing on its bar's row.
constexpr int flag_h = 24;

// C is held to start no earlier than day 2 and to finish by day 9; F, in the row after it, has no
// constraint.
const char* const constrained = "dim loc, c, f\n"
                                "self.Start = #2027-03-01#\n"
                                "loc = self.Locations.CreateNewElement()\n"
                                "loc.Name = \"KM0\"\n"
                                "c = self.Activities.CreateNewElement()\n"
                                "c.Code = \"C\"\n"
                                "c.Name = \"Held\"\n"
                                "c.Start = #2027-03-03#\n"
                                "c.End = #2027-03-08#\n"
                                "c.StartLocation = loc\n"
                                "c.StartNoEarlierThan = #2027-03-03#\n"
                                "c.FinishNoLaterThan = #2027-03-10#\n"
                                "f = self.Activities.CreateNewElement()\n"
                                "f.Code = \"F\"\n"
                                "f.Name = \"Free\"\n"
                                "f.Start = #2027-03-03#\n"
                                "f.End = #2027-03-08#\n"
                                "f.StartLocation = loc\n";

// Both flags' pixels: the start's and the finish's, taken together.
Extent flags_in(Display* d, const Box& box) {
    const Extent start = colour_extent(d, box, start_flag_colour);
    const Extent finish = colour_extent(d, box, finish_flag_colour);
    if (start.count == 0)
        return finish;
    if (finish.count == 0)
        return start;
    Extent both;
    both.left = std::min(start.left, finish.left);
    both.top = std::min(start.top, finish.top);
    both.right = std::max(start.right, finish.right);
    both.bottom = std::max(start.bottom, finish.bottom);
    both.count = start.count + finish.count;
    return both;
}

} // namespace

TEST_P(OnDisplay, AConstrainedActivitysBarCarriesAFlagAtEachOfItsConstraintDays) {
    std::optional<Top_window> main =
        open_gantt_page(make_project("gantt_constraints.qvp", constrained), true);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box chart{c.x, c.y + 40, explorer_right(*main) - c.x, c.h - 80};
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), chart, bar_colour).count > 100; })) << "no bars";
    ASSERT_TRUE(wait_until([&] {
        return colour_extent(dpy(), chart, start_flag_colour).count > 4 &&
               colour_extent(dpy(), chart, finish_flag_colour).count > 4;
    })) << "no constraint flags on the page";
    ASSERT_TRUE(wait_ready());
    shot("gantt-constraints");
    const Extent flags = flags_in(dpy(), chart);
    const Extent bars = colour_extent(dpy(), chart, bar_colour);
    // The flags stand on one row, over the held activity's bar: the first bar row of the chart after
    // the group's summary, whose flags rise a little above it.
    EXPECT_LE(flags.height(), flag_h) << "flags on more than one row";
    // The start flag at the bar's start (the constraint day is its first day), the finish flag two days
    // after the bar's end.
    const Extent held = colour_extent(dpy(), Box{chart.x, flags.bottom + 1, chart.w, row_h / 2}, bar_colour);
    ASSERT_GT(held.count, 0) << "no bar under the flags";
    EXPECT_LE(std::abs(flags.left - held.left), 2) << "the start flag is not at the bar's start";
    EXPECT_GT(flags.right, held.right + 4) << "the finish flag is not after the bar's end";
    // The free activity's row, the next one down, has no flag.
    EXPECT_EQ(flags_in(dpy(), Box{chart.x, flags.bottom + row_h / 2 + 2, chart.w, row_h}).count, 0);
    EXPECT_GT(bars.bottom, flags.bottom + row_h / 2) << "the free activity's bar is below the held one's";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
