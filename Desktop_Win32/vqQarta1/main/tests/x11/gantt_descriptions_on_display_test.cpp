// The Gantt bars' descriptions on a real X server: the default repository describes each bar by its
// activity's name, a millimetre after the bar's end, in the activities sheet's Gantt column and on
// the Gantt page alike. On the Gantt page "Insert description" from the chart's menu adds a
// description over a range dragged in a row; dragged onto another bar the description is pinned to it.
// The project's activities sheet is no sheet of plain rows: "Insert description" from its Gantt
// column's menu makes no description over a range dragged in a row.
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8;    // RGB(70, 120, 200)
constexpr unsigned long description_ground = 0xFFFACD; // RGB(255, 250, 205)

const std::string twelve = daily_work(12, 4);

// The bars in the box, top to bottom: for each its middle row and the right end of its run there.
struct Bar {
    int y = 0, left = 0, right = 0;
    bool operator==(const Bar&) const = default;
};

std::vector<Bar> bars_in(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    std::vector<Bar> bars;
    const auto bar = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < box.w && y < box.h && px[static_cast<std::size_t>(y * box.w + x)] == bar_colour;
    };
    for (int y = 1; y + 1 < box.h && !px.empty(); ++y)
        for (int x = 1; x + 1 < box.w; ++x) {
            if (!(bar(x, y) && bar(x + 1, y) && bar(x, y + 1) && !bar(x, y - 1)))
                continue;
            if (!bars.empty() && y - bars.back().y < 10)
                break; // the same bar, below its top
            int right = x;
            while (bar(right + 1, y + 2))
                ++right;
            bars.push_back(Bar{y, x, right});
            break;
        }
    return bars;
}

// Dark pixels (the descriptions' text) in the box.
int dark_pixels(Display* d, const Box& box) {
    int n = 0;
    for (const unsigned long p : screen_pixels(d, box))
        n += ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100 ? 1 : 0;
    return n;
}

} // namespace

TEST_P(OnDisplay, GanttBarsCarryTheirActivitysNameAfterTheirEnd) {
    const std::filesystem::path project = make_project("gantt_descriptions.qvp", twelve);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;

    // The activities sheet's Gantt column.
    to_gantt_column(c);
    std::vector<Bar> bars;
    // At least n bars in the box, standing where they stand on both sides of the program's ready answer
    // (the sheet glides to its last column, showing bars on its way).
    const auto bars_shown = [&](const Box& box, std::size_t n) {
        return wait_until([&] {
            const std::vector<Bar> before = bars_in(dpy(), box);
            if (before.size() < n || !wait_ready())
                return false;
            bars = bars_in(dpy(), box);
            return bars == before;
        });
    };
    EXPECT_TRUE(bars_shown(c, 4)) << "no bars in the Gantt column";
    shot("column-descriptions");
    ASSERT_GE(bars.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        const Bar& b = bars[i];
        EXPECT_EQ(dark_pixels(dpy(), Box{c.x + b.right + 2, c.y + b.y - 2, 2, 14}), 0)
            << "a gap between bar " << i << " and its name";
        EXPECT_GT(dark_pixels(dpy(), Box{c.x + b.right + 4, c.y + b.y - 2, 50, 14}), 15)
            << "no name after bar " << i;
    }

    // The Gantt page draws its bars the same way.
    ASSERT_TRUE(show_page(*main, 12)) << "the Gantt entry was not chosen";
    // The page stands left of the sheet, which stays beside it.
    const Box chart{c.x, c.y, explorer_right(*main) - c.x - c.w * 2 / 100, c.h};
    EXPECT_TRUE(bars_shown(chart, 4)) << "no bars on the Gantt page";
    shot("page-descriptions");
    ASSERT_GE(bars.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        const Bar& b = bars[i];
        EXPECT_GT(dark_pixels(dpy(), Box{chart.x + b.right + 4, chart.y + b.y - 2, 50, 14}), 15)
            << "no name after the page's bar " << i;
    }
}

// The Gantt page, chosen in the explorer's tree: "Insert description" from the chart's menu, a range
// dragged in the days after a bar makes a description there; with "Pointer" again it is carried onto the
// next row's bar and hangs from that bar's middle.
TEST_P(OnDisplay, AGanttDescriptionIsInsertedOnTheGanttPageFromTheMenuAndPinnedToABarByADrag) {
    const std::filesystem::path project = make_project("gantt_page_descriptions.qvp", twelve);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    ASSERT_TRUE(show_page(*main, 12)) << "the Gantt entry was not chosen";
    // The page stands left of the sheet, which stays beside it.
    const Box chart{c.x, c.y, explorer_right(*main) - c.x - c.w * 2 / 100, c.h};
    std::vector<Bar> bars;
    // Eight bars at least, where they stand on both sides of the program's ready answer.
    ASSERT_TRUE(wait_until([&] {
        const std::vector<Bar> before = bars_in(dpy(), chart);
        if (before.size() < 8 || !wait_ready())
            return false;
        bars = bars_in(dpy(), chart);
        return bars == before;
    })) << "no bars on the Gantt page";
    shot("page");
    // The page's time scale ends with the last bar: the second bar's row takes the new description in
    // the days after its bar, within the scale; the third bar is where it is carried.
    const Bar row = bars[1], target = bars[2];
    const int from = row.right + 6, to = std::min(row.right + 30, bars.back().right), y = row.y + 3;
    ASSERT_GT(to, from + 10) << "no days after the second bar";
    ASSERT_LT(to + 60, chart.w);
    std::optional<Top_window> menu = context_menu_at(chart.x + from, chart.y + y);
    ASSERT_TRUE(menu) << "no menu on the Gantt page";
    shot("menu");
    // "Insert description", the last of its three entries.
    input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h * 5 / 6);
    EXPECT_TRUE(wait_gone(menu->id));
    input().drag(chart.x + from, chart.y + y, chart.x + to, chart.y + y);
    const Box dragged_range{chart.x + from - 30, chart.y + row.y - 6, 160, 20};
    EXPECT_TRUE(wait_until([&] {
        return colour_extent(dpy(), dragged_range, description_ground).count > 40;
    })) << "no description in the row where the range was dragged";
    // Where it stands once the program has drawn all of it.
    ASSERT_TRUE(wait_ready());
    const Extent added = colour_extent(dpy(), dragged_range, description_ground);
    shot("description-inserted");
    ASSERT_GT(added.count, 40);
    // "Pointer" again, the first entry of the menu.
    menu = context_menu_at(chart.x + to + 40, chart.y + bars[0].y + 3); // on another row's ground
    ASSERT_TRUE(menu) << "no menu on the Gantt page";
    input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h / 6);
    EXPECT_TRUE(wait_gone(menu->id));

    // Carried onto the next row's bar: it hangs from that bar's middle, and its old place is empty.
    const int target_mid = (target.left + target.right) / 2;
    input().drag(added.left + 6, (added.top + added.bottom) / 2, chart.x + target_mid,
                 chart.y + target.y + 3);
    EXPECT_TRUE(wait_until([&] {
        const Extent moved = colour_extent(
            dpy(), Box{chart.x + target_mid - 2, chart.y + target.y - 6, 120, 20}, description_ground);
        const Extent gone = colour_extent(dpy(), dragged_range, description_ground);
        return moved.count > 40 && gone.count == 0;
    })) << "the description was not pinned to the bar it was let go on";
    shot("description-pinned");
}

// The project's own activities are a collection declared of one item type, not plain rows: the
// Activities sheet's Gantt column offers "Insert description", but a range dragged in a row makes no
// description there, and the column is back to its pointer afterwards.
TEST_P(OnDisplay, TheProjectsActivitiesSheetTakesNoNewGanttDescriptionFromTheMenu) {
    const std::filesystem::path project = make_project("gantt_description_tools.qvp", twelve);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The Gantt column's menu at (x, y) and its entry at the given sixth of its height: 1 "Pointer",
    // 5 "Insert description", the first and last of its three entries.
    const auto choose_tool = [&](int x, int y, int sixth) {
        std::optional<Top_window> menu = context_menu_at(x, y);
        if (!menu)
            return false;
        shot(sixth == 5 ? "menu" : "menu-pointer");
        input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h * sixth / 6);
        return wait_gone(menu->id);
    };
    to_gantt_column(c);
    std::vector<Bar> bars;
    // Eight bars at least, where they stand on both sides of the program's ready answer.
    ASSERT_TRUE(wait_until([&] {
        const std::vector<Bar> before = bars_in(dpy(), c);
        if (before.size() < 8 || !wait_ready())
            return false;
        bars = bars_in(dpy(), c);
        return bars == before;
    })) << "no bars in the Gantt column";
    // The sheet is sorted by code: A1, A10, A11, A12, A2, A3, ... The sixth row (A3) is offered the
    // range right of its name.
    const Bar row = bars[5];
    const int from = row.right + 70, to = row.right + 110, y = row.y + 3;
    ASSERT_LT(to + 20, c.w);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(choose_tool(c.x + from, c.y + y, 5)) << "no menu on the Gantt column";
    input().drag(c.x + from, c.y + y, c.x + to, c.y + y);
    ASSERT_TRUE(wait_ready());
    shot("no-description");
    const Box dragged_range{c.x + from - 30, c.y + row.y - 6, 160, 20};
    EXPECT_EQ(colour_extent(dpy(), dragged_range, description_ground).count, 0)
        << "a description was made in the project's activities sheet";
    EXPECT_EQ(bars_in(dpy(), c), bars) << "the bars moved";
    ASSERT_TRUE(choose_tool(c.x + to + 40, c.y + bars[0].y + 3, 1)) << "no menu on the Gantt column";
}

} // namespace x11test
