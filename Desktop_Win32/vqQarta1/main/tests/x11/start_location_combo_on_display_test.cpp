// The start location of an activity typed into its "Details..." dialog on a real X server: the field
// edits its text in place, a location's name typed there and Enter move the activity to that location,
// and a name no location has leaves it where it was.
#include "x_fixture.h"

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
    const std::optional<Top_window> menu = operations_menu_on_second_row(band);
    ASSERT_TRUE(menu) << "Alt+O opened no operations menu";
    for (int i = 0; i < 5; ++i)
        input().key("Down");
    const std::set<Window> known = known_windows();
    input().key("Return");
    std::optional<Top_window> dialog = wait_new_window_titled(known, "Details");
    ASSERT_TRUE(dialog) << "the operations menu brought no \"Details\" dialog";
    ASSERT_TRUE(wait_ready());
    dialog = again(dialog->id);
    ASSERT_TRUE(dialog);
    shot("details-dialog");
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

INSTANTIATE_TEST_SUITE_P(X, StartLocationOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
