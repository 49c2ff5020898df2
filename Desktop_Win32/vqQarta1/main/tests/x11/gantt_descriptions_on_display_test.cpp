// The Gantt bars' descriptions on a real X server: the default repository describes each bar by its
// activity's name, a millimetre after the bar's end, in the activities sheet's Gantt column and on
// the Gantt page alike. "Insert description" from the column's menu adds a description over a range
// dragged in a row; dragged onto another bar the description is pinned to it.
#include "x_fixture.h"

#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8;    // RGB(70, 120, 200)
constexpr unsigned long description_ground = 0xFFFACD; // RGB(255, 250, 205)

const char* const twelve = "dim i, a\n"
                           "self.Start = #2027-03-01#\n"
                           "for i = 1 to 12\n"
                           "  a = self.Activities.CreateNewElement()\n"
                           "  a.Code = \"A\" & i\n"
                           "  a.Name = \"Work \" & i\n"
                           "  a.Start = #2027-03-01# + i * 1440\n"
                           "  a.End = a.Start + 4 * 1440\n"
                           "next\n";

// The bars in the box, top to bottom: for each its middle row and the right end of its run there.
struct Bar {
    int y = 0, left = 0, right = 0;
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
    std::size_t seen = 0;
    int still = 0;
    EXPECT_TRUE(wait_until([&] {
        bars = bars_in(dpy(), c);
        still = bars.size() == seen ? still + 1 : 0;
        seen = bars.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return bars.size() >= 4 && still >= 3;
    })) << "no bars in the Gantt column";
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
    seen = 0;
    still = 0;
    // The page stands left of the sheet, which stays beside it.
    const Box chart{c.x, c.y, c.w * 38 / 100, c.h};
    EXPECT_TRUE(wait_until([&] {
        bars = bars_in(dpy(), chart);
        still = bars.size() == seen ? still + 1 : 0;
        seen = bars.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return bars.size() >= 4 && still >= 3;
    })) << "no bars on the Gantt page";
    shot("page-descriptions");
    ASSERT_GE(bars.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        const Bar& b = bars[i];
        EXPECT_GT(dark_pixels(dpy(), Box{chart.x + b.right + 4, chart.y + b.y - 2, 50, 14}), 15)
            << "no name after the page's bar " << i;
    }
}

TEST_P(OnDisplay, AGanttDescriptionIsInsertedFromTheMenuAndPinnedToABarByADrag) {
    const std::filesystem::path project = make_project("gantt_description_tools.qvp", twelve);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    to_gantt_column(c);
    std::vector<Bar> bars;
    std::size_t seen = 0;
    int still = 0;
    ASSERT_TRUE(wait_until([&] {
        bars = bars_in(dpy(), c);
        still = bars.size() == seen ? still + 1 : 0;
        seen = bars.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return bars.size() >= 8 && still >= 3;
    })) << "no bars in the Gantt column";
    // The sheet is sorted by code: A1, A10, A11, A12, A2, A3, ... The sixth row (A3) takes the new
    // description right of its name; the seventh's bar (A4) is where it is carried.
    const Bar row = bars[5], target = bars[6];
    const int from = row.right + 70, to = row.right + 110, y = row.y + 3;
    ASSERT_LT(to + 20, c.w);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::optional<Top_window> menu;
    {
        const std::set<Window> known = known_windows();
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            input().click(c.x + from, c.y + y, 3);
            menu = wait_window([&](const Top_window& w) { return known.count(w.id) == 0; },
                               std::chrono::seconds(4));
        }
    }
    ASSERT_TRUE(menu) << "no menu on the Gantt column";
    shot("menu");
    // "Insert description", the last of its three entries.
    input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h * 5 / 6);
    EXPECT_TRUE(wait_gone(menu->id));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    input().drag(c.x + from, c.y + y, c.x + to, c.y + y);
    Extent added;
    EXPECT_TRUE(wait_until([&] {
        added = colour_extent(dpy(), Box{c.x + from - 30, c.y + row.y - 6, 160, 20}, description_ground);
        return added.count > 40;
    })) << "no description in the row where the range was dragged";
    shot("description-inserted");
    ASSERT_GT(added.count, 40);
    // "Pointer" again, the first entry of the menu.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    menu.reset();
    {
        const std::set<Window> known = known_windows();
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            input().click(c.x + to + 40, c.y + bars[0].y + 3, 3); // on another row's ground
            menu = wait_window([&](const Top_window& w) { return known.count(w.id) == 0; },
                               std::chrono::seconds(4));
        }
    }
    ASSERT_TRUE(menu) << "no menu on the Gantt column";
    input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h / 6);
    EXPECT_TRUE(wait_gone(menu->id));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // Carried onto the next row's bar: it hangs from that bar's middle, and its old place is empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int target_mid = (target.left + target.right) / 2;
    input().drag(added.left + 6, (added.top + added.bottom) / 2, c.x + target_mid, c.y + target.y + 3);
    EXPECT_TRUE(wait_until([&] {
        const Extent moved =
            colour_extent(dpy(), Box{c.x + target_mid - 2, c.y + target.y - 6, 120, 20}, description_ground);
        const Extent gone = colour_extent(dpy(), Box{c.x + from - 30, c.y + row.y - 6, 160, 20}, description_ground);
        return moved.count > 40 && gone.count == 0;
    })) << "the description was not pinned to the bar it was let go on";
    shot("description-pinned");
}

} // namespace x11test
