// Link rows of the activities sheet on a real X server. A link drawn in the Gantt column from a bar's
// finish handle to the next bar shows as a row under each of its two activities (the rows below move
// down by two); a click on the link's line selects those two rows; Ctrl+Z takes the link back and
// its rows with it, and the two activities close again.
#include "gantt_bars.h"
#include "x_fixture.h"

#include <cmath>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long link_pixel = 0x5A5A5A; // RGB(90, 90, 90)

TEST_P(OnDisplay, ALinkDrawnBetweenTwoBarsShowsItsRowUnderEachAndCtrlZTakesThemBack) {
    const std::filesystem::path project =
        make_project("link-rows.qvp", staggered_activities(6));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // Right of the names' text in the sheet beside the explorer.
    const auto ground_x = [&] { return sheet_x(*main, 52); };
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(gantt_column_bars(c, 4, tops)) << "no bars in view";
    shot("unlinked");
    const int row_h = tops[1].second - tops[0].second;
    ASSERT_GT(row_h, 8);
    EXPECT_NEAR(tops[2].second - tops[1].second, row_h, 2) << "rows of one height";

    // The first bar selected: its round link handle stands past its finish, half way down the bar.
    const int x = tops[0].first, y = tops[0].second;
    int right = x;
    {
        const std::vector<unsigned long> px = screen_pixels(dpy(), Box{c.x, c.y + y + 1, c.w, 1});
        while (right + 1 < c.w && px[static_cast<std::size_t>(right + 1)] == gantt_bar_pixel)
            ++right;
    }
    input().click(c.x + (x + right) / 2, c.y + y + 2);
    std::optional<std::pair<int, int>> handle;
    ASSERT_TRUE(wait_until([&] {
        return (handle = link_handle_beside(dpy(), c, {x, right}, y)).has_value();
    })) << "no link handle beside the selected bar";
    shot("bar-selected");

    // Drawn from that handle onto the second bar, the link is made and its two rows show.
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click
    const std::pair<int, int> target = tops[1];
    input().press(c.x + handle->first, c.y + handle->second);
    input().move(c.x + handle->first + 4, c.y + handle->second + 1);
    input().move(c.x + target.first + 4, c.y + target.second + 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    input().release();
    std::vector<std::pair<int, int>> linked;
    EXPECT_TRUE(wait_until([&] {
        linked = bar_tops(dpy(), c);
        return linked.size() >= 3 && std::abs(linked[1].second - tops[0].second - 2 * row_h) <= 2 &&
               std::abs(linked[2].second - tops[0].second - 4 * row_h) <= 2;
    })) << "the link's rows do not show under its two activities";
    shot("link-rows");

    // A click on the link's line down between the bars selects its two rows: both take the
    // selection's ground, the rows of the bars do not.
    const int row1 = tops[0].second + row_h + row_h / 3, row2 = tops[0].second + 3 * row_h + row_h / 3;
    const unsigned long plain = row_ground(dpy(), ground_x(), c, row1);
    std::optional<std::pair<int, int>> on_link;
    {
        const std::vector<unsigned long> px = screen_pixels(dpy(), c);
        const auto at = [&](int lx, int ly) {
            return lx >= 0 && ly >= 0 && lx < c.w && ly < c.h &&
                   px[static_cast<std::size_t>(ly * c.w + lx)] == link_pixel;
        };
        for (int ly = tops[0].second + 4; ly + 2 < c.h && !on_link; ++ly)
            for (int lx = explorer_right(*main) - c.x; lx < c.w && !on_link; ++lx)
                if (at(lx, ly - 2) && at(lx, ly - 1) && at(lx, ly) && at(lx, ly + 1) && at(lx, ly + 2) &&
                    !at(lx - 1, ly) && !at(lx + 1, ly))
                    on_link = std::pair{lx, ly};
    }
    ASSERT_TRUE(on_link) << "no line down from the first bar to the second";
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().click(c.x + on_link->first, c.y + on_link->second);
    EXPECT_TRUE(wait_until([&] {
        return row_ground(dpy(), ground_x(), c, row1) != plain &&
               row_ground(dpy(), ground_x(), c, row2) != plain;
    })) << "the link's rows are not selected";
    EXPECT_EQ(row_ground(dpy(), ground_x(), c, tops[0].second + row_h / 3), plain)
        << "the first activity's row";
    shot("link-picked");

    const auto rows_closed = [&] {
        const auto now = bar_tops(dpy(), c);
        return now.size() >= 3 && std::abs(now[1].second - tops[1].second) <= 2 &&
               std::abs(now[2].second - tops[2].second) <= 2;
    };
    // Resting on the link brings its tip, which goes as the pointer leaves the chart for the sheet's
    // other columns, and again when it leaves the window altogether.
    const auto link_tip_shown = [&] { return window_titled(" before "); };
    input().move(c.x + on_link->first, c.y + on_link->second - 1);
    input().move(c.x + on_link->first, c.y + on_link->second);
    EXPECT_TRUE(wait_until(link_tip_shown)) << "no tip over the link";
    shot("link-tip");
    input().move(c.x + c.w / 2, c.y + c.h - 40);
    EXPECT_TRUE(wait_until([&] { return !link_tip_shown(); }))
        << "the tip stayed when the pointer left the chart";
    // Longer than a tip takes to come, then what the program shows once it is ready.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(link_tip_shown()) << "the tip came back off the chart";
    input().move(c.x + on_link->first, c.y + on_link->second - 1);
    input().move(c.x + on_link->first, c.y + on_link->second);
    EXPECT_TRUE(wait_until(link_tip_shown)) << "no tip over the link again";
    const Box s = screen();
    input().move(s.w - 4, s.h - 4);
    EXPECT_TRUE(wait_until([&] { return !link_tip_shown(); }))
        << "the tip stayed when the pointer left the window";
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(link_tip_shown()) << "the tip came back off the window";
    shot("tip-gone");
    input().move(c.x + c.w / 2, c.y + c.h - 40);
    // Delete deletes the picked link: its rows go and the bars stand as before; Ctrl+Z brings it back.
    input().key("Delete");
    EXPECT_TRUE(wait_until(rows_closed)) << "Delete left the link's rows";
    shot("link-deleted");
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] { return !rows_closed(); })) << "Ctrl+Z did not bring the link back";

    // Ctrl+Z takes the link back, and its rows: the bars stand as before.
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until(rows_closed)) << "Ctrl+Z left the link's rows";
    shot("undone");
}

} // namespace
} // namespace x11test
