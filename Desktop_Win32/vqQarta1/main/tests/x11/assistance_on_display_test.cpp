// The user assistance on a real X server: the wheel scrolls the activities sheet smoothly and lights
// its scroll bar for a while; the lesson "Mostrami: aggiungi un'attività" points at the project's "Add
// activity" button with a bubble, glides the pointer there and presses it, then waits for F2.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace x11test {
namespace {

using namespace std::chrono_literals;

// Pixels of the box that are clearly blue: the lit scroll bar's thumb.
int blue_pixels(Display* d, const Box& box) {
    int n = 0;
    for (unsigned long p : screen_pixels(d, box)) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        n += (b > r + 40 && b > g + 20) ? 1 : 0;
    }
    return n;
}

Window pointer_window(Display* d, int& x, int& y) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    return child;
}

} // namespace

TEST_P(OnDisplay, TheWheelScrollsTheActivitiesSheetSmoothlyAndLightsItsBar) {
    const std::filesystem::path project = make_project("wheel.qvp", numbered_activities(400));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The rows of the sheet, right of the explorer, and the strip of its vertical bar at the right.
    const Box rows{c.x + c.w * 3 / 5, c.y + c.h / 4, c.w / 5, c.h / 2};
    const Box bar{c.x + c.w - 60, c.y + 40, 60, c.h - 80};
    const int x = c.x + c.w * 3 / 4, y = c.y + c.h / 2;
    // The wheel goes to the window with the keyboard: a click on a row gives it to the sheet.
    input().click(x, c.y + c.h / 4);
    ASSERT_TRUE(wait_ready());
    shot("sheet-before");
    const std::vector<int> before = grey_levels(dpy(), rows);
    const int blue_before = blue_pixels(dpy(), bar);
    for (int i = 0; i < 5; ++i)
        input().wheel(x, y, true);
    // The rows move through many pictures on their way, not in one jump per notch.
    std::vector<std::vector<int>> frames{before};
    int most_blue = blue_before;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 3s) {
        std::vector<int> now = grey_levels(dpy(), rows);
        if (now != frames.back())
            frames.push_back(std::move(now));
        most_blue = std::max(most_blue, blue_pixels(dpy(), bar));
        if (frames.size() == 4)
            shot("sheet-scrolling");
        std::this_thread::sleep_for(15ms);
    }
    shot("sheet-lit");
    EXPECT_GE(frames.size(), 8u) << "the sheet did not scroll smoothly";
    EXPECT_NE(frames.back(), before) << "the wheel did not scroll the sheet";
    EXPECT_GT(most_blue, blue_before + 20) << "the scroll bar did not light up";
    // The pointer rests away from the bar: the light fades again.
    const bool faded = wait_until([&] { return blue_pixels(dpy(), bar) <= blue_before + 5; });
    shot("sheet-faded");
    EXPECT_TRUE(faded) << "the scroll bar stayed lit";
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, TheLessonShowsTheAddActivityButtonPressesItAndWaitsForF2) {
    const std::filesystem::path project =
        make_project("lesson.qvp", "dim i, a\n"
                                   "for i = 1 to 3\n"
                                   "  a = self.Activities.CreateNewElement()\n"
                                   "  a.Name = \"Step \" & i\n"
                                   "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    // The explorer's bar of the project's operations, over its page, offers the lesson beside "Add
    // activity": "Mostrami: aggiungi un'attività". (The operations menu offers it too, but only until the
    // sheet's focused row is activated, half a second after it was focused: a click on the bar's button
    // is what a planner does.)
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no page tree";
    // The button is the context toolbar's first button right of "Add activity" (its first), where the
    // program reports them; its text is the first line of text on it.
    const auto lesson_button = [&]() -> std::optional<Box> {
        const std::optional<Box> bar = control_box(*main, "ContextToolbarWnd", 100);
        if (!bar)
            return std::nullopt;
        std::vector<Box> buttons;
        for (const Reported_window& r : reported(*main))
            if (r.cls == "VQPushButton" && r.box.inside(*bar))
                buttons.push_back(r.box);
        std::sort(buttons.begin(), buttons.end(),
                  [](const Box& a, const Box& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        if (buttons.size() < 2 || buttons[1].y != buttons[0].y)
            return std::nullopt;
        return buttons[1];
    };
    std::optional<Box> button;
    std::vector<int> lines;
    ASSERT_TRUE(wait_until([&] {
        return (button = lesson_button()) && !(lines = text_lines_in(*button)).empty();
    })) << "no lesson button over the project's page";
    input().click(button->x + button->w / 2, lines.front());
    // A bubble points at the button from below it.
    const std::optional<Top_window> bubble = wait_window([&](const Top_window& w) {
        return w.id != main->id && w.client.w > 60 && w.client.h > 40 && w.client.w < 500;
    });
    ASSERT_TRUE(bubble) << "the lesson showed no bubble";
    shot("bubble");
    EXPECT_TRUE(bubble->client.inside(screen()));
    // The tail's tip touches the button: its top edge from above, its bottom edge from below, 15
    // pixels in from one end of the bubble.
    const int tip_left = bubble->client.x + 15, tip_right = bubble->client.right() - 15;
    // After its wait the pointer glides onto the button's centre, just beside the tip.
    int px = 0, py = 0;
    const bool arrived = wait_until([&] {
        pointer_window(dpy(), px, py);
        const bool under_tip = std::abs(px - tip_left) <= 2 || std::abs(px - tip_right) <= 2;
        const int from_top = py - bubble->client.bottom(), from_bottom = bubble->client.y - py;
        return under_tip && ((from_top > 0 && from_top <= 20) || (from_bottom > 0 && from_bottom <= 20));
    });
    shot("pointer-on-button");
    EXPECT_TRUE(arrived) << "the pointer is at " << px << "," << py << ", the bubble at "
                         << to_string(bubble->client);
    // The button is pressed and the bubble goes.
    EXPECT_TRUE(wait_gone(bubble->id)) << "the bubble stayed after the press";
    shot("pressed");
    // A wrong key shows the hint again; F2 ends the lesson.
    input().key("a");
    const std::optional<Top_window> again = wait_window([&](const Top_window& w) {
        return w.id != main->id && w.client.w > 60 && w.client.h > 40 && w.client.w < 500;
    });
    ASSERT_TRUE(again) << "a wrong key did not bring the hint back";
    shot("hint-again");
    input().key("F2");
    EXPECT_TRUE(wait_gone(again->id)) << "F2 did not end the lesson";
    shot("lesson-over");
    // The lesson's press added an activity: four are saved.
    input().key("ctrl+s");
    const auto count_new = [&] { return file_bytes(project).find("Nuova attività") != std::string::npos; };
    EXPECT_TRUE(wait_until(count_new)) << "the pressed button added no activity";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
