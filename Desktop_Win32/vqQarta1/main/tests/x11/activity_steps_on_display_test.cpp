// An activity's steps on a real X server: the activity's "Passi..." operation shows its pages in a sheet,
// whose steps page lists the steps in a data grid; a name typed over in a step's cell renames the step.
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

// Two activities; the second has two steps.
const std::string stepped_activities = scavo_and_getto(", s", "s = a.Steps.CreateNewElement()\n"
                                                              "s.Name = \"Armatura\"\n"
                                                              "s = a.Steps.CreateNewElement()\n"
                                                              "s.Name = \"Casseri\"\n");

// Which pixels are dark (text).
std::vector<bool> dark_of(const std::vector<int>& grey) {
    std::vector<bool> dark;
    dark.reserve(grey.size());
    for (int g : grey)
        dark.push_back(g < 120);
    return dark;
}

class ActivityStepsOnDisplay : public OnDisplay {};

TEST_P(ActivityStepsOnDisplay, AStepsNameTypedOverInItsCellRenamesIt) {
    const std::optional<Top_window> main = open_project_window(make_project("steps.qvp", stepped_activities));
    ASSERT_TRUE(main);
    ASSERT_TRUE(show_page(*main, 1)) << "the activities' entry was not chosen";
    const Box band = sheet_name_band(main->client);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    // Mark as complete, Colour, Copy name, Remind me, Compare notes, Details..., Open, Add a step, Steps...
    std::optional<Top_window> sheet = operation_window_on_second_row(band, 8, "Passi", "operations-menu");
    ASSERT_TRUE(sheet) << "\"Passi...\" opened no sheet";
    ASSERT_TRUE(wait_ready());
    sheet = again(sheet->id);
    ASSERT_TRUE(sheet);
    shot("sheet");
    const Box& d = sheet->client;
    // The "Passi" tab, right of the activity's own; the first step's name below the titles.
    input().click(d.x + 88, d.y + 45);
    ASSERT_TRUE(wait_ready());
    shot("steps-page");
    const Box cell{d.x + 60, d.y + 97, 110, 14};
    const std::vector<int> before = grey_levels(dpy(), cell);
    input().click(cell.x + 40, cell.y + cell.h / 2);
    input().key("F2");
    input().key("End");
    input().type(" 2");
    input().key("Return");
    ASSERT_TRUE(wait_ready());
    shot("step-renamed");
    const std::vector<int> renamed = grey_levels(dpy(), cell);
    EXPECT_NE(renamed, before) << "the step's cell shows no new name";
    // Its text, inside the frame that marks the current cell.
    const Box inner{cell.x + 3, cell.y + 2, cell.w - 6, cell.h - 4};
    const std::vector<bool> renamed_text = dark_of(grey_levels(dpy(), inner));

    // The sheet closed and shown again: the step keeps its new name.
    input().click(d.x + 305, d.y + 287); // "Chiudi"
    ASSERT_TRUE(wait_gone(sheet->id)) << "Chiudi left the sheet open";
    sheet = operation_window_on_second_row(band, 8, "Passi");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(wait_ready());
    input().click(d.x + 88, d.y + 45);
    ASSERT_TRUE(wait_ready());
    shot("steps-again");
    EXPECT_EQ(dark_of(grey_levels(dpy(), inner)), renamed_text) << "the step lost its new name";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ActivityStepsOnDisplay, ::testing::Values(false), manager_name);

} // namespace
} // namespace x11test
