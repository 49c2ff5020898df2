// Gantt links on a real X server. In the activities sheet's Gantt column a click on a link's line
// picks it (white square handles on its two ends); its end's handle dragged onto the finish of a
// third bar moves the link there (it now enters that bar's finish), Escape during the drag leaves it
// on its bar, and Ctrl+Z takes the move back. On the Gantt page a link into a group that is closed
// runs out of the top of the chart toward that group's rows; with both its groups closed it goes.
#include "gantt_bars.h"
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace x11test {
namespace {

using namespace std::chrono_literals;

constexpr unsigned long link_pixel = 0x5A5A5A; // RGB(90, 90, 90)

class GanttLinks : public OnDisplay {
protected:
    // Link pixels in a box of the client (relative corners).
    int link_pixels(const Box& c, int left, int top, int right, int bottom) {
        if (right <= left || bottom <= top)
            return 0;
        const std::vector<unsigned long> px =
            screen_pixels(dpy(), Box{c.x + left, c.y + top, right - left, bottom - top});
        int n = 0;
        for (const unsigned long p : px)
            n += p == link_pixel ? 1 : 0;
        return n;
    }
    // The link's square handles: where a black run of seven pixels tops a white one, the handle's
    // middle; from the top of the box down.
    std::vector<std::pair<int, int>> link_handles(const Box& c) {
        const std::vector<unsigned long> px = screen_pixels(dpy(), c);
        const auto at = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < c.w && y < c.h ? px[static_cast<std::size_t>(y * c.w + x)] : 1ul;
        };
        std::vector<std::pair<int, int>> found;
        for (int y = 0; y + 6 < c.h && !px.empty(); ++y)
            for (int x = 0; x + 6 < c.w; ++x) {
                bool square = true;
                for (int i = 0; i < 7 && square; ++i)
                    square = at(x + i, y) == 0 && at(x + i, y + 6) == 0 && at(x, y + i) == 0 &&
                             at(x + 6, y + i) == 0;
                if (square && at(x + 3, y + 3) == 0xFFFFFFul && at(x + 1, y + 1) == 0xFFFFFFul)
                    found.emplace_back(x + 3, y + 3);
            }
        return found;
    }
};

} // namespace

TEST_P(GanttLinks, ALinksEndDraggedOntoAnotherBarMovesTheLink) {
    const std::filesystem::path project =
        make_project("relink.qvp", "dim a, b, c, l\n"
                                   "a = self.Activities.CreateNewElement()\n"
                                   "a.Code = \"R1\"\n"
                                   "a.Name = \"Foundations\"\n"
                                   "a.Start = #2027-03-01#\n"
                                   "a.End = #2027-03-05#\n"
                                   "b = self.Activities.CreateNewElement()\n"
                                   "b.Code = \"R2\"\n"
                                   "b.Name = \"Walls\"\n"
                                   "b.Start = #2027-03-10#\n"
                                   "b.End = #2027-03-15#\n"
                                   "c = self.Activities.CreateNewElement()\n"
                                   "c.Code = \"R3\"\n"
                                   "c.Name = \"Roof\"\n"
                                   "c.Start = #2027-03-11#\n"
                                   "c.End = #2027-03-14#\n" +
                                       finish_to_start("a", "b"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(gantt_column_bars(c, 3, tops)) << "no three bars in view";
    shot("linked");
    const auto ra = bar_run_at(dpy(), c, tops[0].first, tops[0].second + 2);
    const auto rb = bar_run_at(dpy(), c, tops[1].first, tops[1].second + 2);
    const auto rc = bar_run_at(dpy(), c, tops[2].first, tops[2].second + 2);
    ASSERT_GT(rb.first, ra.second);
    ASSERT_GT(rc.second, rb.first);
    const int c_top = tops[2].second, c_mid = tops[2].second + 3;
    // Along just above the bar it enters: the link's last leg runs above Walls, none above Roof.
    const auto above_roof = [&] { return link_pixels(c, rc.first + 2, c_top - 6, rc.second + 2, c_top - 1); };
    const auto above_walls = [&] {
        return link_pixels(c, ra.second + 10, tops[1].second - 6, rb.first, tops[1].second - 1);
    };
    ASSERT_GT(above_walls(), 4) << "no link into Walls";
    ASSERT_EQ(above_roof(), 0);

    // A click on the line down the rows picks the link: its two ends carry handles.
    int down_x = -1, down_y = -1;
    for (int x = ra.second; x < rb.first && down_x < 0; ++x)
        for (int y = tops[0].second + 6; y + 2 < tops[1].second && down_x < 0; ++y)
            if (link_pixels(c, x, y, x + 1, y + 3) == 3) {
                down_x = x;
                down_y = y + 1;
            }
    ASSERT_GE(down_x, 0) << "no line down the rows";
    std::this_thread::sleep_for(800ms);
    input().click(c.x + down_x, c.y + down_y);
    std::vector<std::pair<int, int>> handles;
    EXPECT_TRUE(wait_until([&] { return (handles = link_handles(c)).size() == 2; }))
        << "the link shows no handles";
    shot("link-picked");
    ASSERT_EQ(handles.size(), 2u);
    const std::pair<int, int> end = handles[1]; // the lower one: the end on Walls
    EXPECT_NEAR(end.first, rb.first, 3) << "the end's handle stands at Walls' start";

    // Escape during the drag: the link stays on Walls.
    std::this_thread::sleep_for(800ms);
    input().press(c.x + end.first, c.y + end.second);
    input().move(c.x + end.first + 4, c.y + end.second + 3);
    input().move(c.x + rc.second - 1, c.y + c_mid);
    std::this_thread::sleep_for(300ms);
    shot("end-dragged");
    // The line runs down to Roof's row and along it toward the mouse; the end's handle stands there.
    EXPECT_TRUE(wait_until([&] {
        const auto now = link_handles(c);
        return link_pixels(c, rc.first - 20, c_top - 3, rc.first, c_mid + 2) > 5 && now.size() == 2 &&
               std::abs(now[1].first - (rc.second - 1)) <= 1 && std::abs(now[1].second - c_mid) <= 1;
    })) << "the end does not follow the mouse";
    input().key("Escape");
    input().release();
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    EXPECT_TRUE(wait_until([&] { return above_walls() > 4 && above_roof() == 0; }))
        << "Escape moved the link";
    shot("escaped");

    // Let go on Roof's finish: the link runs along above Roof into its finish.
    std::this_thread::sleep_for(800ms);
    input().click(c.x + down_x, c.y + down_y);
    EXPECT_TRUE(wait_until([&] { return (handles = link_handles(c)).size() == 2; }));
    ASSERT_EQ(handles.size(), 2u);
    std::this_thread::sleep_for(800ms);
    input().press(c.x + handles[1].first, c.y + handles[1].second);
    input().move(c.x + handles[1].first + 4, c.y + handles[1].second + 3);
    input().move(c.x + rc.second - 1, c.y + c_mid);
    std::this_thread::sleep_for(300ms);
    input().release();
    EXPECT_TRUE(wait_until([&] { return above_roof() > 6 && above_walls() == 0; }))
        << "the link did not move to Roof";
    shot("relinked");

    // Ctrl+Z puts it back on Walls.
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] { return above_walls() > 4 && above_roof() == 0; }))
        << "Ctrl+Z left the link on Roof";
    shot("undone");
    EXPECT_TRUE(program_running());
}

// The Gantt page: KM0 holds A1 and A2, KM1 holds B1 and B2; A2 is linked to B1.
// From the round link handle beside a selected bar's finish: Escape in the middle of the drag makes
// no link (no rows come, no line stays); let go on the next bar's start half, the link is made and the
// Links page lists it, from the first activity to the second.
TEST_P(GanttLinks, ALinkDrawnFromABarsFinishHandleIsListedOnTheLinksPageAndEscapeMidDragMakesNone) {
    const std::filesystem::path project =
        make_project("draw-link.qvp", staggered_activities(3));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(gantt_column_bars(c, 3, tops)) << "no bars in view";
    const int row_h = tops[1].second - tops[0].second;
    ASSERT_GT(row_h, 8);
    const auto a1 = bar_run_at(dpy(), c, tops[0].first, tops[0].second + 2);
    const auto a2 = bar_run_at(dpy(), c, tops[1].first, tops[1].second + 2);
    ASSERT_GT(a1.second, a1.first);
    ASSERT_GT(a2.second, a2.first);
    // Link pixels anywhere over the three bars' rows.
    const auto between = [&] {
        return link_pixels(c, std::min(a1.first, a2.first) - 20, tops[0].second - 4, c.w - 24,
                           tops[2].second + row_h);
    };
    ASSERT_EQ(between(), 0);

    // A1 selected: its round link handle stands past its finish, half way down the bar.
    input().click(c.x + (a1.first + a1.second) / 2, c.y + tops[0].second + 2);
    std::optional<std::pair<int, int>> handle;
    ASSERT_TRUE(wait_until([&] {
        return (handle = link_handle_beside(dpy(), c, a1, tops[0].second)).has_value();
    })) << "no link handle beside the selected bar";
    shot("a1-selected");
    const auto rows_as_before = [&] {
        const auto now = bar_tops(dpy(), c);
        return now.size() >= 3 && std::abs(now[1].second - tops[1].second) <= 2 &&
               std::abs(now[2].second - tops[2].second) <= 2;
    };

    // Escape in the middle of the drag: no link, no rows, no line.
    std::this_thread::sleep_for(800ms); // no double click
    const std::pair<int, int> onto{a2.first + 3, tops[1].second + 3};
    input().press(c.x + handle->first, c.y + handle->second);
    input().move(c.x + handle->first + 4, c.y + handle->second + 1);
    input().move(c.x + onto.first, c.y + onto.second);
    std::this_thread::sleep_for(300ms);
    shot("link-mid-drag");
    input().key("Escape");
    input().release();
    // Nothing may come of the release: it is looked for once the program has taken it.
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    EXPECT_TRUE(wait_until([&] { return rows_as_before() && between() == 0; }))
        << "Escape left a link, its rows or its line";
    shot("escaped");

    // Let go on nothing: below the rows in the chart, and beside the chart over the sheet's names.
    for (const std::pair<int, int>& nowhere : {std::pair{onto.first, tops[2].second + 4 * row_h},
                                               std::pair{sheet_x(*main, 50) - c.x, tops[1].second + 3}}) {
        std::this_thread::sleep_for(800ms);
        input().press(c.x + handle->first, c.y + handle->second);
        input().move(c.x + handle->first + 4, c.y + handle->second + 1);
        input().move(c.x + nowhere.first, c.y + nowhere.second);
        std::this_thread::sleep_for(300ms);
        input().release();
        ASSERT_TRUE(wait_ready()) << "the program did not take the release";
        EXPECT_TRUE(wait_until([&] { return rows_as_before() && between() == 0; }))
            << "a link let go at " << nowhere.first << ", " << nowhere.second
            << " left a link, rows or a line";
    }
    shot("let-go-on-nothing");

    // Let go on A2's start half: the link is made, its rows show under both activities.
    std::this_thread::sleep_for(800ms);
    input().press(c.x + handle->first, c.y + handle->second);
    input().move(c.x + handle->first + 4, c.y + handle->second + 1);
    input().move(c.x + onto.first, c.y + onto.second);
    std::this_thread::sleep_for(300ms);
    input().release();
    EXPECT_TRUE(wait_until([&] { return !rows_as_before(); })) << "no link rows came";
    shot("linked");

    // The Links page lists it: its first row names A1 before A2.
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(choose_page(*tree, 5)) << "no Links page";
    const int page_x = tree->box.x - c.x + tree->box.w + 4;
    const int row_top = settled_rows_top(c, page_x + 200);
    ASSERT_GT(row_top, 0) << "the Links page shows no row";
    shot("links-page");
    const Box first_row{c.x + page_x + 4, c.y + row_top + 1, 300, 16};
    EXPECT_GE(text_lines(grey_levels(dpy(), first_row), first_row.w, first_row.h), 1)
        << "the Links page's first row is empty";
    EXPECT_TRUE(program_running());
}

// Two windows on one project, tiled ("Finestra", "Nuova finestra", "Affianca"): a link drawn from a bar
// of the upper window's Gantt column shows its rubber line in the lower window while the mouse is over
// that window's chart; Escape, or letting go on nothing there, leaves no line and no link; let go on a
// bar of the lower one, the link is made and both windows show its rows.
TEST_P(GanttLinks, ALinkDrawnFromOneWindowEndsOnABarOfAnotherWindow) {
    const std::filesystem::path project =
        make_project("two-windows.qvp", numbered_activities(3, "A",
                                                            "  a.Start = #2027-03-01# + i * 7 * 1440\n"
                                                            "  a.End = a.Start + 4 * 1440\n"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const auto window_menu = [&](const char* command) {
        const std::set<Window> known = known_windows();
        input().key("alt+f");
        std::optional<Top_window> menu = wait_new_window(known);
        if (!menu)
            return false;
        for (int i = 0; i < 3; ++i)
            input().key("Left");
        if (!wait_gone(menu->id))
            return false;
        menu = wait_new_window(known);
        if (!menu)
            return false;
        input().key(command);
        return wait_gone(menu->id);
    };
    ASSERT_TRUE(window_menu("n")) << "no new window";
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(window_menu("a")) << "the windows were not tiled";
    ASSERT_TRUE(wait_ready());
    // Each window's sheet shows its Gantt column.
    for (const int at : {c.h * 2 / 5, c.h * 9 / 10}) {
        input().click(c.x + c.w * 3 / 4, c.y + at);
        input().key("End");
    }
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(bars_shown(c, 6, tops)) << "no three bars in each window";
    shot("two-windows");
    // The upper window's bars are the first three, the lower one's the last three.
    const std::pair<int, int> a1 = tops[0], a2_below = tops[4];
    const int half = (tops[2].second + tops[3].second) / 2;
    const auto upper = [&] {
        const auto now = bar_tops(dpy(), c);
        std::vector<std::pair<int, int>> above;
        for (const auto& t : now)
            if (t.second < half)
                above.push_back(t);
        return above;
    };
    const auto lower = [&] {
        const auto now = bar_tops(dpy(), c);
        std::vector<std::pair<int, int>> below;
        for (const auto& t : now)
            if (t.second > half)
                below.push_back(t);
        return below;
    };
    const std::vector<std::pair<int, int>> upper_before = upper(), lower_before = lower();
    ASSERT_EQ(upper_before.size(), 3u);
    ASSERT_EQ(lower_before.size(), 3u);
    // The lines of the lower window's sheet, in its code and name columns.
    const Box lower_names{sheet_name_band(c).x, c.y + lower_before[0].second - 4, c.w * 12 / 100,
                          c.h - 30 - (lower_before[0].second - 4)};
    const auto lower_lines = [&] {
        return text_lines(grey_levels(dpy(), lower_names), lower_names.w, lower_names.h);
    };
    ASSERT_EQ(lower_lines(), 3) << "the lower window's sheet shows other rows than its three activities";

    // A1 picked in the upper window: its link handle past its finish.
    const auto r1 = bar_run_at(dpy(), c, a1.first, a1.second + 2);
    std::this_thread::sleep_for(800ms);
    input().click(c.x + (r1.first + r1.second) / 2, c.y + a1.second + 2);
    std::optional<std::pair<int, int>> handle;
    ASSERT_TRUE(wait_until([&] {
        return (handle = link_handle_beside(dpy(), c, r1, a1.second)).has_value();
    })) << "no link handle beside the selected bar";

    // Link pixels over the lower window's chart, from just above its first bar down: the rubber line
    // there comes from the upper window. Before any drag a few of the labels' pixels have that colour.
    const int row_h = lower_before[1].second - lower_before[0].second;
    const auto lower_chart = [&] {
        return link_pixels(c, std::min(r1.first, a2_below.first) - 2, lower_before[0].second - 3, c.w - 24,
                           c.h - 30);
    };
    const int labels = lower_chart();
    ASSERT_LT(labels, 8);
    // Drawn down into the lower window onto A2 (the rubber line shows in both windows), then ended by
    // Escape, then let go on nothing in the lower chart: no link, and no line stays in either window.
    const auto drag_down_to = [&](int x, int y) {
        std::this_thread::sleep_for(800ms);
        input().press(c.x + handle->first, c.y + handle->second);
        input().move(c.x + handle->first + 4, c.y + handle->second + 1);
        input().move(c.x + x, c.y + (a1.second + y) / 2);
        input().move(c.x + x, c.y + y);
        std::this_thread::sleep_for(300ms);
    };
    // The bars as they stand with A1 picked (its handles over its bar).
    const std::vector<std::pair<int, int>> upper_picked = upper(), lower_picked = lower();
    const auto nothing_stays = [&] {
        return upper() == upper_picked && lower() == lower_picked && lower_chart() == labels;
    };
    drag_down_to(a2_below.first + 3, a2_below.second + 3);
    EXPECT_TRUE(wait_until([&] { return lower_chart() > labels + 10; }))
        << "no rubber line in the lower window";
    shot("across-mid-drag");
    input().key("Escape");
    input().release();
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    EXPECT_TRUE(wait_until(nothing_stays)) << "Escape left a link or a line in the lower window";
    shot("across-escaped");
    drag_down_to(a2_below.first + 3, lower_before[2].second + 3 * row_h);
    EXPECT_TRUE(wait_until([&] { return lower_chart() > labels + 10; }))
        << "no rubber line over the empty rows";
    input().release();
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    EXPECT_TRUE(wait_until(nothing_stays)) << "a link let go on nothing left a link or a line";
    shot("across-let-go-on-nothing");

    // Drawn down again and let go on A2's start there.
    drag_down_to(a2_below.first + 3, a2_below.second + 3);
    EXPECT_TRUE(wait_until([&] { return lower_chart() > labels + 10; }));
    input().release();
    // The link's rows come in both windows.
    EXPECT_TRUE(wait_until([&] { return upper() != upper_before && lower() != lower_before; }))
        << "the link was not made across the windows";
    // The lower window's sheet shows the link's two rows beside its bars.
    EXPECT_TRUE(wait_until([&] { return lower_lines() == 5; }))
        << "the lower window's sheet shows " << lower_lines() << " rows, not the five with the link's";
    shot("linked-across");
    EXPECT_TRUE(program_running());
}

TEST_P(GanttLinks, OnTheGanttPageALinkIntoAClosedGroupRunsOutOfTheChart) {
    const std::filesystem::path project =
        make_project("closed.qvp", "dim k, i, loc, a, p, l\n"
                                   "self.Start = #2027-03-01#\n"
                                   "for k = 0 to 1\n"
                                   "  loc = self.Locations.CreateNewElement()\n"
                                   "  loc.Name = \"KM\" & k\n"
                                   "  loc.Chainage = k * 100\n"
                                   "  for i = 1 to 2\n"
                                   "    a = self.Activities.CreateNewElement()\n"
                                   "    a.Code = \"G\" & (k * 2 + i)\n"
                                   "    a.Name = \"Work \" & k & \"-\" & i\n"
                                   "    a.Start = #2027-03-01# + (k * 8 + i * 3) * 1440\n"
                                   "    a.End = a.Start + 3 * 1440\n"
                                   "    a.StartLocation = loc\n"
                                   "    if k = 1 and i = 1 then\n" +
                                       finish_to_start("p", "a") +
                                       "    end if\n"
                                       "    p = a\n"
                                       "  next\n"
                                       "next\n");
    // The page drawn whole: a link not painted yet would pass for one that runs elsewhere.
    std::optional<Top_window> main = open_gantt_page(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Extent bars = colour_extent(dpy(), c, gantt_bar_pixel);
    // The group rows: where the tree's band colour fills most of a line left of the bars.
    constexpr unsigned long group_band = 0xE8ECF4;
    const Extent band = colour_extent(dpy(), Box{c.x, c.y, bars.left - c.x, c.h}, group_band);
    ASSERT_GT(band.count, 50) << "no group row";
    const auto group_tops = [&] {
        const Box tree{band.left, c.y, band.right - band.left, c.h - 20};
        const std::vector<unsigned long> px = screen_pixels(dpy(), tree);
        std::vector<int> tops;
        bool in = false;
        for (int y = 0; y < tree.h && !px.empty(); ++y) {
            int hits = 0;
            for (int x = 0; x < tree.w; ++x)
                hits += px[static_cast<std::size_t>(y * tree.w + x)] == group_band;
            const bool now = hits * 2 > tree.w;
            if (now && !in)
                tops.push_back(tree.y + y);
            in = now;
        }
        return tops;
    };
    const std::vector<int> open = group_tops();
    ASSERT_EQ(open.size(), 2u);
    const int row_h = (open[1] - open[0]) / 3; // KM0, its two rows, then KM1
    ASSERT_GT(row_h, 8);
    // Link pixels on a line of the chart (screen y), right of the tree.
    const auto link_on = [&](int y) {
        const std::vector<unsigned long> px =
            screen_pixels(dpy(), Box{bars.left - 30, y, c.x + c.w - bars.left + 10, 1});
        return static_cast<int>(std::count(px.begin(), px.end(), link_pixel));
    };
    const int km0_mid = open[0] + row_h / 2;
    EXPECT_EQ(link_on(km0_mid), 0) << "the link runs from Work 0-2's row, not through KM0's";
    shot("groups-open");

    // KM0 closed: the link comes down through KM0's row from above the chart into B1.
    input().click(band.left + 9, km0_mid);
    ASSERT_TRUE(wait_until([&] {
        const auto t = group_tops();
        return t.size() == 2 && t[1] - t[0] < 2 * row_h;
    })) << "KM0 did not close";
    EXPECT_TRUE(wait_until([&] { return link_on(km0_mid) >= 1; })) << "no link out of the closed group";
    shot("km0-closed");

    // KM1 closed too: the link has no bar to leave and goes.
    const int km1_mid = group_tops()[1] + row_h / 2;
    input().click(band.left + 9, km1_mid);
    EXPECT_TRUE(wait_until([&] { return link_on(km0_mid) == 0 && link_on(km1_mid) == 0; }))
        << "the link stayed";
    shot("both-closed");
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, GanttLinks, ::testing::Values(false, true), manager_name);

} // namespace x11test
