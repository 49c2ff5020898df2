// Clicks with Shift or Ctrl held on the activities spreadsheet on a real X server: on the current start
// date they open its calendar as a plain click does (the modifiers choose how a cell is selected, not
// whether the current cell's popup opens).
#include "walk_support.h"
#include "x_fixture.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace x11test {

TEST_P(OnDisplay, ShiftOrCtrlClickOnTheCurrentDateOpensItsCalendar) {
    const std::filesystem::path project = make_project("click_modifiers.qvp", numbered_activities(20));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    to_start_column(c);
    // The calendar a key opens shows where the current date cell is: just above its right corner.
    std::set<Window> known = known_windows();
    input().key("space");
    const std::optional<Top_window> calendar = wait_new_window(known);
    ASSERT_TRUE(calendar) << "no calendar opened on the date cell";
    const Box beside = calendar->outer;
    input().key("Escape");
    ASSERT_TRUE(wait_gone(calendar->id));
    for (const std::string modifiers : {"", "ctrl", "shift"}) {
        // Apart by more than the double-click time: each press is a click of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        known = known_windows();
        input().click_with(modifiers, beside.x + beside.w - 12, beside.y - 6);
        const std::optional<Top_window> clicked = wait_new_window(known);
        ASSERT_TRUE(clicked) << modifiers << "+click on the current date opened no calendar";
        EXPECT_EQ(clicked->title, calendar->title) << describe(*clicked);
        shot("calendar-" + modifiers);
        input().key("Escape");
        EXPECT_TRUE(wait_gone(clicked->id)) << "Escape closes the calendar";
    }
}

} // namespace x11test
