// The activities sheet's Gantt column on a real X server: End brings the column into view with a bar
// for every dated activity, a click on a bar selects it in the drawing and Down moves the selection to
// the next bar; Shift and the wheel scroll the sheet across, but not over the chart.
#include "x_fixture.h"

#include <thread>

#include <X11/Xutil.h>

#include <optional>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long gantt_bar_pixel = 0x4678C8; // RGB(70, 120, 200)

struct Gantt_look {
    int bar_pixels = 0;
    std::pair<int, int> first_bar{-1, -1}; // the inside of the topmost bar, in the box; -1 when none
};

Gantt_look look_at_gantt(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    Gantt_look look;
    const auto bar = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < box.w && y < box.h &&
               px[static_cast<std::size_t>(y * box.w + x)] == gantt_bar_pixel;
    };
    for (int y = 0; y < box.h && !px.empty(); ++y)
        for (int x = 0; x < box.w; ++x) {
            if (!bar(x, y))
                continue;
            ++look.bar_pixels;
            if (look.first_bar.first < 0 && bar(x - 1, y) && bar(x + 1, y) && bar(x, y - 1) && bar(x, y + 1))
                look.first_bar = std::pair{x, y};
        }
    return look;
}

// The colour just above the bar that holds (x, y): its frame.
unsigned long gantt_frame_above(Display* d, const Box& box, int x, int y) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    if (px.empty())
        return 0xFFFFFF;
    while (y > 0 && px[static_cast<std::size_t>(y * box.w + x)] == gantt_bar_pixel)
        --y;
    return px[static_cast<std::size_t>(y * box.w + x)];
}

} // namespace

TEST_P(OnDisplay, TheGanttColumnShowsTheActivitiesBarsAndSelectsTheClickedOne) {
    const std::filesystem::path project =
        make_project("gantt.qvp", "dim i, a\n"
                                  "for i = 1 to 60\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Code = \"A\" & i\n"
                                  "  a.Name = \"Activity \" & i\n"
                                  "  a.Start = #2027-03-01# + i * 1440\n"
                                  "  a.End = a.Start + 6 * 1440\n"
                                  "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // A click gives the sheet the focus; End goes to the last column, the Gantt chart.
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    input().key("End");
    // The sheet glides to its last column: the bars count once they stand still over three looks.
    Gantt_look look;
    int still = 0;
    EXPECT_TRUE(wait_until([&] {
        const Gantt_look now = look_at_gantt(dpy(), c);
        still = now.first_bar == look.first_bar && now.bar_pixels == look.bar_pixels ? still + 1 : 0;
        look = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return look.bar_pixels > 200 && look.first_bar.first >= 0 && still >= 3;
    })) << "no bars in view";
    shot("gantt-in-view");
    ASSERT_GE(look.first_bar.first, 0);

    // Named apart rather than bound: the lambdas below use them.
    const int x = look.first_bar.first, y = look.first_bar.second;
    EXPECT_NE(gantt_frame_above(dpy(), c, x, y), 0x000000u);
    input().click(c.x + x, c.y + y);
    EXPECT_TRUE(wait_until([&] { return gantt_frame_above(dpy(), c, x, y) == 0x000000u; }))
        << "the clicked bar is not framed as selected";
    shot("bar-selected");
    input().key("Down");
    EXPECT_TRUE(wait_until([&] { return gantt_frame_above(dpy(), c, x, y) != 0x000000u; }))
        << "Down left the selection on the first bar";
    shot("next-bar-selected");

    // Shift and the wheel over the chart would turn the chart's own scroll bar, which it has not: the
    // bars stay. Over the names they scroll the sheet back towards its first columns.
    // Moved when the topmost bar is elsewhere or gone.
    const std::pair<int, int> first_bar{x, y};
    const auto bars_moved = [&] { return look_at_gantt(dpy(), c).first_bar != first_bar; };
    input().shift_wheel(c.x + x, c.y + y, false);
    EXPECT_FALSE(
        wait_until(bars_moved, std::chrono::milliseconds(400)))
        << "the bars moved";
    input().shift_wheel(c.x + c.w * 58 / 100, c.y + y, false);
    EXPECT_TRUE(wait_until(bars_moved)) << "the sheet did not scroll";
    shot("scrolled-across");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
