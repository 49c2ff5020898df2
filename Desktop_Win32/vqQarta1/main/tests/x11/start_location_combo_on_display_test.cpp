// The start location of an activity typed into its "Details..." dialog on a real X server: the field
// edits its text in place, a location's name typed there and Enter move the activity to that location,
// and a name no location has leaves it where it was. Its calendar is picked from the project's calendars
// in the box beside the code.
#include "x_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace x11test {
namespace {

class StartLocationOnDisplay : public OnDisplay {};

TEST_P(StartLocationOnDisplay, ALocationsNameTypedIntoTheFieldMovesTheActivity) {
    const std::optional<Top_window> main =
        open_project_window(make_project("places.qvp", two_place_activities));
    ASSERT_TRUE(main);
    ASSERT_TRUE(show_page(*main, 1)) << "the activities' entry was not chosen";
    const Box band = sheet_name_band(main->client);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    // The second activity starts at "Portal".
    const std::optional<Top_window> dialog = details_dialog_on_second_row(band);
    ASSERT_TRUE(dialog);
    const Box& d = dialog->client;
    // The field, right of its label under the dates: up from the dialog's bottom edge (its buttons stand
    // further right), the first white run down the field's left part.
    const std::vector<int> down = grey_levels(dpy(), Box{d.x + 200, d.y, 1, d.h});
    int bottom = static_cast<int>(down.size()) - 1;
    while (bottom > 0 && down[static_cast<std::size_t>(bottom)] < 250)
        --bottom;
    int top = bottom;
    while (top > 0 && down[static_cast<std::size_t>(top - 1)] >= 250)
        --top;
    ASSERT_GE(bottom - top, 8) << "no field found";
    const Box field{d.x + 170, d.y + top, 150, bottom - top + 1};
    const std::vector<int> at_portal = grey_levels(dpy(), field);

    const auto type_into_field = [&](const std::string& text) {
        input().click(field.x + 40, field.y + field.h / 2);
        input().type(text);
        shot("typed-" + text);
        input().key("Return");
        ASSERT_TRUE(wait_ready());
    };
    type_into_field("Pier");
    shot("at-pier");
    const std::vector<int> at_pier = grey_levels(dpy(), field);
    EXPECT_NE(at_pier, at_portal) << "the field does not show the location typed";
    type_into_field("Nowhere");
    EXPECT_EQ(grey_levels(dpy(), field), at_pier) << "a name no location has moved the activity";
    EXPECT_TRUE(program_running());
}

// The calendar box beside the code, on a project of two calendars: a click drops the list of the
// project's calendars by name under the box (with the empty row for none, the current choice), a click
// on the last one picks it, and the box shows its name; taken with OK, the activity keeps it when its
// "Details..." open again.
TEST_P(StartLocationOnDisplay, TheCalendarBoxListsTheProjectsCalendarsAndShowsThePick) {
    const std::optional<Top_window> main = open_project_window(
        make_project("calendars.qvp", two_place_activities + "\ndim c\n"
                                                             "c = self.Calendars.CreateNewElement()\n"
                                                             "c.Name = \"Standard\"\n"
                                                             "c = self.Calendars.CreateNewElement()\n"
                                                             "c.Name = \"Turni\"\n"));
    ASSERT_TRUE(main);
    ASSERT_TRUE(show_page(*main, 1)) << "the activities' entry was not chosen";
    const Box band = sheet_name_band(main->client);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    const auto open_details = [&]() -> std::optional<Top_window> {
        if (!operations_menu_on_second_row(band))
            return std::nullopt;
        for (int i = 0; i < 5; ++i)
            input().key("Down");
        const std::set<Window> known = known_windows();
        input().key("Return");
        const std::optional<Top_window> dialog = wait_new_window_titled(known, "Details");
        if (!dialog || !wait_ready())
            return std::nullopt;
        return again(dialog->id);
    };
    std::optional<Top_window> dialog = open_details();
    ASSERT_TRUE(dialog) << "the operations menu brought no \"Details\" dialog";
    const std::optional<Box> combo = control_box(*dialog, "ComboBoxWndClass", 16);
    ASSERT_TRUE(combo) << describe_reported(*dialog);
    // The box's text, left of its arrow.
    const Box face{combo->x + 2, combo->y + 3, combo->w - 24, combo->h - 6};
    const std::vector<int> none = grey_levels(dpy(), face);

    std::set<Window> known = known_windows();
    input().click(combo->x + combo->w / 2, combo->y + combo->h / 2);
    const std::optional<Top_window> list = wait_new_window(known);
    ASSERT_TRUE(list) << "the calendar box opened no list";
    ASSERT_TRUE(wait_ready());
    shot("calendars-listed");
    EXPECT_TRUE(list->override_redirect) << "the list is no drop-down";
    EXPECT_LE(std::abs(list->outer.x - combo->x), 2) << "the list does not drop under the box";
    EXPECT_LE(std::abs(list->outer.y - combo->bottom()), 2) << "the list does not drop under the box";
    // Under its header, the two calendars' names (the empty row has none).
    const std::vector<int> lines = text_lines_in(list->client);
    ASSERT_GE(lines.size(), 3u) << "the list does not show the two calendars";
    input().click(list->client.x + 20, lines.back());
    ASSERT_TRUE(wait_gone(list->id)) << "the list stayed open";
    ASSERT_TRUE(wait_ready());
    shot("calendar-picked");
    const std::vector<int> picked = grey_levels(dpy(), face);
    EXPECT_NE(picked, none) << "the box does not show the calendar picked";

    // OK takes it; the activity's details show it again.
    input().key("Return");
    ASSERT_TRUE(wait_gone(dialog->id)) << "Enter did not close the dialog";
    dialog = open_details();
    ASSERT_TRUE(dialog) << "the details did not open again";
    shot("details-again");
    const std::optional<Box> again_box = control_box(*dialog, "ComboBoxWndClass", 16);
    ASSERT_TRUE(again_box);
    const Box face_again{again_box->x + 2, again_box->y + 3, again_box->w - 24, again_box->h - 6};
    // Its name in dark letters: the box has no focus now.
    const std::vector<int> shown = grey_levels(dpy(), face_again);
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](int g) { return g < 128; }), 10)
        << "the activity lost its calendar";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, StartLocationOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
