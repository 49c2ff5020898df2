// The column editor's saved presets on a real X server: a preset saved through "Save as..." and its
// name dialog is offered again by the preset combo's list, and choosing it there brings its columns
// back after they were changed; "OK" gives them to the sheet.
#include "walk_support.h"
#include "x_fixture.h"

#include <string>

namespace x11test {
namespace {

constexpr const char* name_dialog_title = "Nome Default";

class ColumnPresetsOnDisplay : public OnDisplay {};

TEST_P(ColumnPresetsOnDisplay, APresetSavedUnderANameIsChosenAgainFromTheCombosList) {
    const std::filesystem::path project = make_project("presets.qvp", coded_activities(20, "P"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    std::size_t cells = 0;
    const std::optional<Top_window> editor = column_editor_over_rows(*main, 20, cells);
    ASSERT_TRUE(editor);
    std::set<Window> known;
    const Box e = column_editor_client(*editor);

    // One more column ("New": 110 to 40 from the right edge of the 700 wide window, 120 to 137 down),
    // saved under a name ("Save as...": 470 to 540 across, 7 to 24 down).
    input().click(e.x + 200, e.y + 30 + 19 + 8);
    input().click(e.x + 700 - 75, e.y + 128);
    ASSERT_TRUE(wait_ready());
    known = known_windows();
    input().click(e.x + 505, e.y + 15);
    const std::optional<Top_window> name = wait_new_window_titled(known, name_dialog_title);
    shot("name-dialog");
    ASSERT_TRUE(name) << "Save as... asked for no name";
    input().type("mio");
    input().key("Return");
    ASSERT_TRUE(wait_gone(name->id)) << "the name dialog stayed";

    // The new column goes again ("Delete" at the right, 145 to 162 down), then the saved preset is
    // chosen from the combo's list (230 to 380 across, 7 to 24 down): it brings the column back.
    input().click(e.x + 700 - 75, e.y + 153);
    ASSERT_TRUE(wait_ready());
    known = known_windows();
    input().click(e.x + 300, e.y + 15);
    const std::optional<Top_window> list = wait_new_window(known);
    shot("preset-list");
    ASSERT_TRUE(list) << "the preset combo opened no list";
    // The presentation's own presets follow the repository's: the one saved last is the list's last.
    input().key("End");
    input().key("Return");
    ASSERT_TRUE(wait_gone(list->id)) << "the preset list stayed open";
    ASSERT_TRUE(wait_ready());
    shot("preset-chosen");

    input().click(e.right() - (700 - 365), e.bottom() - (373 - 340 - 8)); // "OK"
    ASSERT_TRUE(wait_gone(editor->id)) << "OK left the editor open";
    input().click(c.x + x, c.y + c.h / 2);
    const Sheet_rows after = rows_of_cells(cells + 1);
    shot("sheet-after-ok");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].size(), cells + 1) << "the preset chosen from the list did not bring its column back";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ColumnPresetsOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
