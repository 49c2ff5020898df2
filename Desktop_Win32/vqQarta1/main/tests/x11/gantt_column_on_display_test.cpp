// The activities sheet's Gantt column on a real X server, drawn by the Gantt plug-in: End brings the
// column into view with a bar for every dated activity, the links between them and the progress line
// at the status date. A click selects a bar (its handles show) and Down moves the selection on; a
// bar dragged three days moves its activity, dragged by its finish end it grows; Escape during a drag
// puts it back and Ctrl+Z undoes a drag, however long it rested between steps. The mouse resting on a
// bar or a link shows its tip. A drag held at the bottom of the rows scrolls the sheet until the release;
// a bar dragged across the rows drags its row instead. Shift and the wheel scroll the sheet across, but
// not over the chart.
#include "gantt_bars.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <thread>

#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long gantt_link_pixel = 0x5A5A5A; // RGB(90, 90, 90)
constexpr unsigned long progress_line_pixel = 0xDC0000;

struct Gantt_look {
    int bar_pixels = 0, link_pixels = 0, progress_pixels = 0;
    std::pair<int, int> first_bar{-1, -1}; // the inside of the topmost bar, in the box; -1 when none
};

Gantt_look look_at_gantt(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    Gantt_look look;
    const auto is = [&](int x, int y, unsigned long colour) {
        return x >= 0 && y >= 0 && x < box.w && y < box.h &&
               px[static_cast<std::size_t>(y * box.w + x)] == colour;
    };
    for (int y = 0; y < box.h && !px.empty(); ++y)
        for (int x = 0; x < box.w; ++x) {
            look.link_pixels += is(x, y, gantt_link_pixel) ? 1 : 0;
            look.progress_pixels += is(x, y, progress_line_pixel) ? 1 : 0;
            if (!is(x, y, gantt_bar_pixel))
                continue;
            ++look.bar_pixels;
            if (look.first_bar.first < 0 && is(x - 1, y, gantt_bar_pixel) && is(x + 1, y, gantt_bar_pixel) &&
                is(x, y - 1, gantt_bar_pixel) && is(x, y + 1, gantt_bar_pixel))
                look.first_bar = std::pair{x, y};
        }
    return look;
}

// The run of a bar's face (its fill and its progress strip) on row y of the box through the point
// nearest x that has it: its left and right ends; {-1, -1} when the row has none near.
std::pair<int, int> bar_run(Display* d, const Box& box, int x, int y) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    const auto bar = [&](int at) {
        return at >= 0 && at < box.w && !px.empty() &&
               is_bar_face_pixel(px[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) +
                                    static_cast<std::size_t>(at)]);
    };
    int at = -1;
    for (int dx = 0; dx < box.w && at < 0; ++dx)
        at = bar(x + dx) ? x + dx : bar(x - dx) ? x - dx : -1;
    if (at < 0)
        return {-1, -1};
    int left = at, right = at;
    while (bar(left - 1))
        --left;
    while (bar(right + 1))
        ++right;
    return {left, right};
}

// The most bands of the calendar's days off that one line of the box crosses: runs of its ground or
// hatch at least two pixels wide.
int calendar_bands(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    int most = 0;
    for (int y = 0; y < box.h && !px.empty(); y += 3) {
        int bands = 0, run = 0;
        for (int x = 0; x <= box.w; ++x) {
            const unsigned long p = x < box.w ? px[static_cast<std::size_t>(y * box.w + x)] : 0;
            if (p == 0xECECECUL || p == 0xC8C8C8UL) {
                ++run;
                continue;
            }
            bands += run >= 2 ? 1 : 0;
            run = 0;
        }
        most = std::max(most, bands);
    }
    return most;
}

// The pixels of the group rows' summary bars: the group colours the repository's handler gives, in the
// darker shade a summary bar takes of them.
int summary_bar_pixels(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    // BackColor 15784112, 12512190 and 11197690 (BGR) at 60 per cent.
    const std::set<unsigned long> shades{0x698190UL, 0x728C72UL, 0x968466UL};
    return static_cast<int>(
        std::count_if(px.begin(), px.end(), [&](unsigned long p) { return shades.count(p); }));
}

// The first pixel of a summary bar from the top of the box, in the box; {-1, -1} when none shows.
std::pair<int, int> first_summary_pixel(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    for (int y = 0; y < box.h && !px.empty(); ++y)
        for (int x = 0; x < box.w; ++x) {
            const unsigned long p = px[static_cast<std::size_t>(y * box.w + x)];
            if (p == 0x698190UL || p == 0x728C72UL || p == 0x968466UL)
                return {x + 6, y};
        }
    return {-1, -1};
}

// The rows of the box that show a summary bar's fill or its edge (the repository's group colours in
// the shades a summary bar takes of them) above the row `below`: the first and the last; {-1, -1}
// when none.
std::pair<int, int> summary_rows_above(Display* d, const Box& box, int below) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    const std::set<unsigned long> shades{0x698190UL, 0x728C72UL, 0x728D72UL, 0x968466UL};
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < below && y < box.h && !px.empty(); ++y)
        for (int x = 0; x < box.w; ++x) {
            if (shades.count(px[static_cast<std::size_t>(y * box.w + x)])) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.second = y;
                break;
            }
        }
    return rows;
}

// A project script: six activities A1 to A6 three days apart, four days each; A1 to A3 start at
// "Pier", A4 to A6 at "Portal".
const std::string pier_then_portal_activities =
    pier_and_portal_activities("  a.Start = #2027-03-01# + i * 3 * 1440\n"
                               "  a.End = a.Start + 4 * 1440\n"
                               "  a.StartLocation = pier\n"
                               "  if i > 3 then\n"
                               "    a.StartLocation = portal\n"
                               "  end if\n");

} // namespace

// The repository's group rows have a headline: 150 above the summary bar, 300 of bar, 150 below (in
// hundredths of a millimetre). A group row is taller than an activity's (600 to 450) and its summary
// bar, two thirds as thick as an activity's row, stands a quarter of such a row below the row's top.
TEST_P(OnDisplay, AGroupsHeadlineSetsItsRowsHeightAndWhereItsSummaryBarStands) {
    const std::filesystem::path project =
        make_project("gantt-headlines.qvp", pier_then_portal_activities);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box band = sheet_name_band(c);
    // "Group by start location", ninth up from the Operations menu's end.
    ASSERT_TRUE(run_operation_from_end(band, 9, "headline-group")) << "the sheet brought no operations menu";
    input().key("End");
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(bars_shown(c, 6, tops)) << tops.size() << " activity bars";
    std::pair<int, int> summary{-1, -1};
    EXPECT_TRUE(wait_until([&] {
        summary = summary_rows_above(dpy(), c, tops[0].second);
        return summary.first >= 0;
    })) << "no summary bar above the first activity";
    shot("headline-grouped");
    // Activities 1 to 3 lie in the rows under the first group: one row of 450 apart.
    const int row = tops[1].second - tops[0].second;
    ASSERT_GE(row, 12) << "the activities' rows";
    EXPECT_EQ(tops[2].second - tops[1].second, row);
    // The bar 300 thick: two thirds of an activity's row.
    const int thick = summary.second - summary.first + 1;
    EXPECT_NEAR(thick, row * 2 / 3, 2) << "summary bar " << summary.first << ".." << summary.second;
    // From the bar's top to the first activity's bar: the rest of the group's row (450), then the
    // activity's own inset (a quarter of its row).
    EXPECT_NEAR(tops[0].second - summary.first, row + row / 4, 2)
        << "summary top " << summary.first << ", first activity's bar " << tops[0].second;
    // The second group's row is as tall: its summary bar stands the same way above activity 4.
    const std::pair<int, int> second =
        summary_rows_above(dpy(), Box{c.x, c.y + tops[2].second + 2, c.w, c.h - tops[2].second - 2},
                           tops[3].second - tops[2].second - 2);
    ASSERT_GE(second.first, 0) << "no summary bar over the second group";
    EXPECT_NEAR(second.second - second.first + 1, thick, 1);
    EXPECT_NEAR(tops[3].second - (tops[2].second + 2 + second.first), row + row / 4, 2);
    EXPECT_TRUE(program_running());
}

// Grouped by start location, each group row of the Gantt column shows a summary bar over its
// activities' span in a shade of the group's colour; collapsed, the groups keep their bars while the
// activities' bars go, and opened again they come back.
TEST_P(OnDisplay, GroupRowsOfTheGanttColumnShowSummaryBarsInTheirGroupsColours) {
    const std::filesystem::path project =
        make_project("gantt-groups.qvp", pier_then_portal_activities);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box band = sheet_name_band(c);
    // "Group by start location", ninth up from the Operations menu's end, then "Collapse all", sixth.
    ASSERT_TRUE(run_operation_from_end(band, 9, "summary-group"));
    // End brings the Gantt column into view: two summary bars over the six activities' bars.
    input().key("End");
    std::vector<std::pair<int, int>> tops;
    EXPECT_TRUE(bars_shown(c, 6, tops)) << tops.size() << " activity bars";
    EXPECT_TRUE(wait_until([&] { return summary_bar_pixels(dpy(), c) > 100; }))
        << summary_bar_pixels(dpy(), c) << " summary pixels";
    shot("summary-grouped");
    const int grouped = summary_bar_pixels(dpy(), c);
    EXPECT_GT(grouped, 100) << "no summary bars on the group rows";

    // A click on the first group's summary bar frames the bar and makes the group's row the sheet's
    // current one: Down then goes on to the group's first activity, whose bar shows selected.
    const std::pair<int, int> on_bar = first_summary_pixel(dpy(), c);
    ASSERT_GE(on_bar.first, 0);
    input().click(c.x + on_bar.first, c.y + on_bar.second + 1);
    const auto framed = [&] {
        const std::vector<unsigned long> above =
            screen_pixels(dpy(), Box{c.x + on_bar.first, c.y + on_bar.second - 6, 1, 6});
        return std::count(above.begin(), above.end(), 0x000000UL) > 0;
    };
    EXPECT_TRUE(wait_until(framed)) << "the summary bar is not framed";
    shot("summary-selected");
    input().key("Down");
    const auto first_selected = [&] {
        return has_handles(dpy(), c, tops[0].second, tops[0].first - 40, tops[0].first + 200) &&
               !has_handles(dpy(), c, tops[1].second, tops[1].first - 40, tops[1].first + 200) && !framed();
    };
    EXPECT_TRUE(wait_until(first_selected)) << "Down did not go from the group's row to its first activity";
    shot("summary-down");

    ASSERT_TRUE(run_operation_from_end(band, 6, "summary-collapse"));
    input().key("End");
    EXPECT_TRUE(wait_until([&] { return bar_tops(dpy(), c).empty() && summary_bar_pixels(dpy(), c) > 100; }))
        << bar_tops(dpy(), c).size() << " activity bars, " << summary_bar_pixels(dpy(), c)
        << " summary pixels";
    shot("summary-collapsed");
    EXPECT_TRUE(program_running());
}

// The progress line bends back to the activities whose work lies behind the status date: twelve
// activities over April, the status date on the 20th; the first six are done, the next three stand at
// 20 per cent, the last three lie ahead. The line runs across to the late ones' progress and back, so
// red stands in many columns, not only at the status date; a thin straight line stays at the date.
TEST_P(OnDisplay, TheProgressLineBendsBackToTheActivitiesBehindTheStatusDate) {
    const std::filesystem::path project =
        make_project("progress.qvp", "dim i, a\n"
                                     "self.StatusDate = #2027-04-20#\n"
                                     "for i = 1 to 12\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"P\" & i\n"
                                     "  a.Name = \"Step \" & i\n"
                                     "  a.Start = #2027-04-01# + i * 2 * 1440\n"
                                     "  a.End = a.Start + 6 * 1440\n"
                                     "  if i <= 6 then\n"
                                     "    a.Progress = 100\n"
                                     "  elseif i <= 9 then\n"
                                     "    a.Progress = 20\n"
                                     "  end if\n"
                                     "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    to_gantt_column(c);
    // Columns with the line's red, counted once the chart shows the same on both sides of the program's
    // ready answer (the sheet glides to its last column).
    const auto red_columns = [&] {
        const std::vector<unsigned long> px = screen_pixels(dpy(), c);
        std::set<int> xs;
        for (int y = 0; y < c.h && !px.empty(); ++y)
            for (int x = 0; x < c.w; ++x)
                if (px[static_cast<std::size_t>(y * c.w + x)] == progress_line_pixel)
                    xs.insert(x);
        return xs;
    };
    std::set<int> seen;
    EXPECT_TRUE(wait_until([&] {
        const std::set<int> before = red_columns();
        if (before.size() <= 20 || !wait_ready())
            return false;
        seen = red_columns();
        return seen == before;
    })) << "the progress line bends nowhere: red in "
        << seen.size() << " columns";
    shot("progress-line-bent");
    ASSERT_FALSE(seen.empty());
    // The bends lie before the status date: the rightmost red is the date itself (and the line's width).
    EXPECT_GE(*seen.rbegin() - *seen.begin(), 20) << "the bends reach back from the status date";
}

// A link's lag is working time over the project's calendar (Monday to Friday): the line from the
// finish of an activity that ends on Friday morning, lagged two working days, runs on along the bar's
// edge over the weekend and turns down to its successor at Monday evening, not on Friday evening as
// eighteen hours of plain time would.
TEST_P(OnDisplay, ALinksLineTurnsWhereItsLagOverTheWorkingDaysEnds) {
    const std::filesystem::path project =
        make_project("lag.qvp", "dim a, b, l\n"
                                "a = self.Activities.CreateNewElement()\n"
                                "a.Code = \"L1\"\n"
                                "a.Name = \"Before the lag\"\n"
                                "a.Start = #2027-03-01#\n"
                                "a.End = #2027-03-05#\n"
                                "b = self.Activities.CreateNewElement()\n"
                                "b.Code = \"L2\"\n"
                                "b.Name = \"After the lag\"\n"
                                "b.Start = #2027-03-10#\n"
                                "b.End = #2027-03-15#\n" +
                                    finish_to_start("a", "b") + "l.Lag = 2 * 540\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    std::vector<std::pair<int, int>> tops;
    EXPECT_TRUE(gantt_column_bars(c, 2, tops)) << "no two bars in view";
    shot("lagged-link");
    ASSERT_GE(tops.size(), 2u);
    const auto first = bar_run(dpy(), c, tops[0].first, tops[0].second + 2);
    const auto second = bar_run(dpy(), c, tops[1].first, tops[1].second + 2);
    ASSERT_GE(first.second, 0);
    ASSERT_GT(second.first, first.second) << "the successor begins after the predecessor ends";
    // The predecessor runs to the end of Friday: Saturday 0:00 to Wednesday 0:00 is four days; the lag
    // of two working days ends on Tuesday at 17:00, 3.7 days on.
    const double day = (second.first - first.second) / 4.0;
    // The line's turn: the column between the two bars where it runs down the rows (three link
    // pixels one above the other).
    const std::vector<unsigned long> px = screen_pixels(dpy(), c);
    const auto link_at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < c.w && y < c.h && !px.empty() &&
               px[static_cast<std::size_t>(y * c.w + x)] == gantt_link_pixel;
    };
    int turn = -1;
    for (int x = first.second - 2; x <= second.first && turn < 0; ++x)
        for (int y = tops[0].second; y + 2 < tops[1].second && turn < 0; ++y)
            if (link_at(x, y) && link_at(x, y + 1) && link_at(x, y + 2))
                turn = x;
    ASSERT_GE(turn, 0) << "no line down the rows between the bars";
    EXPECT_GT(turn, first.second + static_cast<int>(3.2 * day))
        << "the line turns before Tuesday's work is over";
    EXPECT_LT(turn, first.second + static_cast<int>(4.2 * day)) << "the line turns after Tuesday";
    // Along the predecessor's lower edge the line runs from its finish to the turn.
    int along = 0;
    for (int x = first.second + 2; x < turn - 1; ++x)
        for (int y = tops[0].second; y < tops[1].second; ++y)
            if (link_at(x, y) && link_at(x + 1, y)) {
                ++along;
                break;
            }
    EXPECT_GE(along, static_cast<int>(3 * day)) << "no line along the lag";
}

TEST_P(OnDisplay, TheGanttColumnShowsBarsLinksAndTheProgressLineAndABarDragMovesItsDates) {
    const std::filesystem::path project =
        make_project("gantt.qvp", "dim i, a, p, l, every_day\n"
                                  "self.StatusDate = #2027-04-10#\n"
                                  "every_day = self.Calendars.CreateNewElement()\n"
                                  "every_day.Name = \"Every day\"\n"
                                  "every_day.WorkingDays = 127\n"
                                  "for i = 1 to 60\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Code = \"A\" & i\n"
                                  "  a.Name = \"Activity \" & i\n"
                                  "  a.Calendar = every_day\n"
                                  "  a.Start = #2027-03-01# + i * 1440\n"
                                  "  a.End = a.Start + 5 * 1440\n"
                                  "  a.Progress = 40\n"
                                  "  if i <= 20 then\n"
                                  "    a.Progress = 100\n"
                                  "  end if\n"
                                  "  if i > 1 then\n" +
                                      finish_to_start("p", "a") +
                                      "  end if\n"
                                      "  p = a\n"
                                      "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    to_gantt_column(c);
    // The sheet glides to its last column: the bars count once they stand where they stand on both
    // sides of the program's ready answer.
    Gantt_look look;
    EXPECT_TRUE(wait_until([&] {
        const Gantt_look before = look_at_gantt(dpy(), c);
        if (before.bar_pixels <= 200 || before.first_bar.first < 0 || !wait_ready())
            return false;
        look = look_at_gantt(dpy(), c);
        return look.first_bar == before.first_bar && look.bar_pixels == before.bar_pixels &&
               look.link_pixels == before.link_pixels && look.progress_pixels == before.progress_pixels;
    })) << "no bars in view";
    shot("gantt-in-view");
    ASSERT_GE(look.first_bar.first, 0);
    EXPECT_GT(look.link_pixels, 60) << "the links between the bars";
    EXPECT_GT(look.progress_pixels, 60) << "the progress line at the status date";
    // Behind the bars the sheet's lines between its rows run across the chart, as between its cells
    // (the system's button shadow, RGB(160, 160, 160)): one for each row down the chart's right part.
    {
        const std::vector<unsigned long> right =
            screen_pixels(dpy(), Box{c.x + c.w - 40, c.y + c.h / 4, 1, c.h / 2});
        const auto lines = std::count(right.begin(), right.end(), 0xA0A0A0UL);
        EXPECT_GE(lines, 15) << "no row lines behind the bars";
    }
    // Behind the rows the project calendar's days off are shaded, a band for each weekend in the
    // calendar's ground and hatch (RGB(236, 236, 236), RGB(200, 200, 200)).
    EXPECT_GE(calendar_bands(dpy(), Box{c.x + c.w - 260, c.y + c.h / 4, 230, c.h / 2}), 4)
        << "no weekends shaded behind the rows";

    // The third bar from the top (the first one's dates bound the time axis, which moves with them).
    // Named apart rather than bound: the lambdas below use them.
    const std::vector<std::pair<int, int>> tops = bar_tops(dpy(), c);
    ASSERT_GE(tops.size(), 3u);
    const int x = tops[2].first, y = tops[2].second;
    const std::pair<int, int> bar = bar_run(dpy(), c, x, y);
    ASSERT_GT(bar.second - bar.first, 12);
    ASSERT_LT(bar.second + 60, c.w);
    // The bar is six days long (each working on its calendar, so a move keeps its length): three days
    // are half of it.
    const int three_days = static_cast<int>(std::lround((bar.second - bar.first + 2) / 2.0));
    const int two_days = three_days * 2 / 3;
    const int mid = (bar.first + bar.second) / 2;
    // A selected bar carries black square handles on its corners: the span they cover on the bar's
    // top row, {-1, -1} when there are none. (The round link handles beside its ends are no squares:
    // their outline crosses the row in short runs.)
    const auto handles = [&] { return square_handles_span(dpy(), c, bar, y, 60); };
    const auto handles_at = [&](int left, int right, const char* what) {
        std::pair<int, int> now;
        const bool ok = wait_until([&] {
            now = handles();
            return std::abs(now.first - left) <= 2 && std::abs(now.second - right) <= 2;
        });
        EXPECT_TRUE(ok) << what << ": handles at " << now.first << ".." << now.second << ", not " << left
                        << ".." << right;
        return ok;
    };

    // A click selects the bar: its handles stand round it.
    input().click(c.x + mid, c.y + y);
    EXPECT_TRUE(wait_until([&] { return handles().first >= 0; })) << "the clicked bar shows no handles";
    shot("bar-selected");
    const std::pair<int, int> at_rest = handles();

    // Escape during a drag puts the bar back; the release after it changes nothing. (A pause first: a
    // press so soon after the click would be a double click.)
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + mid, c.y + y);
    input().move(c.x + mid + 1, c.y + y);
    input().move(c.x + mid + three_days, c.y + y);
    handles_at(at_rest.first + three_days, at_rest.second + three_days, "the bar follows the mouse");
    shot("dragging");
    input().key("Escape");
    handles_at(at_rest.first, at_rest.second, "Escape puts the bar back");
    input().release();
    // The bar stood there before the release: it is looked at once the program has taken it.
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    handles_at(at_rest.first, at_rest.second, "the release after Escape");
    shot("drag-escaped");

    // Dragged three days with a rest after the first, the bar stays there; Ctrl+Z takes the whole
    // drag back as one step, though the dates were written at each step and the program was idle
    // between them.
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click with the release
    const int one_day = static_cast<int>(std::lround((bar.second - bar.first + 2) / 6.0));
    input().press(c.x + mid, c.y + y);
    input().move(c.x + mid + 1, c.y + y);
    input().move(c.x + mid + one_day, c.y + y);
    handles_at(at_rest.first + one_day, at_rest.second + one_day, "dragged one day");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    input().move(c.x + mid + three_days, c.y + y);
    input().release();
    handles_at(at_rest.first + three_days, at_rest.second + three_days, "dragged three days");
    shot("dragged-three-days");
    input().key("ctrl+z");
    handles_at(at_rest.first, at_rest.second, "Ctrl+Z undoes the drag");
    shot("drag-undone");

    // Its finish end dragged two days on, the bar grows and its start stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().drag(c.x + at_rest.second - 3, c.y + y + 3, c.x + at_rest.second - 3 + two_days, c.y + y + 3);
    handles_at(at_rest.first, at_rest.second + two_days, "the finish end dragged two days");
    shot("end-dragged");
    input().key("ctrl+z");
    handles_at(at_rest.first, at_rest.second, "Ctrl+Z undoes the stretch");

    // From the round link handle beside its finish end, the selected bar is linked to the bar two rows
    // down: a rubber line follows the pointer, and the new link shows as a row under each of the two;
    // Ctrl+Z takes it back, rows and all.
    // The handle stands 12 pixels past the bar's finish (its frame one pixel past the last blue one),
    // half way down the bar: its frame's bottom row is found down a quarter of the bar, between the
    // square handles.
    std::optional<std::pair<int, int>> link_handle;
    {
        const int down_x = bar.first + (bar.second - bar.first) / 4;
        const std::vector<unsigned long> down = screen_pixels(dpy(), Box{c.x + down_x, c.y + y, 1, 30});
        // RGB(30, 50, 90), the frame; a completed activity's bar is faded (its template's 9100), its
        // frame the faded grey RGB(200, 200, 200).
        for (int j = 1; j < static_cast<int>(down.size()) && !link_handle; ++j)
            if (const unsigned long p = down[static_cast<std::size_t>(j)]; p == 0x1E325Au || p == 0xC8C8C8u)
                link_handle = std::pair{bar.second + 14, (y - 1 + y + j) / 2};
    }
    ASSERT_TRUE(link_handle) << "no link handle beside the selected bar's finish";
    const std::pair<int, int> target = tops[4];
    const int unlinked = look_at_gantt(dpy(), c).link_pixels;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + link_handle->first, c.y + link_handle->second);
    input().move(c.x + link_handle->first + 4, c.y + link_handle->second + 1);
    input().move(c.x + target.first + 2, c.y + target.second + 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    shot("link-drawn");
    input().release();
    // The new link's rows show under its two bars' rows, which open for it (with their other links'
    // rows): the bar between them moves down.
    const int row_h = tops[3].second - tops[2].second;
    EXPECT_TRUE(wait_until([&] {
        const auto now = bar_tops(dpy(), c);
        return now.size() > 3 && now[3].second >= tops[3].second + 2 * row_h - 2;
    })) << "no rows of the new link";
    shot("link-made");
    input().key("ctrl+z");
    // Its rows go and the bars' rows close again.
    EXPECT_TRUE(wait_until([&] {
        const auto now = bar_tops(dpy(), c);
        return now.size() > 4 && std::abs(now[3].second - tops[3].second) <= 1 &&
               std::abs(now[4].second - tops[4].second) <= 1;
    })) << "Ctrl+Z left the link's rows";
    EXPECT_TRUE(wait_until([&] { return look_at_gantt(dpy(), c).link_pixels <= unlinked + 2; }))
        << "Ctrl+Z left the link";
    shot("link-undone");

    // Down moves the selection to the next bar: this bar's handles go and the next one's come.
    ASSERT_TRUE(wait_ready());
    const std::vector<std::pair<int, int>> before_down = bar_tops(dpy(), c);
    ASSERT_GT(before_down.size(), 3u);
    input().key("Down");
    EXPECT_TRUE(wait_until([&] {
        return handles().first < 0 &&
               has_handles(dpy(), c, before_down[3].second, before_down[3].first - 40, c.w);
    })) << "Down did not move the selection from the bar to the next one";
    shot("next-bar-selected");

    // The mouse resting on the bar brings its tip: the activity's dates and working days.
    const auto tip_shown = [&] { return window_titled("giorni lavorativi"); };
    input().move(c.x + mid - 2, c.y + y);
    input().move(c.x + mid, c.y + y);
    EXPECT_TRUE(wait_until(tip_shown)) << "no tip over the bar";
    shot("bar-tip");
    input().move(c.x + mid, c.y + y + 60);
    EXPECT_TRUE(wait_until([&] { return !tip_shown(); })) << "the tip stayed when the mouse left";

    // On a link between two bars, the link's tip names them.
    std::optional<std::pair<int, int>> on_link;
    {
        const std::vector<unsigned long> px = screen_pixels(dpy(), c);
        const auto link_at = [&](int lx, int ly) {
            return lx >= 0 && ly >= 0 && lx < c.w && ly < c.h &&
                   px[static_cast<std::size_t>(ly * c.w + lx)] == gantt_link_pixel;
        };
        // The middle of a stretch of link down the rows: five link pixels one above the other.
        for (int ly = 2; ly + 2 < c.h && !on_link && !px.empty(); ++ly)
            for (int lx = explorer_right(*main) - c.x; lx < c.w && !on_link; ++lx)
                if (link_at(lx, ly - 2) && link_at(lx, ly - 1) && link_at(lx, ly) && link_at(lx, ly + 1) &&
                    link_at(lx, ly + 2) && !link_at(lx - 1, ly) && !link_at(lx + 1, ly))
                    on_link = std::pair{lx, ly};
    }
    ASSERT_TRUE(on_link) << "no link to rest on";
    const auto link_tip_shown = [&] { return window_titled(" before "); };
    input().move(c.x + on_link->first, c.y + on_link->second - 1);
    input().move(c.x + on_link->first, c.y + on_link->second);
    EXPECT_TRUE(wait_until(link_tip_shown)) << "no tip over the link";
    shot("link-tip");
    input().move(c.x + mid, c.y + y + 60);

    // "Insert activity" from the column's right-click menu, then a drag along the ground right of the
    // bar: a new activity over the days dragged, its bar where they lie in a new row right after the
    // row pressed, selected; Ctrl+Z takes it back with its row and Escape gives the pointer back.
    const int new_left = bar.second + 12 * one_day, new_right = bar.second + 16 * one_day;
    // A bar over those days in the row after the one pressed (where the next bar stands now).
    const int below = tops[3].second + (tops[3].second - y);
    const auto new_bar_top = [&] {
        for (const std::pair<int, int>& b : bar_tops(dpy(), c))
            if (std::abs(b.first - new_left) <= 4 && b.second > y && b.second < below)
                return b.second;
        return -1;
    };
    ASSERT_LT(new_bar_top(), 0) << "a bar stands where the new one goes already";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::optional<Top_window> menu = context_menu_at(c.x + new_left, c.y + y + 2);
    ASSERT_TRUE(menu) << "no menu on the Gantt column";
    shot("gantt-menu");
    // The second of its three entries.
    input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h / 2);
    EXPECT_TRUE(wait_gone(menu->id));
    input().drag(c.x + new_left, c.y + y + 2, c.x + new_right, c.y + y + 2);
    EXPECT_TRUE(wait_until([&] { return new_bar_top() >= 0; }))
        << "no new bar in the row after the one pressed over the days dragged";
    shot("activity-inserted");
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] { return new_bar_top() < 0; })) << "Ctrl+Z left the new activity";
    input().key("Escape");
    ASSERT_TRUE(wait_ready());

    // A drag held near the bottom of the rows scrolls the sheet on, once the pointer has moved inside
    // that band, until the button comes up. The band lies just above the horizontal scroll bar's thumb,
    // which lies under the chart once the sheet is at End. The thumb is found by its raised frame: a
    // light edge over a white one at its top, a grey edge over a dark one at its bottom, a bar's
    // thickness apart. (Its inside is lit while the pointer is near and fades at rest: no guide.)
    // The thumb is looked for under the bar first, then along the sheet right of the explorer: how far
    // along it lies depends on how wide the sheet is.
    int thumb_top = -1;
    const int sheet_left = explorer_right(*main) - c.x;
    std::vector<int> xs{mid};
    for (int x = sheet_left + 4; x < c.w - 20; x += 4)
        xs.push_back(x);
    for (const int x : xs) {
        if (thumb_top >= 0)
            break;
        const std::vector<unsigned long> column = screen_pixels(dpy(), Box{c.x + x, c.y, 1, c.h});
        const auto at = [&](int i) { return column[static_cast<std::size_t>(i)]; };
        for (int i = c.h - 1; i > y + 20 && thumb_top < 0 && !column.empty(); --i) {
            if (at(i) != 0x696969u || at(i - 1) != 0xA0A0A0u) // RGB(105,105,105) under RGB(160,160,160)
                continue;
            for (int top = i - 12; top >= i - 20 && top > y && thumb_top < 0; --top)
                if (at(top) == 0xE3E3E3u && at(top + 1) == 0xFFFFFFu) // RGB(227,227,227) over white
                    thumb_top = top;
        }
    }
    ASSERT_GT(thumb_top, y + 40) << "no horizontal scroll bar below the rows";
    const int band_y = thumb_top - 8;
    const auto tops_now = [&] { return bar_tops(dpy(), c); };
    // The bars as they stand once the program has taken the input given so far and drawn what it did
    // with it (rows scrolled are drawn afresh once the scrolling rests).
    const auto settled = [&] {
        EXPECT_TRUE(wait_ready()) << "the program did not take the input";
        return tops_now();
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // The drag starts along time (so the bar, not its row, is dragged) and then goes down.
    input().press(c.x + mid, c.y + y);
    input().move(c.x + mid + 4, c.y + y);
    const std::vector<std::pair<int, int>> armed = settled();
    ASSERT_FALSE(armed.empty());
    // Merely reaching the band does not scroll, however long the pointer stays.
    input().move(c.x + mid + 4, c.y + band_y);
    EXPECT_EQ(settled(), armed) << "the sheet scrolled as the pointer reached the band";
    EXPECT_FALSE(wait_until([&] { return tops_now() != armed; }, std::chrono::milliseconds(800)))
        << "the sheet scrolled before the pointer moved inside the band";
    // Moved on inside it (the first move arms again, the second counts), the rows scroll up: most
    // bars stand elsewhere. Back where it was pressed, the bar keeps its dates.
    input().move(c.x + mid + 5, c.y + band_y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    input().move(c.x + mid, c.y + band_y);
    EXPECT_TRUE(wait_until([&] {
        const std::vector<std::pair<int, int>> now = tops_now();
        const auto moved = std::count_if(now.begin(), now.end(), [&](const std::pair<int, int>& top) {
            return std::find(armed.begin(), armed.end(), top) == armed.end();
        });
        return moved * 2 > static_cast<long>(armed.size());
    })) << "the sheet did not scroll while the drag was held at its bottom";
    shot("drag-autoscrolled");
    input().release();
    // Once the button is up the rows stand still.
    const std::vector<std::pair<int, int>> released = settled();
    EXPECT_FALSE(wait_until([&] { return tops_now() != released; }, std::chrono::milliseconds(400)))
        << "the rows went on scrolling after the release";

    // Dragged across the rows rather than along time, a bar hands the gesture to the sheet: its row is
    // dragged (its picture follows the pointer in a window of its own) and the bar keeps its dates.
    ASSERT_GE(released.size(), 4u);
    const int row_x = released[3].first + 2, row_y = released[3].second + 2;
    const std::pair<int, int> row_bar = bar_run(dpy(), c, row_x, row_y);
    const auto picture_shown = [&] { return row_picture_shown(*main); };
    ASSERT_FALSE(picture_shown());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + row_x, c.y + row_y);
    input().move(c.x + row_x + 1, c.y + row_y + 2); // not yet decided either way
    input().move(c.x + row_x + 1, c.y + row_y + 8);
    input().move(c.x + row_x + 1, c.y + row_y + 40);
    EXPECT_TRUE(wait_until(picture_shown)) << "no picture of the dragged row";
    shot("bar-row-dragged");
    EXPECT_EQ(bar_run(dpy(), c, row_x, row_y), row_bar) << "the bar moved in time";
    input().move(c.x + row_x, c.y + row_y);
    input().release();
    EXPECT_TRUE(wait_until([&] { return !picture_shown(); })) << "the row's picture stayed after the drop";
    // After the drop the sheet settles on the start of its first row, which moves the rows by less than
    // a row: the bar still starts where it did, within a row of where it stood (the bars of the rows
    // around it start on other days).
    // The sheet glides there, as a wheel turn would: the bars are read once they have stood still for
    // three looks in a row (a busy machine may show one glide step twice).
    std::vector<std::pair<int, int>> dropped = settled();
    for (int look = 0, still = 0; look < 60 && still < 3; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::vector<std::pair<int, int>> now = settled();
        still = now == dropped ? still + 1 : 0;
        dropped = std::move(now);
    }
    EXPECT_TRUE(std::any_of(dropped.begin(), dropped.end(), [&](const std::pair<int, int>& top) {
        return top.first == released[3].first && std::abs(top.second - released[3].second) <= 17;
    })) << "the bar moved in time";

    // Shift and the wheel over the chart would turn the chart's own scroll bar, which it has not: the
    // bars stay. Over the names they scroll the sheet back towards its first columns.
    const std::pair<int, int> first_bar = look_at_gantt(dpy(), c).first_bar;
    const auto bars_moved = [&] { return look_at_gantt(dpy(), c).first_bar != first_bar; };
    input().shift_wheel(c.x + x, c.y + y, false);
    ASSERT_TRUE(wait_ready()) << "the program did not take the wheel";
    EXPECT_FALSE(bars_moved()) << "the bars moved";
    EXPECT_FALSE(wait_until(bars_moved, std::chrono::milliseconds(400))) << "the bars moved";
    input().shift_wheel(sheet_x(*main, 58), c.y + y, false);
    EXPECT_TRUE(wait_until(bars_moved)) << "the sheet did not scroll";
    shot("scrolled-across");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
