// The activities spreadsheet of the project window on a real X server: a click picks a row, keys move and
// start the editor, the typed text is committed and saved with Ctrl+S; the right button opens the
// sheet's menu and Ctrl+A selects every row. A double click on a column's header edge fits the column;
// a header dragged past the middle of the next one moves its column there. Rows drag out of the sheet
// unless the project locks its activities.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace x11test {
namespace {

// Where the name column ends: the sheet's third column line (its left border, the code's end, the
// name's end) on the first row's top line, above the text.
int name_column_end(const std::vector<int>& grey, int width, int rows_top, int x) {
    const std::vector<int> edges = sheet_column_edges(grey, width, rows_top + 1, x);
    return edges.size() > 2 ? edges[2] : -1;
}

} // namespace

TEST_P(OnDisplay, TheActivitiesSheetTakesAClickAKeyAndAnEdit) {
    const std::filesystem::path project = make_project("sheet.qvp", numbered_activities(200));
    ASSERT_EQ(file_bytes(project).find("qx7"), std::string::npos);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    shot("sheet-open");
    // The sheet fills the project window right of its explorer: a click there picks a row.
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    // The sheet as the program shows it once it has taken the click.
    ASSERT_TRUE(wait_ready());
    shot("row-clicked");
    // With the current row away from the top, a double click on the header at the end of the name
    // column fits that column to its names: its grid line moves.
    {
        const int x = c.w * 3 / 4;
        const std::vector<int> before = grey_levels(dpy(), c);
        ASSERT_FALSE(before.empty());
        const int rows_top = sheet_rows_top(before, c.w, c.h, x);
        ASSERT_GT(rows_top, 14) << "no header band found";
        const int edge = name_column_end(before, c.w, rows_top, x);
        ASSERT_GT(edge, 0) << "no name column in the first row";
        input().double_click(c.x + edge, c.y + rows_top - 8);
        EXPECT_TRUE(wait_until([&] {
            return name_column_end(grey_levels(dpy(), c), c.w, rows_top, x) != edge;
        })) << "the column kept its width";
        shot("column-fitted");
    }
    // Home goes to the first column (the code), F2 edits it, Enter commits.
    input().key("Home");
    input().key("F2");
    input().type("qx7");
    shot("editing");
    input().key("Return");
    shot("committed");
    const bool saved = saved_with_ctrl_s(project);
    EXPECT_TRUE(saved) << "Ctrl+S did not write " << project;
    EXPECT_TRUE(wait_until([&] { return file_bytes(project).find("qx7") != std::string::npos; }))
        << "the edit typed into the sheet is not in the saved project";
    // The right button on a row opens the sheet's menu; Escape closes it again.
    const std::set<Window> known = known_windows();
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2, 3);
    const std::optional<Top_window> menu = wait_new_window(known);
    shot("row-menu");
    ASSERT_TRUE(menu) << "the right button brought no menu";
    input().key("Escape");
    EXPECT_TRUE(wait_gone(menu->id)) << "Escape left the menu open";
    input().key("ctrl+a");
    shot("all-selected");
    EXPECT_TRUE(program_running());
}

// A letter typed on a name searches the names; F2 still edits the name, and the edit is what is saved.
// Space on the start date drops its calendar, which Enter closes.
TEST_P(OnDisplay, F2EditsTheNameAfterALetterSearchedAndEnterClosesTheCalendar) {
    const std::filesystem::path project = make_project("search-edit.qvp", numbered_activities(30));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    ASSERT_TRUE(wait_ready());
    input().key("Home");
    input().key("Right");
    input().type("A");
    shot("searched");
    input().key("F2");
    input().type("zq9");
    shot("editing-the-name");
    input().key("Return");
    ASSERT_TRUE(wait_ready());
    // The start date: a space drops the calendar, Enter takes the day and closes it.
    input().key("Up");
    input().key("Right");
    const std::set<Window> known = known_windows();
    input().key("space");
    const std::optional<Top_window> calendar = wait_new_window(known);
    ASSERT_TRUE(calendar) << "no calendar under the start date";
    shot("calendar");
    input().key("Return");
    EXPECT_TRUE(wait_gone(calendar->id)) << "Enter left the calendar open";
    shot("calendar-closed");
    EXPECT_TRUE(saved_with_ctrl_s(project)) << "Ctrl+S did not write " << project;
    EXPECT_TRUE(wait_until([&] { return file_bytes(project).find("zq9") != std::string::npos; }))
        << "the name typed after F2 is not in the saved project";
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, AHeaderDraggedPastTheNextOneMovesItsColumn) {
    const std::filesystem::path project = make_project("reorder.qvp", numbered_activities(30));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    // The picture the columns are measured on is taken once the click is handled and painted.
    ASSERT_TRUE(wait_ready());
    const int x = c.w * 3 / 4;
    const std::vector<int> before = grey_levels(dpy(), c);
    ASSERT_FALSE(before.empty());
    const int rows_top = sheet_rows_top(before, c.w, c.h, x);
    ASSERT_GT(rows_top, 14) << "no header band found";
    // The sheet's left border, the end of the code and the end of the name.
    const std::vector<int> edges = sheet_column_edges(before, c.w, rows_top + 1, x);
    ASSERT_GT(edges.size(), 2u) << "no code and name columns in the first row";
    const int code_width = edges[1] - edges[0], name_width = edges[2] - edges[1];
    ASSERT_NE(code_width, name_width) << "the two columns must differ to tell their order";
    shot("before-drag");
    // The code's header, carried until its middle lies a little past the middle of the name's.
    const int from_x = c.x + (edges[0] + edges[1]) / 2, y = c.y + rows_top - 8;
    const int to_x = from_x + (edges[1] + name_width / 2) - (edges[0] + edges[1]) / 2 + 10;
    input().drag(from_x, y, to_x, y);
    shot("code-dragged-past-the-name");
    std::vector<int> after;
    EXPECT_TRUE(wait_until([&] {
        after = sheet_column_edges(grey_levels(dpy(), c), c.w, rows_top + 1, x);
        return after.size() > 2 && std::abs(after[1] - (edges[0] + name_width)) <= 2;
    })) << "the name did not come first: its line at "
        << (after.size() > 1 ? after[1] : -1) << ", wanted " << edges[0] + name_width;
    if (after.size() > 2) {
        EXPECT_NEAR(after[2], edges[2], 2) << "the two columns together keep their room";
    }
    // The columns are renewed at the next idle time: the sheet shows its rows again under them.
    const Box body{c.x + edges[0], c.y + rows_top + 1, c.w - edges[0], c.h - rows_top - 1};
    EXPECT_TRUE(wait_until([&] { return text_lines_in(body).size() >= 20; }))
        << "the renewed sheet shows " << text_lines_in(body).size() << " rows of text";
    shot("columns-renewed");
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, ActivityRowsDragOutOfTheSheetUnlessTheProjectLocksThem) {
    for (const bool locked : {true, false}) {
        const std::filesystem::path project =
            make_project(locked ? "locked.qvp" : "free.qvp", std::string(locked ? "self.Locked = 1\n" : "") +
                                                                 "dim i, a\n"
                                                                 "for i = 1 to 12\n"
                                                                 "  a = self.Activities.CreateNewElement()\n"
                                                                 "  a.Name = \"Activity \" & i\n"
                                                                 "next");
        const std::optional<Top_window> main = open_project_window(project);
        ASSERT_TRUE(main);
        // The activities page beside the explorer's tree: its sheet's second row, pressed and carried
        // down across the next rows.
        const std::optional<Page_tree> tree = page_tree(*main);
        ASSERT_TRUE(tree);
        ASSERT_TRUE(choose_page(*tree, 1)) << "the activities page was not chosen";
        ASSERT_TRUE(wait_ready());
        shot(locked ? "locked-activities-page" : "activities-page");
        const std::vector<int> rows = last_text_lines_in(page_sheet_band(*tree), 12);
        ASSERT_EQ(rows.size(), 12u) << "the page's sheet does not show the twelve activities";
        const int x = tree->box.x + tree->box.w + 80, y = rows[1];
        input().press(x, y);
        for (int step = 1; step <= 8; ++step)
            input().move(x, y + step * 6);
        const auto is_picture = [](const Top_window& w) { return w.title == "Drag_object"; };
        if (locked) {
            // The program has taken every move by now (no drag holds it in a loop of its own).
            ASSERT_TRUE(wait_ready());
            shot("locked-row-carried");
            const std::vector<Top_window> shown = windows();
            EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), is_picture))
                << "a row of a locked project was dragged out";
        } else {
            const std::optional<Top_window> picture = wait_window(is_picture);
            shot("row-dragged");
            ASSERT_TRUE(picture) << "the carried row shows no drag picture";
            // Escape ends the drag where it began.
            input().key("Escape");
            EXPECT_TRUE(wait_gone(picture->id)) << "Escape left the drag picture up";
        }
        input().release();
        ASSERT_TRUE(wait_ready());
        shot(locked ? "locked-row-released" : "drag-cancelled");
        EXPECT_TRUE(program_running());
        close_program();
    }
}

// Ctrl+C and Ctrl+V on a row of the sheet: a copy of the activity joins the project (saved with
// Ctrl+S, it is there twice).
TEST_P(OnDisplay, AnActivityCopiedAndPastedInTheSheetIsInTheSavedProjectTwice) {
    const std::filesystem::path project =
        make_project("paste.qvp", "dim i, a\n"
                                  "for i = 1 to 6\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Name = \"Pasted\" & i & \"x\"\n"
                                  "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const auto count_in_file = [&](const std::string& text) {
        const std::string bytes = file_bytes(project);
        int n = 0;
        for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
            ++n;
        return n;
    };
    const int before = count_in_file("Pasted");
    ASSERT_GE(before, 6);
    // The second row of the sheet, on its name.
    const std::vector<int> grey = grey_levels(dpy(), c);
    const int x = c.w * 3 / 4;
    const int rows_top = sheet_rows_top(grey, c.w, c.h, x);
    ASSERT_GT(rows_top, 14) << "no header band found";
    input().click(c.x + x, c.y + rows_top + 30);
    ASSERT_TRUE(wait_ready());
    input().key("ctrl+c");
    input().key("ctrl+v");
    ASSERT_TRUE(wait_ready());
    shot("activity-pasted");
    const auto saved_before = std::filesystem::last_write_time(project);
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(project, ec) != saved_before && !ec;
    })) << "Ctrl+S did not write "
        << project;
    EXPECT_TRUE(wait_until([&] { return count_in_file("Pasted") > before; }))
        << "no pasted activity in the saved project";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
