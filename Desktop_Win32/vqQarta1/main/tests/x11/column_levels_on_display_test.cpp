// The column editor's data levels on a real X server: the project's "Modifica le colonne" operation opens
// the editor on the activities' presentation with its levels as the presentation collects its rows; an
// association chosen for the header cell and ">" add a level, and "OK" keeps it for the next opening.
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

class ColumnLevelsOnDisplay : public OnDisplay {
protected:
    // The editor's client area, below the caption the program draws when no window manager does.
    static Box editor_client(const Top_window& w) {
        const int caption = w.client.h > 480 ? w.client.h - 473 : 0;
        return Box{w.client.x, w.client.y + caption, w.client.w, w.client.h - caption};
    }
    // "Operazioni", its last but one entry: the full editor over the activities' presentation.
    std::optional<Top_window> open_editor(const Top_window& main) {
        point_at(main);
        std::set<Window> known = known_windows();
        input().key("alt+o");
        const std::optional<Top_window> menu = wait_new_window(known);
        if (!menu)
            return std::nullopt;
        shot("operations-menu");
        known = known_windows();
        input().key("End");
        input().key("Up");
        input().key("Return");
        return wait_new_window_titled(known, column_editor_title);
    }
    // The "Tree definition" column of the column pane, from its header band down: the pane starts at x
    // 230, y 30 of the client; its "No" column is about 30 pixels wide.
    static Box tree_strip(const Box& e) { return Box{e.x + 270, e.y + 32, 150, 19 + 17 * 8}; }
    void click_in(const Box& e, int x, int y) { input().click(e.x + x, e.y + y); }
};

TEST_P(ColumnLevelsOnDisplay, TheLevelsShowTheCollectionAndALevelAddedStaysAfterOk) {
    const std::optional<Top_window> main = open_project_window(make_project("levels.qvp"));
    ASSERT_TRUE(main);
    std::optional<Top_window> editor = open_editor(*main);
    ASSERT_TRUE(editor) << "the operation opened no column editor";
    ASSERT_TRUE(wait_ready());
    editor = again(editor->id);
    ASSERT_TRUE(editor);
    shot("editor-open");
    Box e = editor_client(*editor);
    EXPECT_GE(e.w, 900) << "not the full editor";
    // The header's caption and the presentation's one level.
    EXPECT_EQ(dark_bands(dpy(), tree_strip(e)), 2)
        << "the level of the presentation's collection is not shown";

    // The header cell: the template pane lists what the source reaches; its first association and ">"
    // add a level at the end.
    click_in(e, 300, 30 + 19 + 8);
    ASSERT_TRUE(wait_ready());
    shot("header-cell");
    const int before = dark_bands(dpy(), Box{e.x + 12, e.y + 32, 190, 19 + 17 * 8});
    EXPECT_GE(before, 2) << "the template pane lists no association";
    click_in(e, 60, 30 + 19 + 8);
    ASSERT_TRUE(wait_ready());
    click_in(e, 220, 185); // ">"
    ASSERT_TRUE(wait_ready());
    shot("level-added");
    EXPECT_EQ(dark_bands(dpy(), tree_strip(e)), 3) << "\">\" added no level";

    click_in(e, 665, 448); // "OK"
    ASSERT_TRUE(wait_gone(editor->id)) << "OK left the editor open";
    ASSERT_TRUE(wait_ready());
    shot("after-ok");

    editor = open_editor(*main);
    ASSERT_TRUE(editor) << "the editor did not open again";
    ASSERT_TRUE(wait_ready());
    editor = again(editor->id);
    ASSERT_TRUE(editor);
    e = editor_client(*editor);
    shot("editor-again");
    EXPECT_EQ(dark_bands(dpy(), tree_strip(e)), 3) << "the level added did not stay";
    click_in(e, 755, 448); // "Anuluj"
    EXPECT_TRUE(wait_gone(editor->id));
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ColumnLevelsOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
