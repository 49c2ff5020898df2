// The steps of the activities on a real X server: the default repository shows each activity's steps
// as orange marks along its bar in the activities sheet's Gantt column. A planner selects a bar and
// drags a mark: the step's date follows by whole days, Escape in mid-drag puts it back, and Ctrl+Z
// takes a finished drag back.
#include "gantt_bars.h"
#include "x_fixture.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long step_mark = 0xFFB000;    // RGB(255, 176, 0)
constexpr unsigned long step_outline = 0x603000; // RGB(96, 48, 0)

// Twelve ten-day activities; the first four have a step "Half way" five days in.
const std::string with_steps = daily_work(12, 9, ", s",
                                          "  if i <= 4 then\n"
                                          "    s = a.Steps.CreateNewElement()\n"
                                          "    s.Name = \"Half way\"\n"
                                          "    s.Date = a.Start + 5 * 1440\n"
                                          "  end if\n");

struct Mark {
    int x = 0, y = 0; // the middle of its top row
};

// The marks in the box, top to bottom: the first row of each run of the marks' colour that stands on
// a bar (the icon before a bar whose work is noted in steps shares the colour and is no mark).
std::vector<Mark> marks_in(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    std::vector<Mark> marks;
    const auto on = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < box.w && y < box.h && px[static_cast<std::size_t>(y * box.w + x)] == step_mark;
    };
    for (int y = 1; y + 1 < box.h && !px.empty(); ++y)
        for (int x = 1; x + 1 < box.w; ++x) {
            if (!on(x, y) || on(x, y - 1) || on(x - 1, y))
                continue;
            if (!marks.empty() && y - marks.back().y < 8)
                continue; // the same row of marks
            int right = x;
            while (on(right + 1, y))
                ++right;
            if (bar_run_at(d, box, (x + right) / 2, y + 3, {step_mark, step_outline}).first < 0) {
                x = right;
                continue;
            }
            marks.push_back(Mark{(x + right) / 2, y});
            break;
        }
    return marks;
}

} // namespace

TEST_P(OnDisplay, AStepsMarkDraggedAlongItsBarMovesTheStepAndCtrlZTakesItBack) {
    const std::filesystem::path project = make_project("gantt_steps.qvp", with_steps);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;

    // The activities sheet: End goes to its Gantt column, where the first four bars carry a mark.
    std::vector<std::pair<int, int>> tops;
    EXPECT_TRUE(gantt_column_bars(c, 6, tops)) << "no bars in the Gantt column";
    std::vector<Mark> marks;
    ASSERT_TRUE(wait_until([&] {
        marks = marks_in(dpy(), c);
        return marks.size() >= 4;
    })) << "no step marks: " << marks.size();
    shot("column-with-steps");
    EXPECT_EQ(marks.size(), 4u) << "only the four activities with steps carry marks";

    // The second mark's bar: ten days long, the mark half way along it.
    const Mark m = marks[1];
    const int y = m.y + 3; // inside the mark, on the bar
    const std::pair<int, int> bar = bar_run_at(dpy(), c, m.x, y, {step_mark, step_outline});
    ASSERT_GT(bar.second - bar.first, 30) << "the bar is too short to drag on";
    EXPECT_NEAR(m.x, (bar.first + bar.second) / 2, 3) << "the mark stands half way along its bar";
    const int day = static_cast<int>(std::lround((bar.second - bar.first + 1) / 10.0));
    const auto mark_at = [&](int x, const char* what) {
        std::vector<Mark> now;
        const bool ok = wait_until([&] {
            now = marks_in(dpy(), c);
            return now.size() >= 2 && std::abs(now[1].x - x) <= 2;
        });
        EXPECT_TRUE(ok) << what << ": the mark stands at " << (now.size() >= 2 ? now[1].x : -1) << ", not " << x;
        return ok;
    };

    // The bar selected first, as a planner clicks it; then its mark dragged three days on.
    input().click(c.x + bar.first + day, c.y + y);
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click with the press
    input().press(c.x + m.x, c.y + y);
    input().move(c.x + m.x + 1, c.y + y);
    input().move(c.x + m.x + 3 * day, c.y + y);
    mark_at(m.x + 3 * day, "the mark follows the mouse");
    shot("step-dragging");
    input().key("Escape");
    mark_at(m.x, "Escape puts the step back");
    input().release();
    // The mark stood there before the release: it is looked at once the program has taken it.
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    mark_at(m.x, "the release after Escape");

    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + m.x, c.y + y);
    input().move(c.x + m.x + 1, c.y + y);
    input().move(c.x + m.x + day, c.y + y);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    input().move(c.x + m.x + 3 * day, c.y + y);
    input().release();
    mark_at(m.x + 3 * day, "the step moved three days");
    shot("step-dragged");
    // A second drag, one day on.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const int now_x = m.x + 3 * day;
    input().drag(c.x + now_x, c.y + y, c.x + now_x + day, c.y + y);
    mark_at(m.x + 4 * day, "the step moved one more day");
    shot("step-dragged-again");
    // Ctrl+Z takes each drag back, and the column shows it by itself.
    input().key("ctrl+z");
    mark_at(m.x + 3 * day, "Ctrl+Z takes the last drag back");
    input().key("ctrl+z");
    mark_at(m.x, "Ctrl+Z takes the first drag back");
    shot("steps-undone");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
