// The column editor on a real X server holds the program while it is open: the sheet it was opened from
// answers no right button until "Anuluj" closes the editor, and then answers again. Its buttons take the
// mouse: "New" and "OK" give the sheet one more column.
#include "walk_support.h"
#include "x_fixture.h"

#include <string>

namespace x11test {
namespace {

class ColumnEditorModalOnDisplay : public OnDisplay {};

TEST_P(ColumnEditorModalOnDisplay, TheSheetWaitsWhileTheEditorIsOpenAndAnswersAgainAfterAnuluj) {
    const std::filesystem::path project = make_project("modal.qvp", coded_activities(20, "M"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const int rows_top = sheet_rows_below_header(*main);
    ASSERT_GE(rows_top, 0);
    // The middle of the sheet's header band, right of the explorer.
    const int header_x = (explorer_right(*main) + main->client.right()) / 2;
    const int header_y = main->client.y + rows_top - 8;
    const std::optional<Top_window> editor = column_editor_from_header(*main, rows_top, column_editor_title);
    shot("editor-open");
    ASSERT_TRUE(editor);
    const Box e = column_editor_client(*editor);
    ASSERT_FALSE(header_x >= e.x && header_x < e.right() && header_y >= e.y && header_y < e.bottom())
        << "the editor covers the sheet's header";

    // Once the program has handled the right button, a menu it brought would show.
    const std::set<Window> known = known_windows();
    input().click(header_x, header_y, 3);
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(
        wait_window([&](const Top_window& w) { return !known.count(w.id); }, std::chrono::milliseconds(1000)))
        << "the sheet took the right button under the editor";
    shot("sheet-while-editor-open");
    ASSERT_TRUE(again(editor->id)) << "the right button on the sheet closed the editor";

    input().click(e.right() - (700 - 455), e.bottom() - (373 - 340 - 8)); // "Anuluj"
    ASSERT_TRUE(wait_gone(editor->id)) << "Anuluj left the editor open";
    ASSERT_TRUE(wait_ready());
    const std::optional<Top_window> menu = context_menu_at(header_x, header_y);
    shot("sheet-after-anuluj");
    EXPECT_TRUE(menu) << "the sheet did not answer the right button again after the editor closed";
    if (menu)
        input().key("Escape");
    EXPECT_TRUE(program_running());
}

TEST_P(ColumnEditorModalOnDisplay, NewAndOkGiveTheSheetOneMoreColumn) {
    const std::filesystem::path project = make_project("new_column.qvp", coded_activities(20, "N"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    std::size_t cells = 0;
    const std::optional<Top_window> editor = column_editor_over_rows(*main, 20, cells);
    ASSERT_TRUE(editor);
    const Box e = column_editor_client(*editor);
    // The first column's caption cell, then "New" (its window 700 wide: 110 to 40 from the right edge,
    // 120 to 137 from the top) and "OK".
    input().click(e.x + 200, e.y + 30 + 19 + 8);
    input().click(e.x + 700 - 75, e.y + 128);
    ASSERT_TRUE(wait_ready());
    shot("new-column");
    input().click(e.right() - (700 - 365), e.bottom() - (373 - 340 - 8)); // "OK"
    ASSERT_TRUE(wait_gone(editor->id)) << "OK left the editor open";

    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    const Sheet_rows after = rows_of_cells(cells + 1);
    shot("sheet-after-ok");
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0].size(), cells + 1) << "the sheet did not get the new column";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ColumnEditorModalOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
