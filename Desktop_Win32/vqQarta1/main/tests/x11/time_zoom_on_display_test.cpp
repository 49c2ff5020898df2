// Zooming and scrolling the time on a real X server, as a planner does it on a fresh start: on the
// activities sheet's Gantt column and on the Gantt page, Ctrl and the wheel, + and - widen and narrow the
// days about the mouse (the bar under it stays under it), the scale's header marks months, weeks or days
// as the width asks, and Shift with the wheel or the scroll bar brings later bars into view; the
// time-location chart spreads its locations over the height of its pane, and still after the window is
// made smaller.
#include "gantt_bars.h"
#include "x_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long scale_tick = 0x969696; // RGB(150, 150, 150): the marks of the time scale
constexpr unsigned long splitter_grey = 0x707070;
constexpr unsigned long scroll_ground = 0xE0E0E0;

// The index of pixel (x, y) in a box's pixels `w` wide.
std::size_t pixel_index(int w, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
}

// Twelve activities of five days (each End its last day), twelve days apart from 1 March 2027.
const char* const staggered_twelve = "dim i, a\n"
                                     "for i = 1 to 12\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"Z\" & i\n"
                                     "  a.Name = \"Lavoro \" & i\n"
                                     "  a.Start = #2027-03-01# + (i - 1) * 12 * 1440\n"
                                     "  a.End = a.Start + 4 * 1440\n"
                                     "next\n";

// The bars in the box: the inside of each top row (box coordinates) with the run of the bar there.
struct Bar_seen {
    int x, y, left, right;
    int width() const { return right - left + 1; }
};
std::vector<Bar_seen> bars_in(Display* d, const Box& box) {
    std::vector<Bar_seen> seen;
    for (const auto& [x, y] : bar_tops(d, box)) {
        const auto [left, right] = bar_run_at(d, box, x + 1, y + 2);
        if (left >= 0)
            seen.push_back({x, y, left, right});
    }
    return seen;
}
// The width of the widest bar wholly in the box (all activities are five days long; one cut at an
// edge of the drawing is shorter); 0 when no bar is whole.
int whole_bar_width(Display* d, const Box& box) {
    int widest = 0;
    for (const Bar_seen& b : bars_in(d, box))
        if (b.left > 1 && b.right < box.w - 2)
            widest = std::max(widest, b.width());
    return widest;
}
// The lowest bar's top row (box coordinates), -1 without bars.
int lowest_bar(Display* d, const Box& box) {
    int lowest = -1;
    for (const Bar_seen& b : bars_in(d, box))
        lowest = std::max(lowest, b.y);
    return lowest;
}

// The pixels between the scale's marks in the box (the header over the bars): along the row that
// crosses most marks, the median gap between them; 0 with fewer than two marks.
int scale_gap(Display* d, const Box& header) {
    const std::vector<unsigned long> px = screen_pixels(d, header);
    std::vector<int> best;
    for (int y = 0; y < header.h && !px.empty(); ++y) {
        std::vector<int> at;
        for (int x = 0; x < header.w; ++x)
            if (px[pixel_index(header.w, x, y)] == scale_tick)
                at.push_back(x);
        if (at.size() > best.size())
            best = at;
    }
    if (best.size() < 2)
        return 0;
    std::vector<int> gaps;
    for (std::size_t i = 1; i < best.size(); ++i)
        gaps.push_back(best[i] - best[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}
// The dark pixels of the header's text.
int header_text(Display* d, const Box& header) {
    int dark = 0;
    for (const int g : grey_levels(d, header))
        dark += g < 110 ? 1 : 0;
    return dark;
}

// Ctrl held about one notch of the wheel at the point: away from the user (in) or towards (out).
void ctrl_wheel(Display* d, Input& input, int x, int y, bool in) {
    const unsigned ctrl = XKeysymToKeycode(d, XK_Control_L);
    input.move(x, y);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    XFlush(d);
    input.click(x, y, in ? 4 : 5);
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XFlush(d);
}

bool near(int value, int expected, int slack = 2) {
    return std::abs(value - expected) <= slack;
}

} // namespace

TEST_P(OnDisplay, CtrlWheelPlusAndMinusZoomTheGanttColumnAndThePageAndScrollingBringsLaterBars) {
    const std::filesystem::path project = make_project("time_zoom.qvp", staggered_twelve);
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), Box{c.x, c.y + 40, c.w, c.h - 40}) > 3; }));

    // ---- the sheet's Gantt column, spread over its whole span at first
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(gantt_column_bars(c, 3, tops)) << "no bars in the Gantt column";
    const auto first_bar = bars_in(dpy(), c).front();
    // Spread over the column, the first activity's bar starts 4 pixels in from the column's left and
    // the last one's ends 4 pixels before its right. Its header: the rows above the first bar's row.
    int last_right = 0;
    for (const Bar_seen& b : bars_in(dpy(), c))
        last_right = std::max(last_right, b.right);
    const int column_left = c.x + first_bar.left - 4;
    const Box column{column_left, c.y, c.x + last_right + 5 - column_left, c.h};
    const Box column_header{column_left, c.y + first_bar.y - 40, column.w, 34};
    const int spread = whole_bar_width(dpy(), column);
    ASSERT_GT(spread, 4) << "no whole bar in the column";
    const int spread_gap = scale_gap(dpy(), column_header);
    ASSERT_GT(spread_gap, 0) << "no scale over the column";
    shot("column-spread");

    // Ctrl and the wheel over the bar nearest the column's middle: the days widen, the bar stays under
    // the mouse (and whole in view).
    Bar_seen centre = bars_in(dpy(), column).front();
    for (const Bar_seen& b : bars_in(dpy(), column))
        if (std::abs((b.left + b.right) / 2 - column.w / 2) <
            std::abs((centre.left + centre.right) / 2 - column.w / 2))
            centre = b;
    const int mx = column.x + (centre.left + centre.right) / 2, my = column.y + centre.y + 3;
    // Eight notches bring any spread width to days (24 pixels or more).
    for (int i = 0; i < 8; ++i)
        ctrl_wheel(dpy(), input(), mx, my, true);
    ASSERT_TRUE(wait_until([&] { return whole_bar_width(dpy(), column) >= spread * 2; }))
        << "Ctrl and the wheel did not widen the days: " << whole_bar_width(dpy(), column) << " from "
        << spread;
    ASSERT_TRUE(wait_ready());
    EXPECT_NE(bar_run_at(dpy(), column, mx - column.x, my - column.y).first, -1) << "the bar left the mouse";
    const int zoomed = whole_bar_width(dpy(), column);
    // Five days: the scale's marks now stand a day apart, its header shows their numbers.
    EXPECT_TRUE(near(scale_gap(dpy(), column_header) * 5, zoomed, 5))
        << "the scale marks days: " << scale_gap(dpy(), column_header) << " for a bar of " << zoomed;
    EXPECT_NE(scale_gap(dpy(), column_header), spread_gap) << "the scale kept its unit";
    EXPECT_GT(header_text(dpy(), column_header), 20) << "no text in the scale's header";
    shot("column-zoomed");

    // Shift and the wheel scroll the column's time: a bar of a later row comes into view.
    const int lowest_before = lowest_bar(dpy(), column);
    for (int i = 0; i < 30 && lowest_bar(dpy(), column) <= lowest_before; ++i)
        input().shift_wheel(mx, my, true);
    EXPECT_TRUE(wait_until([&] { return lowest_bar(dpy(), column) > lowest_before; }))
        << "Shift and the wheel brought no later bar";
    shot("column-scrolled");

    // Out again: the column shows its whole span as at first.
    for (int i = 0; i < 12; ++i)
        ctrl_wheel(dpy(), input(), mx, my, false);
    EXPECT_TRUE(wait_until([&] { return near(whole_bar_width(dpy(), column), spread, 1); }))
        << "zoomed out the column is not spread again: " << whole_bar_width(dpy(), column) << " for "
        << spread;
    shot("column-spread-again");

    // ---- the Gantt page: "Gantt" is the thirteenth entry, after "Procedure"
    ASSERT_TRUE(show_page(*main, 12)) << "the Gantt entry was not chosen";
    const Box middle{c.x, c.y + c.h / 2 - 20, c.w, 40};
    int split = -1;
    ASSERT_TRUE(wait_until([&] {
        const std::vector<unsigned long> px = screen_pixels(dpy(), middle);
        for (int x = 0; x < middle.w && split < 0; ++x) {
            int grey = 0;
            for (int y = 0; y < middle.h; ++y)
                grey += px[pixel_index(middle.w, x, y)] == splitter_grey;
            if (grey == middle.h)
                split = middle.x + x;
        }
        return split >= 0;
    })) << "no splitter on the page";
    // The chart runs from the splitter to the page's vertical scroll bar (its ground in the middle).
    int bar_left = -1;
    {
        const std::vector<unsigned long> row =
            screen_pixels(dpy(), Box{split, middle.y + 5, c.right() - split, 1});
        for (std::size_t x = 0; x + 10 < row.size() && bar_left < 0; ++x)
            if (std::all_of(row.begin() + static_cast<long>(x), row.begin() + static_cast<long>(x) + 10,
                            [](unsigned long p) { return p == scroll_ground; }))
                bar_left = split + static_cast<int>(x);
    }
    ASSERT_GT(bar_left, split) << "no vertical scroll bar on the page";
    const Box chart{split + 2, c.y, bar_left - split - 4, c.h - 30};
    ASSERT_TRUE(wait_until([&] { return bars_in(dpy(), chart).size() >= 3; })) << "no bars on the page";
    ASSERT_TRUE(wait_ready());
    const int page_bar = whole_bar_width(dpy(), chart);
    shot("page");
    ASSERT_TRUE(near(page_bar, 5 * 4, 2)) << "the page's days are four pixels wide at first: " << page_bar;
    // A bar of five days at a width of a day, less what its edges take as the first one shows.
    const auto five_days = [&](int day_pixels) { return 5 * day_pixels - (5 * 4 - page_bar); };
    const Bar_seen page_first = bars_in(dpy(), chart).front();
    const Box page_header{chart.x, chart.y + page_first.y - 30, chart.w, 24};
    const int month_gap = scale_gap(dpy(), page_header);
    EXPECT_GT(month_gap, 80) << "the scale marks months at first";

    // A click on the ground under the rows gives the page the keys; Ctrl and the wheel over a bar
    // widen the days about it (4, 6, 8 pixels: weeks), the bar still under the mouse.
    const int gx = chart.x + 12, gy = chart.bottom() - 40;
    input().click(gx, gy);
    ASSERT_TRUE(wait_ready());
    Bar_seen held{};
    for (const Bar_seen& b : bars_in(dpy(), chart))
        if (b.left > 1 && b.right < chart.w - 2 && held.right == 0)
            held = b;
    ASSERT_GT(held.right, 0) << "no whole bar on the page";
    const int bx = chart.x + (held.left + held.right) / 2, by = chart.y + held.y + 3;
    ctrl_wheel(dpy(), input(), bx, by, true);
    ctrl_wheel(dpy(), input(), bx, by, true);
    EXPECT_TRUE(wait_until([&] { return near(whole_bar_width(dpy(), chart), five_days(8), 1); }))
        << "Ctrl and the wheel: " << whole_bar_width(dpy(), chart);
    EXPECT_NE(bar_run_at(dpy(), chart, bx - chart.x, by - chart.y).first, -1) << "the bar left the mouse";
    // Back on the ground under the rows: the bar's tip, resting on it, would cover the scale.
    input().move(gx, gy);
    EXPECT_TRUE(wait_until([&] { return near(scale_gap(dpy(), page_header), 7 * 8, 1); }))
        << "the scale marks weeks: " << scale_gap(dpy(), page_header);
    shot("page-weeks");
    // + three times: 12, 16, then 24 pixels, days.
    input().key("plus");
    input().key("plus");
    input().key("plus");
    EXPECT_TRUE(wait_until([&] { return near(scale_gap(dpy(), page_header), 24, 1); }))
        << "+ did not bring days: " << scale_gap(dpy(), page_header);
    EXPECT_GT(header_text(dpy(), page_header), 20) << "no day numbers in the header";
    shot("page-days");
    // - three times: back to 8 pixels, weeks.
    input().key("minus");
    input().key("minus");
    input().key("minus");
    EXPECT_TRUE(wait_until([&] { return near(whole_bar_width(dpy(), chart), five_days(8), 1); }))
        << "- did not narrow the days: " << whole_bar_width(dpy(), chart);
    EXPECT_TRUE(wait_until([&] { return near(scale_gap(dpy(), page_header), 7 * 8, 1); }))
        << "the scale marks weeks again: " << scale_gap(dpy(), page_header);

    // The horizontal scroll bar under the chart: a press on its track right of the thumb pages later,
    // until a bar of a later row shows.
    int track_y = -1;
    {
        const Box strip{chart.x, chart.bottom() - 10, chart.w, 40};
        const std::vector<unsigned long> px = screen_pixels(dpy(), strip);
        for (int y = strip.h - 1; y >= 0 && track_y < 0 && !px.empty(); --y) {
            int ground = 0;
            for (int x = 0; x < strip.w; ++x)
                ground += px[pixel_index(strip.w, x, y)] == scroll_ground;
            if (ground * 3 > strip.w)
                track_y = strip.y + y;
        }
    }
    ASSERT_GE(track_y, 0) << "no horizontal scroll bar under the chart";
    const int lowest_on_page = lowest_bar(dpy(), chart);
    for (int i = 0; i < 20 && lowest_bar(dpy(), chart) <= lowest_on_page; ++i)
        input().click(chart.right() - 40, track_y);
    EXPECT_TRUE(wait_until([&] { return lowest_bar(dpy(), chart) > lowest_on_page; }))
        << "the scroll bar brought no later bar";
    shot("page-scrolled");
}

TEST_P(OnDisplay, TheTimeLocationChartSpreadsItsLocationsOverThePanesHeightAndFollowsAResize) {
    // Six locations 0 to 500 and a red activity from the first to the last: its line spans the
    // locations from the top of the plotted area to its bottom.
    const std::filesystem::path project = make_project(
        "time_location_fill.qvp", six_locations(", a", "", "") + "a = self.Activities.CreateNewElement()\n"
                                                                 "a.Name = \"Red\"\n"
                                                                 "a.Start = #2027-03-02#\n"
                                                                 "a.End = #2027-03-04#\n"
                                                                 "a.StartLocation = first\n"
                                                                 "a.EndLocation = last\n"
                                                                 "a.Color = 255\n");
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    Box c = main->client;
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), Box{c.x, c.y + 40, c.w, c.h - 40}) > 3; }));
    // "Time-location" is the eighth entry, after "Overview".
    ASSERT_TRUE(show_page(*main, 7)) << "the time-location entry was not chosen";
    const auto red_line = [&](const Box& client) {
        return colour_extent(
            dpy(), Box{page_left(*main), client.y + 30, client.right() - page_left(*main), client.h - 30},
            0xFF0000);
    };
    Extent r;
    ASSERT_TRUE(wait_until([&] {
        r = red_line(c);
        return r.count > 100;
    })) << "no red line on the page";
    ASSERT_TRUE(wait_ready());
    r = red_line(c);
    shot("chart");
    // More than the six centimetres the chart's template asks for: the pane's height less the margins
    // (the histogram's line below the locations, the room above them).
    EXPECT_GT(r.height(), 6000 * 96 / 2540 + 40) << "the locations keep a fixed height";
    const int below = c.bottom() - r.bottom;
    EXPECT_GT(below, 60) << "the histogram's line keeps its room";
    EXPECT_LT(below, 220) << "the plotted area stops short of the pane's bottom";

    // The window's bottom right corner dragged up by 120 pixels: the locations take what is left.
    const Box outer = main->outer;
    input().drag(outer.right() - 2, outer.bottom() - 2, outer.right() - 2, outer.bottom() - 122);
    const Window id = main->id;
    main = wait_window([&](const Top_window& w) { return w.id == id && w.outer.h < outer.h - 60; });
    ASSERT_TRUE(main) << "the window was not made smaller";
    c = main->client;
    Extent after;
    EXPECT_TRUE(wait_until([&] {
        after = red_line(c);
        // The line's ends may show its handles' squares (5 pixels) over the red.
        return after.count > 50 && near(c.bottom() - after.bottom, below, 6) && near(after.top, r.top, 6);
    })) << "after the resize the line ends "
        << c.bottom() - after.bottom << " above the bottom (" << below << " before), its top at " << after.top
        << " (" << r.top << " before)";
    EXPECT_LT(after.height(), r.height() - 60) << "the locations did not follow the smaller pane";
    shot("chart-resized");
}

} // namespace x11test
