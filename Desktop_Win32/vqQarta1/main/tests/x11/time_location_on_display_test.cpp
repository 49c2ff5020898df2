// The project's time-location page on a real X server: chosen in the explorer's tree, it draws the
// project's activities as lines from their start (date, chainage) to their end under a time axis. Three
// activities of their own colours are found where their dates and chainages put them; a click selects
// one (its ends get handles), a drag moves it by whole days (Escape in mid-drag and Ctrl+Z take it
// back), Delete deletes it, Ctrl+Z brings it back, and Shift and the wheel scroll
// the chart with its axis. A row chosen in the sheet shows its line and brings it into view, which a save
// leaves where the planner put it.
#include "planner_journey.h"
#include "x_fixture.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace x11test {
namespace {

// The chart's scale: a day a centimetre at 96 dots an inch; the 500 of chainage spread over the height
// of the chart's pane, at least the 6 cm of its template.
constexpr double px_per_day = 1440.0 / 1.44 * 96.0 / 2540.0;
constexpr double min_px_per_chainage = 6000.0 / 500.0 * 96.0 / 2540.0;
constexpr int slack = 3;

constexpr unsigned long red = 0xFF0000, green = 0x00C000, blue = 0x0000FF;
// The sheet's active row and its height.
constexpr unsigned long row_tint = 0xEFEFEF;
constexpr int row_height = 17;

} // namespace

TEST_P(OnDisplay, TheTimeLocationPageDrawsTheActivitiesWhereTheirDatesAndChainagesSay) {
    // Six locations 100 apart; three activities of their own colours (each End its last day) and 37
    // others later on.
    const std::filesystem::path project = make_project(
        "time_location.qvp", six_locations(", i, l1, l2, a", "self.Start = #2027-03-01#\n",
                                           "  if k = 1 then\n"
                                           "    l1 = loc\n"
                                           "  end if\n"
                                           "  if k = 2 then\n"
                                           "    l2 = loc\n"
                                           "  end if\n"
                                           "  if k > 0 then\n"
                                           "    for i = 1 to 7\n"
                                           "      a = self.Activities.CreateNewElement()\n"
                                           "      a.Name = \"W\" & k & i\n"
                                           "      a.Start = #2027-03-01# + (20 + k * 6 + i) * 1440\n"
                                           "      a.End = a.Start + 3 * 1440\n"
                                           "      a.StartLocation = prev\n"
                                           "      a.EndLocation = loc\n"
                                           "    next\n"
                                           "  end if\n") +
                                 "for i = 1 to 2\n"
                                 "  a = self.Activities.CreateNewElement()\n"
                                 "  a.Name = \"X\" & i\n"
                                 "  a.Start = #2027-04-20# + i * 1440\n"
                                 "  a.End = a.Start + 1440\n"
                                 "  a.StartLocation = first\n"
                                 "  a.EndLocation = last\n"
                                 "next\n"
                                 "a = self.Activities.CreateNewElement()\n"
                                 "a.Name = \"Red\"\n"
                                 "a.Start = #2027-03-02#\n"
                                 "a.End = #2027-03-04#\n"
                                 "a.StartLocation = first\n"
                                 "a.EndLocation = last\n"
                                 "a.Color = 255\n"
                                 "a = self.Activities.CreateNewElement()\n"
                                 "a.Name = \"Green\"\n"
                                 "a.Start = #2027-03-03#\n"
                                 "a.End = #2027-03-04#\n"
                                 "a.StartLocation = l1\n"
                                 "a.EndLocation = l2\n"
                                 "a.Color = 49152\n"
                                 "a = self.Activities.CreateNewElement()\n"
                                 "a.Name = \"Blue\"\n"
                                 "a.Start = #2027-03-06#\n"
                                 "a.End = #2027-03-06#\n"
                                 "a.StartLocation = last\n"
                                 "a.EndLocation = first\n"
                                 "a.Color = 16711680\n");
    // "Time-location" is the eighth entry, after "Overview".
    const std::optional<Top_window> main = open_drawn_on_page(project, 7);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box page{page_left(*main), c.y + 30, c.right() - page_left(*main), c.h - 30};
    Extent r, g, b;
    ASSERT_TRUE(wait_until([&] {
        r = colour_extent(dpy(), page, red);
        return r.count > 100;
    })) << "no red line on the page";
    shot("page");
    g = colour_extent(dpy(), page, green);
    b = colour_extent(dpy(), page, blue);
    // The red line runs three days from chainage 0 down to 500.
    EXPECT_NEAR(r.width(), 3 * px_per_day, slack);
    EXPECT_GE(r.height(), 500 * min_px_per_chainage - slack);
    const double px_per_chainage = r.height() / 500.0;
    // The green one a day later for two days, from 100 to 200; the blue one four days after the red one
    // starts, for a day, back from 500 to 0.
    EXPECT_NEAR(g.left - r.left, 1 * px_per_day, slack);
    EXPECT_NEAR(g.width(), 2 * px_per_day, slack);
    EXPECT_NEAR(g.top - r.top, 100 * px_per_chainage, slack);
    EXPECT_NEAR(g.height(), 100 * px_per_chainage, slack);
    EXPECT_NEAR(b.left - r.left, 4 * px_per_day, slack);
    EXPECT_NEAR(b.width(), 1 * px_per_day, slack);
    EXPECT_NEAR(b.top, r.top, slack);
    EXPECT_NEAR(b.height(), 500 * px_per_chainage, slack);

    // Shift and the wheel scroll the chart and its axis a notch later and back, once a click on an
    // empty spot has given the chart the keyboard (the wheel goes where the keyboard is).
    input().click(b.right + 40, r.bottom - 6);
    const Box axis{page_left(*main) + 5, r.top - 58, 250, 16};
    const std::vector<unsigned long> axis_before = screen_pixels(dpy(), axis);
    input().shift_wheel(r.left + 20, r.top + 20, true);
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, red).left < r.left - 10; }))
        << "Shift and the wheel did not scroll the chart";
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), axis) != axis_before; }))
        << "the axis did not follow the chart";
    shot("scrolled-and-axis");
    input().shift_wheel(r.left + 20, r.top + 20, false);
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, red).left == r.left; }))
        << "the chart did not scroll back";
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), axis) == axis_before; }))
        << "the axis did not follow the chart back";

    // A click on the middle of the green line selects it: handles at its two ends.
    const int gx = (g.left + g.right) / 2, gy = (g.top + g.bottom) / 2;
    const auto black_near = [&](int x, int y) {
        for (unsigned long p : screen_pixels(dpy(), Box{x - 4, y - 4, 9, 9}))
            if (p == 0x000000)
                return true;
        return false;
    };
    ASSERT_FALSE(black_near(g.left, g.top));
    // The activities sheet beside follows the line clicked last: its active row, tinted, moves to the
    // activity's row. The blue activity's row comes right after the green one's. The sheet stands right
    // of the explorer, where the program reports its edge.
    const int sheet_left = explorer_right(*main);
    const Box sheet{sheet_left, c.y + 60, c.right() - 40 - sheet_left, c.h - 100};
    const auto active_row_top = [&]() -> int {
        const std::vector<unsigned long> px = screen_pixels(dpy(), sheet);
        for (int y = 0; y < sheet.h && !px.empty(); ++y) {
            int tinted = 0;
            for (int x = 0; x < sheet.w; ++x)
                tinted += px[static_cast<std::size_t>(y * sheet.w + x)] == row_tint;
            if (tinted * 2 > sheet.w)
                return sheet.y + y;
        }
        return -1;
    };
    const int first_active = active_row_top();
    int blue_row = -1;
    input().click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_TRUE(wait_until([&] {
        blue_row = active_row_top();
        return blue_row >= 0 && blue_row != first_active;
    })) << "the sheet did not follow the clicked line";
    input().click(gx, gy);
    EXPECT_TRUE(wait_until([&] { return black_near(g.left, g.top) && black_near(g.right, g.bottom); }))
        << "the clicked line shows no handles";
    shot("selected");
    // Ctrl+C puts a picture of the selected line on the desktop's clipboard, for other programs.
    input().key("ctrl+c");
    std::optional<std::string> picture;
    EXPECT_TRUE(wait_until([&] {
        picture = clipboard_data(dpy(), "image/png", std::chrono::seconds(2));
        return picture && picture->size() > 8;
    })) << "no picture of the selection on the clipboard";
    if (picture && picture->size() > 8)
        EXPECT_EQ(picture->substr(1, 3), "PNG");

    // Pressed again at once (the system takes it for a double click) and dragged 60 px to the right,
    // but Escape comes before the release: the line goes back and the activity keeps its dates.
    input().press(gx, gy);
    for (int step = 1; step <= 6; ++step)
        input().move(gx + step * 10, gy);
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, green).left > g.left + 30; }))
        << "the line does not follow the pointer while dragged";
    input().key("Escape");
    input().release();
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, green).left == g.left; }))
        << "Escape left the dragged line where it was dropped";
    shot("drag-cancelled");
    // By now the sheet has followed the click on the green line: one row up from the blue one.
    EXPECT_TRUE(wait_until([&] { return active_row_top() == blue_row - row_height; }))
        << "the sheet's active row is not the green activity's";
    // The chart keeps the selection: the line still shows its handles.
    EXPECT_TRUE(black_near(g.left, g.top) && black_near(g.right, g.bottom));

    // Dragged 60 px for real, the activity moves by whole days: two days, as 60 px is nearer two days than
    // one. Ctrl+Z then takes the move back in one step; that the undone dates put the line back shows
    // that the drag changed the activity and not only its picture.
    const auto days_right = [&](const Extent& e) { return (e.left - g.left) / px_per_day; };
    input().drag(gx, gy, gx + 60, gy);
    Extent dragged;
    EXPECT_TRUE(wait_until([&] {
        dragged = colour_extent(dpy(), page, green);
        return dragged.count > 20 && dragged.left > g.left + 30;
    })) << "the dragged line did not move";
    EXPECT_NEAR(days_right(dragged), 2.0, 0.1);
    EXPECT_NEAR(dragged.width(), g.width(), slack);
    EXPECT_NEAR(dragged.top, g.top, slack);
    shot("dragged");
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, green).left == g.left; }))
        << "Ctrl+Z did not take the drag back";
    shot("drag-undone");

    // Delete deletes the activity: its line goes, the others stay.
    input().key("Delete");
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, green).count == 0; }))
        << "the deleted activity's line is still drawn";
    EXPECT_GT(colour_extent(dpy(), page, red).count, 100);
    shot("deleted");
    // Ctrl+Z takes the deletion back in one step: the line is drawn again where it was.
    input().key("ctrl+z");
    Extent back;
    EXPECT_TRUE(wait_until([&] {
        back = colour_extent(dpy(), page, green);
        return back.count > 20;
    })) << "the undone deletion did not bring the line back";
    // Once the program has shown all it drew: the line may come back chosen, its handles then covering
    // both of its ends, so its middle tells where it stands.
    ASSERT_TRUE(wait_ready());
    back = colour_extent(dpy(), page, green);
    EXPECT_NEAR((back.left + back.right) / 2, (g.left + g.right) / 2, slack);
    EXPECT_NEAR((back.top + back.bottom) / 2, (g.top + g.bottom) / 2, slack);
    // The sheet stands on the restored activity's row at once, before the chart has its line back; the
    // chart takes the line up when it comes: it shows its handles.
    EXPECT_TRUE(wait_until([&] { return black_near(g.left, g.top) && black_near(g.right, g.bottom); }))
        << "the restored line is not chosen, though the sheet stands on its row";
    shot("undone");

    // Shift and the wheel scroll the chart towards later dates: the red line moves left.
    input().shift_wheel(r.left + 20, r.top + 20, true);
    EXPECT_TRUE(wait_until([&] {
        const Extent now = colour_extent(dpy(), page, red);
        return now.count == 0 || now.left < r.left - 10;
    })) << "Shift and the wheel did not scroll the chart";
    shot("scrolled");

    // The other way round: choosing the blue activity's row in the sheet shows its line with handles at
    // both ends. The sheet's active row is the green activity's, which the undone deletion put last,
    // right after the blue one's.
    const int green_row = active_row_top();
    ASSERT_GT(green_row, sheet.y + row_height);
    const Extent blue_now = colour_extent(dpy(), page, blue);
    ASSERT_GT(blue_now.count, 20) << "the scroll took the blue line out of view";
    input().click(sheet.x + 60, green_row - row_height / 2);
    EXPECT_TRUE(wait_until([&] {
        return black_near(blue_now.left, blue_now.bottom) && black_near(blue_now.right, blue_now.top);
    })) << "the chart did not follow the row chosen in the sheet";
    shot("followed-row");

    // A line out of view comes into view when its row is chosen in the sheet, and only then: rows the
    // sheet activates by itself, after a click on the chart or a save, leave the view where it is.
    input().click(b.right + 20, r.bottom - 6);
    // The blue line, the latest of the three, goes out of view last; its right end moves at each notch.
    for (int notch = 0; notch < 40 && colour_extent(dpy(), page, blue).count > 0; ++notch) {
        const int before = colour_extent(dpy(), page, blue).right;
        input().shift_wheel(r.left + 20, r.top + 20, true);
        wait_until([&] {
            const Extent now = colour_extent(dpy(), page, blue);
            return now.count == 0 || now.right != before;
        });
        // The chart drawn whole before the next look: one being repainted shows no line either.
        ASSERT_TRUE(wait_ready());
    }
    ASSERT_EQ(colour_extent(dpy(), page, green).count + colour_extent(dpy(), page, blue).count, 0)
        << "the wheel did not take the lines out of view";
    // Watched from the save on, past the delay after which the sheet activates its row (half a second),
    // and looked at once the program has drawn what came of it.
    const auto unsaved = std::filesystem::last_write_time(project);
    input().key("ctrl+s");
    ASSERT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(project, ec) != unsaved && !ec;
    })) << "Ctrl+S did not write the project";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(colour_extent(dpy(), page, green).count + colour_extent(dpy(), page, blue).count, 0)
        << "the chart moved by itself after a save";
    shot("saved-out-of-view");
    input().click(sheet.x + 60, green_row + row_height / 2);
    Extent revealed;
    EXPECT_TRUE(wait_until([&] {
        revealed = colour_extent(dpy(), page, green);
        return revealed.count > 20 && black_near(revealed.left, revealed.top) &&
               black_near(revealed.right, revealed.bottom);
    })) << "the chart did not bring the line of the row chosen in the sheet into view";
    shot("revealed-row");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
