// A Gantt bar dragged with the right button on a real X server: across the rows its row is dragged
// (its picture follows the pointer in a window of its own) and the bar keeps its dates; along time
// nothing moves and no row is dragged.
#include "gantt_bars.h"
#include "x_fixture.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace x11test {
namespace {

TEST_P(OnDisplay, ARightButtonDragOfABarAcrossTheRowsDragsItsRowAndAlongTimeMovesNothing) {
    const std::filesystem::path project = make_project("gantt_right_drag.qvp", staggered_activities(20));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(gantt_column_bars(c, 6, tops)) << "no bars in the Gantt column";
    const int x = tops[3].first + 2, y = tops[3].second + 2;
    // Where the bar stands along time: the middle of its colour over its rows (a selected bar's handles
    // cover its corners and the middles of its edges alike).
    const auto middle = [&] {
        const Extent e = colour_extent(dpy(), Box{c.x, c.y + y - 2, c.w, 12}, gantt_bar_pixel);
        return e.count > 20 ? (e.left + e.right) / 2 : -1;
    };
    const int bar = middle();
    ASSERT_GT(bar, 0);
    const auto at_rest = [&] { return std::abs(middle() - bar) <= 2; };
    const auto picture_shown = [&] { return row_picture_shown(*main); };
    ASSERT_FALSE(picture_shown());

    // Along time with the right button: the bar stays and no row goes anywhere.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + x, c.y + y, 3);
    input().move(c.x + x + 12, c.y + y);
    input().move(c.x + x + 40, c.y + y + 1);
    ASSERT_TRUE(wait_ready()) << "the program did not take the drag";
    EXPECT_FALSE(picture_shown()) << "a row was dragged along time";
    EXPECT_TRUE(at_rest()) << "the right button moved the bar in time";
    input().release(3);
    ASSERT_TRUE(wait_ready());
    input().key("Escape"); // a menu the click may have brought goes
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(at_rest());
    shot("right-drag-along-time");

    // Across the rows: the row's picture follows the pointer; dropped back in place, the bar stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + x, c.y + y, 3);
    input().move(c.x + x + 1, c.y + y + 2); // not yet decided either way
    input().move(c.x + x + 1, c.y + y + 8);
    input().move(c.x + x + 1, c.y + y + 40);
    EXPECT_TRUE(wait_until(picture_shown)) << "no picture of the row dragged with the right button";
    shot("right-drag-row");
    input().move(c.x + x, c.y + y);
    input().release(3);
    EXPECT_TRUE(wait_until([&] { return !picture_shown(); })) << "the row's picture stayed after the drop";
    input().key("Escape");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(at_rest()) << "the bar moved in time";
    EXPECT_TRUE(program_running());
}

} // namespace
} // namespace x11test
