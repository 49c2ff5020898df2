// The script commands of the Build menu on a real X server: a module chosen from the menu opens in its
// own editor window, where F9 marks a breakpoint; the debugger's window shows on request; Ctrl+Shift+F
// brings the search in the script sources.
#include "x_fixture.h"

namespace x11test {

TEST_P(OnDisplay, AModuleOpensFromTheBuildMenuAndF9MarksABreakpoint) {
    const std::optional<Top_window> main = start_on_project("modules.qvp");
    ASSERT_TRUE(main);
    // Alt+P opens the Sviluppo menu; "Modifica &modulo script..." is the only entry on M.
    input().key("alt+p");
    std::set<Window> known = known_windows();
    input().key("m");
    const std::optional<Top_window> choice = wait_new_window_titled(known, "Modifica modulo script");
    ASSERT_TRUE(choice) << "Alt+B, M did not bring the module choice";
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), choice->client) > 3; })) << "not painted";
    shot("module-choice");
    expect_sound_dialog(*choice, *main, 150, 100, "the module choice");

    // The first module (the lessons) is chosen already: Enter opens it.
    point_at(*choice);
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> editor = wait_new_window_titled(known, "Modulo Lessons");
    shot("module-window");
    ASSERT_TRUE(editor) << "Enter did not open the module's window";
    EXPECT_TRUE(editor->outer.inside(screen())) << describe(*editor);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), editor->client) > 3; }))
        << "the module's text is not painted";

    // The gutter down the left edge (below whatever caption the window draws itself) gains the colours
    // of a breakpoint mark when F9 sets one on the caret line. Every colour counts: a limit could be
    // reached by the caption alone.
    constexpr int all_colours = 4096;
    const Box gutter{editor->client.x + 3, editor->client.y + 2, 12, editor->client.h - 30};
    // Counted once the window is drawn whole: a gutter still being painted gains colours by itself.
    ASSERT_TRUE(wait_ready());
    const int plain = distinct_colours(dpy(), gutter, all_colours);
    point_at(*editor);
    input().key("Down");
    input().key("F9");
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), gutter, all_colours) > plain; }))
        << "F9 drew no breakpoint mark";
    shot("breakpoint-set");
    EXPECT_TRUE(program_running());
}

// F12 on a routine's header in the module window lists the routines it calls in a popup beside the
// caret; Right opens the calls of the chosen one beside the first list, Left closes that one only, and
// Escape closes the popup, the text untouched.
TEST_P(OnDisplay, F12ListsTheCallsOfARoutineAndRightOpensTheNextListBeside) {
    const std::optional<Top_window> main = start_on_project("browse.qvp");
    ASSERT_TRUE(main);
    input().key("alt+p");
    std::set<Window> known = known_windows();
    input().key("m");
    const std::optional<Top_window> choice = wait_new_window_titled(known, "Modifica modulo script");
    ASSERT_TRUE(choice) << "the module choice did not come";
    point_at(*choice);
    // The modules are sorted: Lessons, then Planning.
    input().key("Down");
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> editor = wait_new_window_titled(known, "Modulo Planning");
    ASSERT_TRUE(editor) << "Enter did not open the Planning module";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), editor->client) > 3; }));
    point_at(*editor);
    // Line 15 holds "function TotalDays(p)": the caret goes to its end.
    input().key("ctrl+Home");
    for (int i = 0; i < 14; ++i)
        input().key("Down");
    input().key("End");
    ASSERT_TRUE(wait_ready());
    known = known_windows();
    input().key("F12");
    const std::optional<Top_window> calls = wait_new_window(known);
    ASSERT_TRUE(calls) << "F12 showed no list";
    EXPECT_EQ(calls->client.w, 450);
    EXPECT_EQ(calls->client.h, 360);
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), calls->client) > 1; })) << "not painted";
    shot("calls-of-total-days");
    known = known_windows();
    input().key("Right");
    const std::optional<Top_window> next = wait_new_window(known);
    ASSERT_TRUE(next) << "Right opened no list beside";
    EXPECT_EQ(next->client.y, calls->client.y) << "level with the first list";
    EXPECT_TRUE(next->client.x >= calls->client.x + calls->client.w ||
                next->client.x + next->client.w <= calls->client.x)
        << describe(*next);
    shot("calls-of-activity-days-beside");
    input().key("Left");
    EXPECT_TRUE(wait_gone(next->id)) << "Left did not close the second list";
    EXPECT_TRUE(again(calls->id)) << "the first list stays";
    input().key("Escape");
    EXPECT_TRUE(wait_gone(calls->id)) << "Escape did not close the popup";
    shot("popup-closed");
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, TheBuildMenuShowsTheDebuggerAndChecksExceptionDebugging) {
    const std::optional<Top_window> main = start_on_project("debugger.qvp");
    ASSERT_TRUE(main);
    // "Context &watch" switches exception debugging on; the menu then shows it checked.
    input().key("alt+p");
    input().key("w");
    input().key("alt+p");
    shot("build-menu-checked");
    input().key("Escape");
    input().key("Escape");
    // "Show &debugger" brings the debugger's window without a script standing.
    const std::optional<Top_window> debugger = show_debugger_by_keys(*main);
    ASSERT_TRUE(debugger) << "Alt+B, D did not show the debugger";
    expect_keeps_geometry(debugger->id, 500ms, "the debugger window");
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), debugger->client) > 6; })) << "not painted";
    shot("debugger-shown");
    EXPECT_TRUE(debugger->outer.inside(screen())) << describe(*debugger);
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, CtrlShiftFBringsTheSearchInTheScriptSources) {
    const std::optional<Top_window> main = start_on_project("search.qvp");
    ASSERT_TRUE(main);
    const std::set<Window> known = known_windows();
    input().key("ctrl+shift+f");
    const std::optional<Top_window> find = wait_new_window_titled(known, "Find in project files");
    ASSERT_TRUE(find) << "Ctrl+Shift+F did not bring the search";
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), find->client) > 3; })) << "not painted";
    shot("find-in-files");
    expect_sound_dialog(*find, *main, 200, 100, "the search dialog");
    point_at(*find);
    input().type("total");
    const std::set<Window> before_results = known_windows();
    input().key("Return");
    EXPECT_TRUE(wait_gone(find->id)) << "Enter does not start the search";
    const std::optional<Top_window> results = wait_new_window_titled(before_results, "Find in Basic files");
    shot("find-results");
    EXPECT_TRUE(results) << "the results are not shown";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
