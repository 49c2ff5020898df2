// Visualizza > Nuova barra degli strumenti on a real X server: the project gets a toolbar of its own,
// floating over the main window; Visualizza > Esporta barre degli strumenti asks before it writes.
#include "x_fixture.h"

#include <set>
#include <string>

namespace x11test {

TEST_P(OnDisplay, ANewToolbarFloatsOverTheMainWindowAndTheExportAsksFirst) {
    start_program({make_project("barre.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());

    point_at(*main);
    std::set<Window> known = known_windows();
    input().key("alt+v");
    input().key("n");
    const std::optional<Top_window> bar = wait_new_window(known);
    ASSERT_TRUE(wait_ready());
    shot("new-toolbar");
    ASSERT_TRUE(bar) << "View > New toolbar showed no floating bar";
    EXPECT_TRUE(program_running());

    // The floating bar may hold the focus now (a window manager gives it to a new window): the planner
    // clicks the main window first, on its status bar.
    if (const std::optional<Top_window> now = again(main->id)) {
        input().click(now->client.x + 40, now->client.bottom() - 8);
        ASSERT_TRUE(wait_ready());
    }
    point_at(*main);
    known = known_windows();
    input().key("alt+v");
    input().key("e");
    const std::optional<Top_window> asked = wait_new_dialog(known);
    shot("export-asked");
    ASSERT_TRUE(asked) << "the export wrote without asking";
    input().key("Return");
    EXPECT_TRUE(wait_gone(asked->id)) << "Enter left the question up";
    ASSERT_TRUE(wait_ready());
    shot("exported");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
