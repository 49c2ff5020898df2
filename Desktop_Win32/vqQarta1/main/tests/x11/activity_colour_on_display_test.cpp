// An activity's colour on a real X server: the activity's sheet has a "Colore" page with a colour field
// and a palette under it. The field shows the colour as a swatch; its button drops the colour popup,
// whose cell picked there becomes the activity's colour; a click on a palette cell writes that colour,
// and the field shows it at once.
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

// Two activities; the second has a colour no palette cell has (red 201, green 73, blue 155).
const std::string coloured_activities = scavo_and_getto("", "a.Color = 10176969\n");

class ActivityColourOnDisplay : public OnDisplay {};

TEST_P(ActivityColourOnDisplay, TheColourFieldAndThePaletteSetTheActivitysColour) {
    const std::optional<Top_window> main =
        open_project_window(make_project("colours.qvp", coloured_activities));
    ASSERT_TRUE(main);
    ASSERT_TRUE(show_page(*main, 1)) << "the activities' entry was not chosen";
    const Box band = sheet_name_band(main->client);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    // Mark as complete, Colour, Copy name, Remind me, Compare notes, Details..., Open, Add a step, Steps...
    std::optional<Top_window> sheet = operation_window_on_second_row(band, 8, "Passi");
    ASSERT_TRUE(sheet) << "\"Passi...\" opened no sheet";
    ASSERT_TRUE(wait_ready());
    sheet = again(sheet->id);
    ASSERT_TRUE(sheet);
    const Box& d = sheet->client;
    // The "Colore" tab, right of "Passi".
    input().click(d.x + 140, d.y + 45);
    ASSERT_TRUE(wait_ready());
    shot("colour-page");
    // The field's swatch: the activity's colour.
    Extent red{};
    ASSERT_TRUE(wait_until([&] {
        red = colour_extent(dpy(), d, 0xC9499B);
        return red.count > 100;
    })) << "the colour field shows no swatch of the activity's colour";
    // The palette's primary swatch below has the colour too: the field is the part of it on the first
    // rows that show it.
    red = colour_extent(dpy(), Box{d.x, red.top, d.w, 16}, 0xC9499B);
    ASSERT_GT(red.count, 100);
    const int field_left = red.left - 1, field_top = red.top - 1;
    const Box field{field_left, field_top, 120, 22};
    // Its button stands right of the swatch, as wide as the field is high.
    const int field_height = red.height() + 3;
    const int button_x = red.right + 1 + field_height / 2, button_y = red.top + red.height() / 2;
    std::set<Window> known = known_windows();
    input().click(button_x, button_y);
    const std::optional<Top_window> popup = wait_new_window(known);
    shot("after-button");
    ASSERT_TRUE(popup) << "the button dropped no colour popup";
    shot("colour-popup");
    // Green: row 1, column 5 of the grid of 25-pixel cells 5 apart from (15, 10).
    input().click(popup->client.x + 15 + 5 * 30 + 12, popup->client.y + 10 + 30 + 12);
    ASSERT_TRUE(wait_gone(popup->id)) << "a picked cell left the popup open";
    ASSERT_TRUE(wait_ready());
    shot("colour-green");
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), field, 0x00FF00).count > 100; }))
        << "the field does not show the green picked";
    EXPECT_EQ(colour_extent(dpy(), field, 0xC9499B).count, 0) << "the old colour stayed";

    // The palette's first colour cell: the palette starts 86 pixels left of the field and 34 below it,
    // its colours 63 pixels into it.
    const Box first_cell{field_left - 86 + 63 + 3, field_top + 34 + 2 + 3, 4, 4};
    const std::vector<unsigned long> cell = screen_pixels(dpy(), first_cell);
    ASSERT_FALSE(cell.empty());
    const unsigned long picked = cell.front();
    ASSERT_NE(picked, 0x00FF00ul);
    input().click(first_cell.x + 1, first_cell.y + 1);
    ASSERT_TRUE(wait_ready());
    shot("colour-palette");
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), field, picked).count > 100; }))
        << "the field does not show the palette's colour";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ActivityColourOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
