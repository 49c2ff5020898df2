// The settings of the activities sheet on a real X server: its header menu's last entry opens the column
// editor, a caption typed there and "OK" change the sheet's header, and "Anuluj" leaves it as it was.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace x11test {
namespace {

// The first line from the top, in a strip around x, that is white across: where the sheet's rows
// start below its header band.
int first_white_line(const std::vector<int>& grey, int width, int height, int x) {
    for (int y = 0; y + 4 < height; ++y) {
        int n = 0;
        for (int dx = -30; dx < 30; ++dx)
            n += grey[static_cast<std::size_t>(y * width + x + dx)] > 250 ? 1 : 0;
        if (n > 55)
            return y;
    }
    return -1;
}

class ColumnEditorOnDisplay : public OnDisplay {
protected:
    // Right button on the sheet's header, the menu's last entry: the editor.
    std::optional<Top_window> open_editor(const Box& header) {
        const std::set<Window> known = known_windows();
        const std::optional<Top_window> menu =
            context_menu_at(header.x + header.w / 2, header.y + header.h / 2);
        shot("header-menu");
        if (!menu)
            return std::nullopt;
        input().key("End");
        input().key("Return");
        return wait_new_window_titled(known, column_editor_title);
    }
    // The first row's caption cell of the editor's column pane, edited as a user does.
    void type_first_caption(const Top_window& editor, const std::string& text) {
        const Box c = column_editor_client(editor);
        // The column pane starts at x 170, y 30 (a fifth of the width plus 30); its header band is about
        // 19 pixels deep and a row 17.
        input().click(c.x + 200, c.y + 30 + 19 + 8);
        type_into_current_cell(text);
    }
    void click_button(const Top_window& editor, int from_right, int from_bottom) {
        const Box c = column_editor_client(editor);
        input().click(c.right() - from_right, c.bottom() - from_bottom);
    }
};

TEST_P(ColumnEditorOnDisplay, ACaptionChangedInTheEditorShowsInTheSheetAndAnulujLeavesIt) {
    const std::filesystem::path project = make_project("columns.qvp", coded_activities(20, "A"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    // A row away from the top becomes the current one: the first row is white then, below the header.
    input().click(c.x + x, c.y + c.h / 2);
    // The header band is found once the sheet shows its first row white near the top, the same on both
    // sides of the program's ready answer.
    const auto white_line = [&] {
        const std::vector<int> screen = grey_levels(dpy(), c);
        return screen.empty() ? -1 : first_white_line(screen, c.w, c.h, x);
    };
    int rows_top = -1;
    wait_until([&] {
        const int top = white_line();
        if (top <= 14 || top >= c.h / 3 || !wait_ready())
            return false;
        rows_top = white_line();
        return rows_top == top;
    });
    ASSERT_TRUE(rows_top > 14 && rows_top < c.h / 3) << "no header band found: rows from " << rows_top;
    // The header band across the whole sheet, right of the explorer where the program reports its edge.
    const int sheet_left = explorer_right(*main) - c.x + 2;
    ASSERT_GT(sheet_left, c.w / 5) << "no explorer left of the sheet";
    const Box header{c.x + sheet_left, c.y + rows_top - 14, c.w - 40 - sheet_left, 12};

    const std::vector<int> before = grey_levels(dpy(), header);
    std::optional<Top_window> editor = open_editor(header);
    shot("editor-open");
    ASSERT_TRUE(editor) << "the header menu's last entry opened no editor";
    EXPECT_LE(editor->client.w, 720) << "the sheet's settings open the small editor";
    type_first_caption(*editor, "Qx7 caption");
    shot("caption-typed");
    click_button(*editor, 700 - 365, 373 - 340 - 8); // "OK"
    ASSERT_TRUE(wait_gone(editor->id)) << "OK left the editor open";
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), header) != before; }))
        << "the sheet's header did not change";
    shot("sheet-after-ok");

    // The header as the program shows it once it has drawn all of the change.
    ASSERT_TRUE(wait_ready());
    const std::vector<int> changed = grey_levels(dpy(), header);
    editor = open_editor(header);
    ASSERT_TRUE(editor) << "the editor did not open again";
    type_first_caption(*editor, "Zz9");
    shot("second-edit");
    click_button(*editor, 700 - 455, 373 - 340 - 8); // "Anuluj"
    ASSERT_TRUE(wait_gone(editor->id)) << "Annulla left the editor open";
    // Once the program has done all it had to after Annulla, the header looks as before, and stays so.
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(
        wait_until([&] { return grey_levels(dpy(), header) != changed; }, std::chrono::milliseconds(800)))
        << "Annulla changed the sheet";
    shot("sheet-after-anuluj");
    EXPECT_TRUE(program_running());
}

TEST_P(ColumnEditorOnDisplay, ThePropertyTableListsWhatTheCurrentCellOfTheColumnsTableHasSet) {
    const std::filesystem::path project = make_project("properties.qvp");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The sheet's header band: the first white line below it starts the rows.
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    int rows_top = -1;
    wait_until([&] {
        const std::vector<int> screen = grey_levels(dpy(), c);
        const int top = screen.empty() ? -1 : first_white_line(screen, c.w, c.h, c.w * 3 / 4);
        const bool settled = top > 14 && top < c.h / 3 && top == rows_top;
        rows_top = top;
        return settled;
    });
    ASSERT_TRUE(rows_top > 14 && rows_top < c.h / 3);
    const std::optional<Top_window> editor = open_editor(
        Box{explorer_right(*main), c.y + rows_top - 14, c.right() - explorer_right(*main) - 40, 12});
    ASSERT_TRUE(editor) << "the header menu's last entry opened no editor";
    const Box e = column_editor_client(*editor);
    // The start of the property table's names, from the middle of the editor down past its last row; the
    // column header's caption stands further right.
    const Box names{e.x + 14, e.y + e.h / 2, 50, e.h / 2 - 40};
    // The first column's caption cell, then its first expression: the properties of the expression add
    // its source and destination expressions to those of the column itself.
    input().click(e.x + 200, e.y + 30 + 19 + 8);
    ASSERT_TRUE(wait_ready());
    shot("caption-cell");
    const int of_column = dark_bands(dpy(), names);
    input().click(e.x + 280, e.y + 30 + 19 + 8);
    ASSERT_TRUE(wait_ready());
    shot("expression-cell");
    EXPECT_GT(dark_bands(dpy(), names), of_column) << "the expression's own properties are not listed";
    input().click(e.x + 200, e.y + 30 + 19 + 8);
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(dark_bands(dpy(), names), of_column) << "back on the caption the list is the column's again";
    click_button(*editor, 700 - 455, 373 - 340 - 8); // "Anuluj"
    ASSERT_TRUE(wait_gone(editor->id));
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ColumnEditorOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
