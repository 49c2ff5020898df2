// A dictionary-box cell of the activities sheet on a real X server: a letter typed on an activity's
// start location starts the typing and a list of the project's locations holding the word shows under
// the cell, narrowing with each letter; Down enters it and Enter takes the location, which the sheet then
// shows and copies. The end location is taken with a click on the list.
#include "planner_journey.h"
#include "x_fixture.h"

#include <set>
#include <string>
#include <vector>

namespace x11test {

TEST_P(OnDisplay, TheStartLocationIsTypedWithTheLocationsListNarrowingToTheWord) {
    const std::filesystem::path project = make_project(
        "places.qvp", "dim i, a, l\n" + named_locations({"Bridge pier", "Tunnel portal", "Tunnel shaft"}) +
                          "for i = 1 to 20\n"
                          "  a = self.Activities.CreateNewElement()\n"
                          "  a.Code = \"A\" & i\n"
                          "  a.Name = \"Activity \" & i\n"
                          "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    input().key("ctrl+Home");
    // Code, Name, Start, End, Duration, Predecessors, then the start location.
    input().key("Home");
    for (int i = 0; i < 6; ++i)
        input().key("Right");
    const std::set<Window> known = known_windows();
    input().type("e");
    const std::optional<Top_window> list = wait_new_window(known);
    ASSERT_TRUE(list) << "no list of locations showed under the typed cell";
    shot("typed-e");
    // Under the cell and whole on the screen, however near the window's edge the cell stands.
    EXPECT_TRUE(list->client.inside(screen())) << describe(*list);
    EXPECT_GT(list->client.y, main->client.y) << describe(*list);
    EXPECT_GT(distinct_colours(dpy(), list->client), 2) << "the list is painted";
    const int three_high = list->outer.h;
    // "el": the bridge goes, both tunnel places stay.
    input().type("l");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(list->id);
        return now && now->outer.h < three_high;
    })) << "the list did not narrow to the word";
    shot("typed-el");
    // Down enters the list on its first place; Down again lights the second, Enter takes it.
    input().key("Down");
    input().key("Down");
    shot("in-the-list");
    input().key("Return");
    EXPECT_TRUE(wait_gone(list->id)) << "taking a location closes the list";
    shot("location-taken");
    // The current row, copied: its start location is the place taken.
    std::string copied;
    EXPECT_TRUE(wait_until([&] {
        input().key("ctrl+c");
        const std::optional<std::string> text = clipboard_text(dpy(), std::chrono::seconds(2));
        copied = text.value_or("");
        for (const std::vector<std::string>& row : rows_of(copied))
            if (row.size() > 6 && row[0] == "A1" && row[6] == "Tunnel shaft")
                return true;
        return false;
    })) << "the first activity's start location is not the one taken: "
        << copied;

    // The end location beside it is taken with the mouse: a click on the one place the word offers.
    input().key("Right");
    const std::set<Window> before_b = known_windows();
    input().type("b");
    const std::optional<Top_window> one = wait_new_window(before_b);
    ASSERT_TRUE(one) << "no list of locations showed for the end location";
    shot("typed-b");
    // The list's one row lies under its column's caption.
    input().click(one->client.x + one->client.w / 2, one->client.y + one->client.h - 12);
    EXPECT_TRUE(wait_gone(one->id)) << "a click on a location closes the list";
    shot("location-clicked");
    EXPECT_TRUE(wait_until([&] {
        input().key("ctrl+c");
        const std::optional<std::string> text = clipboard_text(dpy(), std::chrono::seconds(2));
        copied = text.value_or("");
        for (const std::vector<std::string>& row : rows_of(copied))
            if (row.size() > 7 && row[0] == "A1" && row[6] == "Tunnel shaft" && row[7] == "Bridge pier")
                return true;
        return false;
    })) << "the clicked end location is not the activity's: "
        << copied;
    EXPECT_TRUE(program_running());
}

} // namespace x11test
