// Scheduling as a planner meets it on a real X server, from a fresh start: a blank project, three
// activities typed into the sheet and linked by picking each one's predecessor, then "Calcola
// programma" from the Operations menu: the successors move after their predecessors, and the Gantt
// column draws the critical bars in the critical colour.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <cctype>
#include <cstdlib>

namespace x11test {
namespace {

constexpr unsigned long critical_pixel = 0xC82828; // RGB(200, 40, 40)

// A date cell of February 2026 on the given day (the day and month may come in either order).
bool shows_february(const std::string& cell, int day) {
    const std::vector<int> n = numbers_in(cell);
    return n.size() >= 3 && (n[2] == 2026 || n[2] == 26) &&
           ((n[0] == day && n[1] == 2) || (n[0] == 2 && n[1] == day));
}

class ScheduleJourney : public OnDisplay {
protected:
    static std::size_t count_pixels(const std::vector<unsigned long>& px, unsigned long colour) {
        return static_cast<std::size_t>(std::count(px.begin(), px.end(), colour));
    }
    enum : std::size_t { c_code, c_name, c_start, c_end, c_duration, c_predecessors };
};

} // namespace

TEST_P(ScheduleJourney, ThreeActivitiesLinkedByPickingMoveWhenTheProgrammeIsCalculated) {
    start_program();
    const std::optional<Top_window> main = new_blank_project();
    ASSERT_TRUE(main);
    const int x = main->client.x + main->client.w * 3 / 4, y = main->client.y + main->client.h / 2;
    ASSERT_TRUE(wait_until([&] {
        return distinct_colours(dpy(), Box{x - 100, main->client.y + 40, 200, 60}) > 2;
    })) << "no project window appeared";

    // Alpha from Monday 2 February 2026 for 5 days, Bravo typed on 3 March for 3, Charlie on 5 May for
    // 4; each picks the one before as its predecessor.
    input().click(x, y);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(add_journey_row(i, false));
        const auto rows = rows_when([&](const auto& r) {
            return r.size() == i + 1 && cell(r, i, c_name) == journey_activities[i].name;
        });
        ASSERT_EQ(rows.size(), i + 1) << "the sheet does not show " << journey_activities[i].name;
    }
    const auto before = rows_when([&](const auto& r) { return cell(r, 2, c_predecessors) == "Bravo"; });
    shot("linked-not-scheduled");
    EXPECT_EQ(cell(before, 1, c_predecessors), "Alpha");
    EXPECT_FALSE(shows_february(cell(before, 1, c_start), 9)) << "Bravo moved before any calculation";
    // The bars are in the sheet's last column, which the explorer's tree may push out of view.
    input().key("End");
    ASSERT_TRUE(wait_ready());
    const Box whole{main->client.x, main->client.y, main->client.w, main->client.h};
    const std::size_t red_before = count_pixels(screen_pixels(dpy(), whole), critical_pixel);

    // "Calcola programma" follows "Show watch sheet": eleven up from the Operations menu's end.
    {
        const std::set<Window> known = known_windows();
        input().key("alt+o");
        const std::optional<Top_window> menu = wait_new_window(known);
        ASSERT_TRUE(menu) << "Alt+O opened no menu";
        input().key("End");
        for (int i = 0; i < 11; ++i)
            input().key("Up");
        shot("calcola-programma-chosen");
        input().key("Return");
        EXPECT_TRUE(wait_gone(menu->id));
    }

    // Bravo: Monday 9 to Wednesday 11 February, after Alpha's Friday; Charlie: Thursday 12 to Tuesday 17.
    const auto after = rows_when([&](const auto& r) {
        return shows_february(cell(r, 1, c_start), 9) && shows_february(cell(r, 2, c_start), 12);
    });
    shot("scheduled");
    EXPECT_TRUE(shows_february(cell(after, 0, c_start), 2)) << "Alpha, driven by no link, stays";
    EXPECT_TRUE(shows_february(cell(after, 1, c_start), 9)) << "Bravo starts " << cell(after, 1, c_start);
    EXPECT_TRUE(shows_february(cell(after, 1, c_end), 11)) << "Bravo ends " << cell(after, 1, c_end);
    EXPECT_EQ(cell(after, 1, c_duration), "3") << "Bravo keeps its working days";
    EXPECT_TRUE(shows_february(cell(after, 2, c_start), 12)) << "Charlie starts " << cell(after, 2, c_start);
    EXPECT_TRUE(shows_february(cell(after, 2, c_end), 17)) << "Charlie ends " << cell(after, 2, c_end);

    // The chain is the critical path: its bars turn to the critical colour.
    std::size_t red_after = 0;
    EXPECT_TRUE(wait_until([&] {
        red_after = count_pixels(screen_pixels(dpy(), whole), critical_pixel);
        return red_after > red_before + 50;
    })) << "critical colour: "
        << red_before << " pixels before, " << red_after << " after";
    shot("critical-bars");
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ScheduleJourney, ::testing::Values(false, true), manager_name);

} // namespace x11test
