// The column editor's buttons on a real X server: a button pressed and left before the release does
// nothing, so "Anuluj" pressed, left and released keeps the editor open; pressed and released on it, it
// closes the editor, and the sheet answers again.
#include "walk_support.h"
#include "x_fixture.h"

#include <string>

namespace x11test {
namespace {

class ColumnEditorButtonsOnDisplay : public OnDisplay {};

TEST_P(ColumnEditorButtonsOnDisplay, AButtonLeftBeforeTheReleaseDoesNothing) {
    const std::filesystem::path project = make_project("buttons.qvp", coded_activities(20, "M"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const int rows_top = sheet_rows_below_header(*main);
    ASSERT_GE(rows_top, 0);
    const std::optional<Top_window> editor = column_editor_from_header(*main, rows_top, column_editor_title);
    ASSERT_TRUE(editor);
    const Box e = column_editor_client(*editor);
    // "Anuluj", right of "OK" at the bottom of the editor's client area.
    const int anuluj_x = e.right() - (700 - 455), anuluj_y = e.bottom() - (373 - 340 - 8);

    input().move(anuluj_x, anuluj_y);
    input().press(anuluj_x, anuluj_y);
    // Off the button while it is down: the release then finds no pressed button.
    input().move(anuluj_x, anuluj_y - 60);
    input().release();
    ASSERT_TRUE(wait_ready());
    shot("anuluj-left-before-release");
    ASSERT_TRUE(again(editor->id)) << "a release off \"Anuluj\" closed the editor";

    input().click(anuluj_x, anuluj_y);
    EXPECT_TRUE(wait_gone(editor->id)) << "a click on \"Anuluj\" left the editor open";
    ASSERT_TRUE(wait_ready());
    const std::optional<Top_window> menu =
        context_menu_at((explorer_right(*main) + main->client.right()) / 2, main->client.y + rows_top - 8);
    EXPECT_TRUE(menu) << "the sheet did not answer again after the editor closed";
    if (menu)
        input().key("Escape");
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ColumnEditorButtonsOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
