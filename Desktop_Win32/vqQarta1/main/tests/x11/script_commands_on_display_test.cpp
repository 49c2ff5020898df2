// The script commands of the Build menu on a real X server: a module chosen from the menu opens in its
// own editor window, where F9 marks a breakpoint; Ctrl+Shift+F brings the search in the script sources.
#include "x_fixture.h"

namespace x11test {

TEST_P(OnDisplay, AModuleOpensFromTheBuildMenuAndF9MarksABreakpoint) {
    start_program({make_project("modules.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    point_at(*main);
    // Alt+B opens the Build menu; "Edit script &module..." is the only entry on M.
    input().key("alt+b");
    std::set<Window> known = known_windows();
    input().key("m");
    const std::optional<Top_window> choice = wait_new_window_titled(known, "Edit script module");
    shot("module-choice");
    ASSERT_TRUE(choice) << "Alt+B, M did not bring the module choice";
    expect_sound_dialog(*choice, *main, 150, 100, "the module choice");

    // The first module is chosen already: Enter opens it.
    point_at(*choice);
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> editor = wait_new_window_titled(known, "Module Planning");
    shot("module-window");
    ASSERT_TRUE(editor) << "Enter did not open the module's window";
    EXPECT_TRUE(editor->outer.inside(screen())) << describe(*editor);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), editor->client) > 3; }))
        << "the module's text is not painted";

    // The gutter is plain until F9 puts a breakpoint on the caret line.
    const Box gutter{editor->client.x + 3, editor->client.y + 2, 12, editor->client.h - 30};
    const int plain = distinct_colours(dpy(), gutter);
    point_at(*editor);
    input().key("Down");
    input().key("F9");
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), gutter) > plain; }))
        << "F9 drew no breakpoint mark";
    shot("breakpoint-set");
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, CtrlShiftFBringsTheSearchInTheScriptSources) {
    start_program({make_project("search.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    point_at(*main);
    const std::set<Window> known = known_windows();
    input().key("ctrl+shift+f");
    const std::optional<Top_window> find = wait_new_window_titled(known, "Find in project files");
    shot("find-in-files");
    ASSERT_TRUE(find) << "Ctrl+Shift+F did not bring the search";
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
