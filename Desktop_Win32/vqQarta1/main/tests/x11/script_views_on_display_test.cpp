// The activities' "Sheet" operations of the default repository, from the Operations menu of a project
// window on a real X server: the sheet groups its activities by start location, collapses the groups,
// opens and closes one from its expand mark, and from a group row opens them all again to level 2. The
// rows are counted from the screen. An activity's name goes to the clipboard, and a reminder of it to the
// notification area.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace x11test {
namespace {

using namespace std::chrono_literals;

struct Point {
    int x = 0, y = 0;
};

// The centre of the first expand mark in the box, the topmost first: a white square in a grey frame
// of 5 to 15 pixels with a dark arm across its middle.
std::optional<Point> find_expand_mark(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    if (px.empty())
        return std::nullopt;
    const auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * box.w + x)]; };
    constexpr unsigned long frame = 0x808080;
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            if (at(x, y) != frame)
                continue;
            int side = 1;
            while (x + side < box.w && at(x + side, y) == frame)
                ++side;
            if (side < 5 || side > 15 || y + side > box.h)
                continue;
            const int mid = side / 2;
            if (at(x, y + side - 1) == frame && at(x + side - 1, y + side - 1) == frame &&
                at(x + 1, y + 1) == 0xFFFFFF && at(x + mid, y + mid) == 0x000000)
                return Point{box.x + x + mid, box.y + y + mid};
        }
    return std::nullopt;
}

// Where a text panel's caret stands: the middle of the first dark run, down a column of the box's
// left edge, taller than any glyph of the panel's font (the caret spans the whole line). None while
// the caret blinks off.
std::optional<int> caret_y(Display* d, const Box& box) {
    const std::vector<int> grey = grey_levels(d, box);
    if (grey.empty())
        return std::nullopt;
    for (int x = 0; x < box.w; ++x) {
        int run = 0;
        for (int y = 0; y <= box.h; ++y) {
            if (y < box.h && grey[static_cast<std::size_t>(y * box.w + x)] < 100) {
                ++run;
                continue;
            }
            if (run >= 14)
                return box.y + y - run / 2;
            run = 0;
        }
    }
    return std::nullopt;
}

} // namespace

TEST_P(OnDisplay, TheSheetMenuGroupsCollapsesAndExpandsTheActivities) {
    const std::filesystem::path project = make_project("views.qvp", two_place_activities);
    // The header and the six activities, once painted.
    const std::optional<Shown_sheet> shown = open_sheet_showing(project, 7);
    ASSERT_TRUE(shown);
    const std::optional<Top_window> main = shown->main;
    const Box& c = main->client;
    const Box band = shown->band;
    const auto rows = [&] { return text_line_count(band); };
    const int flat = rows();
    shot("flat");

    // "Export activities..." of the project, on the menu of an activity (the eleventh entry, after the
    // activity's Open, Add step and Steps...), asks for a file in the save dialog and writes the
    // activities there.
    const std::filesystem::path exported = project.parent_path() / "exported-activities.txt";
    const std::optional<int> second_row = sheet_row_middle(band, 1);
    ASSERT_TRUE(second_row) << "no second row";
    input().click(band.x + band.w * 3 / 4, *second_row);
    std::set<Window> known = known_windows();
    input().key("alt+o");
    const std::optional<Top_window> menu = wait_new_window(known);
    ASSERT_TRUE(menu);
    for (int i = 0; i < 10; ++i)
        input().key("Down");
    shot("export-chosen");
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    ASSERT_TRUE(save) << "the save dialog did not open";
    shot("export-dialog");
    point_at(*save);
    input().type(exported.string());
    input().key("Return");
    EXPECT_TRUE(wait_gone(save->id));
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(exported); })) << "nothing written";
    const std::string text = file_bytes(exported);
    EXPECT_NE(text.find("Activity 6"), std::string::npos) << text;
    EXPECT_TRUE(wait_gone(menu->id));

    // An operation of the Operations menu, counted up from its last entry (the sheet's operations and
    // then the project's "Edit columns" and "Trace output" close the menu, whatever the row offers
    // before them), on the focused row; on the second row's when `click` (an activity, or the first
    // group once the groups are closed).
    const auto operation = [&](int ups, const std::string& step, bool click) {
        std::optional<Top_window> menu;
        if (click) {
            menu = operations_menu_on_second_row(band);
        } else {
            const std::set<Window> known = known_windows();
            input().key("alt+o");
            menu = wait_new_window(known);
        }
        shot(step + "-menu");
        if (!menu)
            return false;
        input().key("End");
        for (int i = 0; i < ups; ++i)
            input().key("Up");
        shot(step + "-chosen");
        input().key("Return");
        return wait_gone(menu->id);
    };
    ASSERT_TRUE(operation(9, "group", true));
    EXPECT_TRUE(wait_until([&] { return rows() == flat + 2; })) << rows() << " lines: no group rows";
    shot("grouped");
    ASSERT_TRUE(operation(6, "collapse", true));
    EXPECT_TRUE(wait_until([&] { return rows() == 3; })) << rows() << " lines after collapsing";
    shot("collapsed");
    // The first group's expand mark, at the start of its row's label: a click opens the group, a second
    // closes it again.
    const std::optional<Point> mark = find_expand_mark(dpy(), Box{c.x + c.w / 4, c.y + 80, c.w / 2, 35});
    ASSERT_TRUE(mark) << "no expand mark on the first group row";
    input().click(mark->x, mark->y);
    EXPECT_TRUE(wait_until([&] { return rows() == 6; })) << rows() << " lines after opening the first group";
    shot("first-group-open");
    input().click(mark->x, mark->y);
    EXPECT_TRUE(wait_until([&] { return rows() == 3; })) << rows() << " lines after closing it again";
    // A group row offers the sheet's operations as an activity does.
    ASSERT_TRUE(operation(4, "expand", true));
    EXPECT_TRUE(wait_until([&] { return rows() == flat + 2; })) << rows() << " lines after expanding";
    shot("expanded");
    // "Collapse top level" closes the groups, the sheet's top level, and "Expand to level 2" opens them.
    ASSERT_TRUE(operation(5, "collapse-top-level", true));
    EXPECT_TRUE(wait_until([&] { return rows() == 3; })) << rows() << " lines after closing the top level";
    shot("top-level-collapsed");
    ASSERT_TRUE(operation(4, "expand-again", true));
    EXPECT_TRUE(wait_until([&] { return rows() == flat + 2; })) << rows() << " lines after expanding again";

    // "Copy name" of an activity (the third entry from the top) puts its name on the desktop's clipboard.
    const std::optional<int> activity_row = sheet_row_middle(band, 1);
    ASSERT_TRUE(activity_row) << "no second row after expanding";
    input().click(band.x + band.w * 3 / 4, *activity_row);
    known = known_windows();
    input().key("alt+o");
    const std::optional<Top_window> copy_menu = wait_new_window(known);
    ASSERT_TRUE(copy_menu);
    input().key("Down");
    input().key("Down");
    shot("copy-name-chosen");
    input().key("Return");
    EXPECT_TRUE(wait_gone(copy_menu->id));
    EXPECT_TRUE(wait_until([&] {
        return clipboard_text(dpy(), 500ms) == std::optional<std::string>("Activity 1");
    })) << clipboard_text(dpy(), 500ms).value_or("(nothing)");

    // "Remind me" (the entry after it) leaves a note in the notification area's message window; a click
    // on the note brings the activity's page and takes the note away.
    known = known_windows();
    input().key("alt+o");
    const std::optional<Top_window> remind_menu = wait_new_window(known);
    ASSERT_TRUE(remind_menu);
    for (int i = 0; i < 3; ++i)
        input().key("Down");
    shot("remind-chosen");
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> note = wait_new_window_titled(known, "vqQarta tray message window");
    ASSERT_TRUE(note) << "no message window";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), note->client) > 2; }));
    shot("reminder");
    input().click(note->client.x + note->client.w / 2, note->client.y + 25);
    EXPECT_TRUE(wait_gone(note->id)) << "the note stayed after its click";
    shot("reminder-clicked");

    EXPECT_TRUE(program_running());
}

// An activity's "Details..." edits its notes; once the project is saved and the notes changed again,
// "Compare notes with saved" shows both versions side by side.
TEST_P(OnDisplay, TheActivitysNotesAreEditedInItsDetailsAndComparedWithTheSavedOnes) {
    const std::filesystem::path project =
        make_project("notes.qvp", "dim i, a\n"
                                  "for i = 1 to 2\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Name = \"Activity \" & i\n"
                                  "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box band = sheet_name_band(c);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));

    // An operation of the activity's menu, by its place from the top.
    const auto choose = [&](int downs, const std::string& step, const std::string& title) {
        const std::optional<Top_window> menu = operations_menu_on_second_row(band);
        if (!menu)
            return std::optional<Top_window>();
        for (int i = 0; i < downs; ++i)
            input().key("Down");
        shot(step + "-chosen");
        const std::set<Window> known = known_windows();
        input().key("Return");
        return wait_new_window_titled(known, title);
    };
    // The notes' editor of the details dialog, and its OK button left of Cancel at the bottom right.
    const auto edit_notes = [&](const std::string& step, const std::function<void(const Box&)>& typing) {
        const std::optional<Top_window> details = choose(5, step, "Details");
        if (!details)
            return false;
        const Box& d = details->client;
        input().click(d.x + d.w / 2, d.y + 100);
        typing(d);
        shot(step);
        input().click(d.x + d.w - 10 - 70 - 10 - 35, d.y + d.h - 20);
        return wait_gone(details->id);
    };
    ASSERT_TRUE(edit_notes("details-typed", [&](const Box&) {
        for (int i = 1; i <= 40; ++i) {
            input().type("n" + std::to_string(i));
            input().key("Return");
        }
    })) << "the details dialog did not close with OK";
    const auto written = std::filesystem::last_write_time(project);
    input().key("ctrl+s");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::last_write_time(project) != written; }))
        << "the project was not saved";
    ASSERT_TRUE(edit_notes("details-changed", [&](const Box& d) {
        input().key("ctrl+End");
        input().type("changed");
        // The notes' own menu at the right button; Escape closes it and leaves the dialog open.
        const std::optional<Top_window> menu = context_menu_at(d.x + d.w / 2, d.y + 100);
        EXPECT_TRUE(menu) << "no context menu in the notes";
        shot("notes-menu");
        input().key("Escape");
        if (menu)
            EXPECT_TRUE(wait_gone(menu->id)) << "Escape left the notes' menu open";
    }));

    const std::optional<Top_window> panel = choose(4, "compare", "Show differences");
    ASSERT_TRUE(panel) << "no comparison window";
    const Box& p = panel->client;
    const Box left{p.x + 10, p.y + 10, p.w / 2 - 30, p.h - 40};
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), left) > 2; }));
    shot("compare-shown");
    // The window is over the main window, and still so after a while.
    const auto above_main = [&] {
        const std::optional<Top_window> now = again(panel->id), under = again(main->id);
        return now && under && now->stack > under->stack;
    };
    EXPECT_TRUE(wait_until(above_main)) << "the comparison window is under the main window";
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(wait_until([&] { return !above_main(); }, 500ms))
        << "the comparison window went under the main window";

    // A click on a panel gives it the keyboard, also after the other panel had it: F8 takes the left
    // panel's caret from the top down to the added last line, Shift+F8 finds no change before it.
    const Box left_edge{p.x, p.y + 4, 14, p.h - 8};
    const Box right_edge{p.x + p.w / 2 - 10, p.y + 4, 30, p.h - 8};
    const int lower = p.y + p.h / 2;
    const auto caret_below = [&](const Box& edge, int y) {
        return wait_until([&] { return caret_y(dpy(), edge).value_or(-1) > y; });
    };
    const auto caret_above = [&](const Box& edge, int y) {
        return wait_until([&] { return caret_y(dpy(), edge).value_or(1 << 20) < y; });
    };
    input().click(right_edge.x + right_edge.w + 20, p.y + 40);
    // Before the first letter of the line: the caret goes to the line's start.
    input().click(p.x + 8, p.y + 40);
    ASSERT_TRUE(caret_above(left_edge, lower)) << "no caret at the top of the left panel";
    input().key("F8");
    EXPECT_TRUE(caret_below(left_edge, lower)) << "F8 did not take the caret to the change";
    shot("compare-next-change");
    input().key("shift+F8");
    EXPECT_TRUE(caret_below(left_edge, lower)) << "Shift+F8 left the only change";
    // From the right panel, clicked at its top, F8 walks the left one again.
    input().click(p.x + 8, p.y + 40);
    ASSERT_TRUE(caret_above(left_edge, lower));
    input().click(right_edge.x + right_edge.w + 20, p.y + 40);
    input().key("F8");
    EXPECT_TRUE(caret_below(left_edge, lower)) << "F8 in the right panel did not walk to the change";
    shot("compare-next-change-from-right");
    EXPECT_TRUE(program_running());
}

// The project's last operations: "Edit columns" opens the column editor over the activities sheet,
// which "Anuluj" closes, and "Trace output" shows the scripts' trace in a window of its own.
TEST_P(OnDisplay, TheProjectsColumnEditorAndTraceOutputOpenFromItsOperations) {
    const std::filesystem::path project =
        make_project("columns.qvp", "dim a\n"
                                    "a = self.Activities.CreateNewElement()\n"
                                    "a.Name = \"Activity 1\"");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box band = sheet_name_band(c);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    // From the bottom of the Operations menu: End, then Up as often as asked.
    const auto choose_last = [&](int ups, const std::string& step, const std::string& title) {
        const std::optional<Top_window> menu = operations_menu_on_second_row(band);
        if (!menu)
            return std::optional<Top_window>();
        input().key("End");
        for (int i = 0; i < ups; ++i)
            input().key("Up");
        shot(step + "-chosen");
        const std::set<Window> known = known_windows();
        input().key("Return");
        return wait_new_window_titled(known, title);
    };
    const std::optional<Top_window> editor = choose_last(1, "edit-columns", column_editor_title);
    ASSERT_TRUE(editor) << "no column editor";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), editor->client) > 2; }));
    shot("column-editor");
    // "Anuluj", right of "OK" at the bottom of the editor's 700 x 373 client area.
    const Box& e = editor->client;
    input().click(e.right() - (700 - 455), e.bottom() - (373 - 340 - 8));
    EXPECT_TRUE(wait_gone(editor->id)) << "the column editor stayed";

    const std::optional<Top_window> trace = choose_last(0, "trace", "Trace output");
    ASSERT_TRUE(trace) << "no trace window";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), trace->client) > 1; }));
    shot("trace-output");
    EXPECT_TRUE(program_running());
}

// "Show watch sheet" docks the project's own page in a sheet at the left of the main window, which
// follows the project: a name typed in the explorer's page shows in the watch sheet too.
TEST_P(OnDisplay, TheWatchSheetShowsTheProjectsPageBesideTheExplorer) {
    const std::filesystem::path project = make_project("watch.qvp", "self.Name = \"Site watched\"");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // A strip across the lower left of the window: the explorer's white tree starts at its left edge until
    // a sheet docks there.
    const Box strip{c.x, c.y + c.h * 3 / 5, c.w / 2, 6};
    const auto tree_left = [&] { return colour_extent(dpy(), strip, 0xFFFFFF).left - c.x; };
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), strip, 0xFFFFFF).count > 0; }));
    const int before = tree_left();
    EXPECT_LT(before, 40) << "the explorer is not at the left edge";
    shot("watch-before");

    // The project's operations, from the top: Add activity, Export activities..., the lesson, Show watch sheet.
    const std::set<Window> known = known_windows();
    input().key("alt+o");
    const std::optional<Top_window> menu = wait_new_window(known);
    ASSERT_TRUE(menu);
    input().key("Home");
    for (int i = 0; i < 3; ++i)
        input().key("Down");
    shot("watch-chosen");
    input().key("Return");
    ASSERT_TRUE(wait_gone(menu->id));
    EXPECT_TRUE(wait_until([&] { return tree_left() > before + 200; }))
        << "no sheet docked at the left: the tree starts at " << tree_left();
    shot("watch-shown");
    // The sheet's page holds the project's name in its Name field, the same grey text as the explorer's.
    const Box sheet{c.x, c.y, 290, c.h / 3};
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), sheet) > 4; })) << "the watch sheet shows nothing";
    EXPECT_TRUE(program_running());
}

// "Go to predecessor" of an activity makes its predecessor the sheet's current row: the Operations menu
// then works on the predecessor, whose name "Copy name" puts on the clipboard.
TEST_P(OnDisplay, GoToPredecessorMakesThePredecessorTheCurrentRow) {
    const std::optional<Shown_sheet> shown = open_sheet_showing(
        make_project("predecessor.qvp", std::string(two_place_activities) +
                                            "\nself.Activities(5).AddPredecessor(self.Activities(2))"),
        7);
    ASSERT_TRUE(shown);
    const Box band = shown->band;
    // The Operations menu on the focused row, its entry `downs` below the first, chosen.
    const auto choose = [&](int downs, const std::string& step) {
        const std::set<Window> known = known_windows();
        input().key("alt+o");
        const std::optional<Top_window> menu = wait_new_window(known);
        if (!menu)
            return false;
        for (int i = 0; i < downs; ++i)
            input().key("Down");
        shot(step + "-chosen");
        input().key("Return");
        return wait_gone(menu->id);
    };
    const std::optional<int> fifth = sheet_row_middle(band, 4);
    ASSERT_TRUE(fifth);
    input().click(band.x + band.w * 3 / 4, *fifth);
    // Mark as complete, Colour, Copy name, Remind me, Compare notes, Details..., Open, Go to predecessor.
    ASSERT_TRUE(choose(7, "predecessor"));
    ASSERT_TRUE(wait_ready());
    shot("predecessor-current");
    ASSERT_TRUE(choose(2, "copy-predecessor"));
    EXPECT_TRUE(wait_until([&] {
        return clipboard_text(dpy(), 500ms) == std::optional<std::string>("Activity 2");
    })) << clipboard_text(dpy(), 500ms).value_or("(nothing)");
    EXPECT_TRUE(program_running());
}

// "Subgroup by end location" adds a level under the sheet's grouping: after "Group by start location"
// each start location's group holds a group row per end location of its activities, which "Expand to
// level 2" opens; a second choice changes nothing. The rows are counted from the screen.
TEST_P(OnDisplay, SubgroupByEndLocationAddsALevelUnderTheGrouping) {
    const std::filesystem::path project =
        make_project("subgroups.qvp", pier_and_portal_activities("  a.StartLocation = pier\n"
                                                                 "  a.EndLocation = pier\n"
                                                                 "  if i mod 2 = 0 then\n"
                                                                 "    a.StartLocation = portal\n"
                                                                 "  end if\n"
                                                                 "  if i > 3 then\n"
                                                                 "    a.EndLocation = portal\n"
                                                                 "  end if\n"));
    const std::optional<Shown_sheet> shown = open_sheet_showing(project, 7);
    ASSERT_TRUE(shown);
    const Box band = shown->band;
    const auto rows = [&] { return text_line_count(band); };
    shot("subgroup-flat");
    // The sheet's operations, counted up from the menu's last entry: "Trace output", "Edit columns",
    // "Reset columns", "Save columns as 'Planning'", "Expand to level 2", "Collapse top level",
    // "Collapse all", "No grouping", "Subgroup by end location", "Group by start location".
    ASSERT_TRUE(run_operation_from_end(band, 9, "subgroup-group"));
    // The header, Pier and Portal, and the six activities.
    EXPECT_TRUE(wait_until([&] { return rows() == 9; })) << rows() << " lines: no group rows";
    shot("subgroup-grouped");
    // Pier holds activities ending at Pier (A1, A3) and at Portal (A5); Portal those ending at Pier (A2)
    // and at Portal (A4, A6): four group rows under the two, closed as the sheet's first level opens.
    ASSERT_TRUE(run_operation_from_end(band, 8, "subgroup-end"));
    EXPECT_TRUE(wait_until([&] { return rows() == 7; })) << rows() << " lines: no subgroups";
    shot("subgroup-end-location");
    // "Expand to level 2" opens the subgroups: the six activities show under them.
    ASSERT_TRUE(run_operation_from_end(band, 4, "subgroup-expand"));
    EXPECT_TRUE(wait_until([&] { return rows() == 13; })) << rows() << " lines after expanding";
    shot("subgroup-expanded");
    ASSERT_TRUE(run_operation_from_end(band, 8, "subgroup-again"));
    ASSERT_TRUE(wait_ready()) << "the program did not take the operation";
    EXPECT_EQ(rows(), 13) << "grouped by end location already";
    EXPECT_TRUE(program_running());
}

// F8 in an activity's notes lists the project's activities beside the caret; Down, Down and Enter pick
// the second, whose code goes into the notes between braces.
TEST_P(OnDisplay, F8InTheNotesPutsAnActivitysCodeInBraces) {
    const std::filesystem::path project =
        make_project("tokens.qvp", "dim i, a\n"
                                   "for i = 1 to 3\n"
                                   "  a = self.Activities.CreateNewElement()\n"
                                   "  a.Name = \"Activity \" & i\n"
                                   "  a.Code = \"A\" & i\n"
                                   "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box band = sheet_name_band(main->client);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    const std::optional<Top_window> details = operation_window_on_second_row(band, 5, "Details");
    ASSERT_TRUE(details) << "no details dialog";
    const Box& d = details->client;
    input().click(d.x + d.w / 2, d.y + 100);
    ASSERT_TRUE(wait_ready());
    std::set<Window> known = known_windows();
    input().key("F8");
    const std::optional<Top_window> list = wait_new_window_titled(known, "Open_combo_frame");
    ASSERT_TRUE(list) << "F8 opened no token list";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), list->client) > 2; }));
    shot("token-list");
    EXPECT_EQ(list->client.h, 370) << "the token list is 370 high";
    input().key("Down");
    input().key("Down");
    input().key("Return");
    EXPECT_TRUE(wait_gone(list->id)) << "Enter left the token list open";
    ASSERT_TRUE(wait_ready());
    input().key("ctrl+a");
    input().key("ctrl+c");
    EXPECT_TRUE(wait_until([&] { return clipboard_text(dpy()).value_or("") == "{A2}"; }))
        << "the notes hold: " << clipboard_text(dpy()).value_or("(nothing)");
    shot("token-chosen");
    // Cancel, at the dialog's bottom right, takes the notes back.
    input().click(d.x + d.w - 10 - 35, d.y + d.h - 20);
    EXPECT_TRUE(wait_gone(details->id));
    EXPECT_TRUE(program_running());
}

} // namespace x11test
