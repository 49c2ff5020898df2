// The project's "Magnifier" page on a real X server: the time-location chart with a magnifier under
// it. Before the mouse has been over a drawing the magnifier is blank; over a line it shows the pixels
// round the mouse eight times as large, the line as a wide band; its menu's "x2" shows them twice as
// large, the band a quarter as wide. The time-location page is left as it was.
#include "x_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long red = 0xFF0000;
constexpr unsigned long blue = 0x0000FF;

} // namespace

TEST_P(OnDisplay, TheMagnifierPageShowsTheChartUnderTheMouseEnlargedAtTheFactorItsMenuChooses) {
    // Six locations 100 apart; a red activity from the first to the last over three days, a blue one
    // back a day later, and a few others.
    const std::filesystem::path project =
        make_project("magnifier.qvp", six_locations(", i, a", "self.Start = #2027-03-01#\n",
                                                    "  if k > 0 then\n"
                                                    "    for i = 1 to 3\n"
                                                    "      a = self.Activities.CreateNewElement()\n"
                                                    "      a.Name = \"W\" & k & i\n"
                                                    "      a.Start = #2027-03-01# + (10 + k * 4 + i) * 1440\n"
                                                    "      a.End = a.Start + 2 * 1440\n"
                                                    "      a.StartLocation = prev\n"
                                                    "      a.EndLocation = loc\n"
                                                    "    next\n"
                                                    "  end if\n") +
                                          "a = self.Activities.CreateNewElement()\n"
                                          "a.Name = \"Red\"\n"
                                          "a.Start = #2027-03-02#\n"
                                          "a.End = #2027-03-05#\n"
                                          "a.StartLocation = first\n"
                                          "a.EndLocation = last\n"
                                          "a.Color = 255\n"
                                          "a = self.Activities.CreateNewElement()\n"
                                          "a.Name = \"Blue\"\n"
                                          "a.Start = #2027-03-06#\n"
                                          "a.End = #2027-03-07#\n"
                                          "a.StartLocation = last\n"
                                          "a.EndLocation = first\n"
                                          "a.Color = 16711680\n");
    // "Magnifier" is the fourteenth entry, after "Gantt".
    const std::optional<Top_window> main = open_drawn_on_page(project, 13);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box page{page_left(*main), c.y + 30, c.right() - page_left(*main), c.h - 30};
    Extent r;
    ASSERT_TRUE(wait_until([&] {
        r = colour_extent(dpy(), page, red);
        return r.count > 100;
    })) << "no red line on the page";
    // The page as the program shows it once it has drawn all of it.
    ASSERT_TRUE(wait_ready());
    r = colour_extent(dpy(), page, red);
    shot("page");
    ASSERT_GT(colour_extent(dpy(), page, blue).count, 20) << "no blue line on the page";
    // The magnifier lies under the chart, left of the sheet; nothing red shows there before the mouse
    // has been over the chart.
    const Box under_chart{page_left(*main), r.bottom + 30, c.x + c.w / 2 - page_left(*main),
                          c.y + c.h - (r.bottom + 30)};
    EXPECT_EQ(colour_extent(dpy(), under_chart, red).count, 0);

    // Over the middle of the red line: the magnifier shows it as a band eight pixels for each of its own.
    const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    input().move(mx - 20, my - 20);
    input().move(mx, my);
    // The band runs across the magnifier from corner to corner, as the line runs down the chart (a
    // picture still being painted shows part of it).
    Extent big;
    ASSERT_TRUE(wait_until([&] {
        big = colour_extent(dpy(), under_chart, red);
        return big.count > 600 && big.width() > 60 && big.height() > 60;
    })) << "the magnifier shows nothing of the red line: " << big.count << " pixels, " << big.width()
        << " by " << big.height();
    // Counted as the program shows it once ready, not half painted.
    ASSERT_TRUE(wait_ready());
    big = colour_extent(dpy(), under_chart, red);
    shot("magnified-x8");
    const int count_x8 = big.count;

    // Straight onto the magnifier (the pointer jumps, crossing no drawing), its menu, "x2": the same
    // spot twice as large, the band a quarter of what it was.
    const int zx = (big.left + big.right) / 2, zy = (big.top + big.bottom) / 2;
    const std::optional<Top_window> menu = context_menu_at(zx, zy);
    ASSERT_TRUE(menu) << "the magnifier's menu did not open";
    shot("menu");
    input().key("Down");
    input().key("Down");
    input().key("Return");
    EXPECT_TRUE(wait_gone(menu->id));
    const auto switched = [&] {
        const Extent small = colour_extent(dpy(), under_chart, red);
        return small.count > 0 && small.count * 2 < count_x8;
    };
    // A picture still being painted shows fewer red pixels too: the factor counts as the program shows
    // it once ready.
    EXPECT_TRUE(wait_until(switched) && wait_ready() && switched())
        << "the menu did not switch the factor: " << colour_extent(dpy(), under_chart, red).count
        << " red pixels against " << count_x8;
    shot("magnified-x2");

    // Over the blue line the magnifier follows the mouse: blue and no red.
    const Extent b = colour_extent(dpy(), page, blue);
    ASSERT_GT(b.count, 20);
    input().move((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_TRUE(wait_until([&] {
        return colour_extent(dpy(), under_chart, blue).count > 50 &&
               colour_extent(dpy(), under_chart, red).count == 0;
    })) << "the magnifier did not follow the mouse to the blue line";
    shot("followed-blue");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
