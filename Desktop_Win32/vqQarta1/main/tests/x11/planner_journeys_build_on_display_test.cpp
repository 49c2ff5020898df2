// A developer's build of the project on a real X server and unattended: the Build menu compiles every
// script module and shows the result; a routine renamed in the editor leaves its callers listed by the
// link-errors command, and the unattended build then fails with them on its standard error.
#include "planner_journey.h"
#include "x_fixture.h"

namespace x11test {

using namespace std::chrono_literals;

class PlannerJourneysBuild : public OnDisplay {
protected:
    // The text of a build output window: all of it selected and copied to the desktop's clipboard.
    std::optional<std::string> copied_text(const Top_window& w) {
        input().click(w.client.x + w.client.w / 2, w.client.y + w.client.h / 2);
        input().key("ctrl+a");
        input().key("ctrl+c");
        std::optional<std::string> text;
        wait_until([&] { return (text = clipboard_text(dpy(), 2s)).has_value() && !text->empty(); });
        return text;
    }
    std::optional<Top_window> build_menu_entry(char key, const std::string& title) {
        input().key("alt+p");
        const std::set<Window> known = known_windows();
        input().key(std::string(1, key));
        return wait_new_window_titled(known, title);
    }
};

TEST_P(PlannerJourneysBuild, TheBuildMenuCompilesEveryModuleAndTheLinkErrorsListTheCallersOfARenamedRoutine) {
    const std::filesystem::path program = own_program_folder();
    const std::filesystem::path project = make_project("build.qvp");

    // Unattended, the default repository builds clean and says so.
    const Unattended_run clean = run_unattended(program, {project.string(), "-b", "-q"});
    EXPECT_EQ(clean.code, 0) << clean.output;
    EXPECT_NE(clean.output.find("-b: Compilati 5 moduli su 5: 0 errori di sintassi, 0 simboli mancanti"),
              std::string::npos)
        << clean.output;

    start_program_at(program, {project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), main->client) > 3; }));
    point_at(*main);

    // Build > Compila progetto: the build output comes up with the build's summary.
    const std::optional<Top_window> output = build_menu_entry('c', "Build (vm) output...");
    ASSERT_TRUE(output) << "Alt+B, C did not bring the build output";
    shot("build-output");
    const std::optional<std::string> built = copied_text(*output);
    ASSERT_TRUE(built) << "the build output's text could not be copied";
    EXPECT_NE(built->find("Compilati 5 moduli su 5"), std::string::npos) << *built;
    // Its Chiudi button takes Enter; the keys go back to the main window.
    input().key("Return");
    EXPECT_TRUE(wait_gone(output->id)) << "Enter did not close the build output";

    // The planning helpers' DaysBetween, which ActivityDays calls on line 4, renamed in the editor.
    const std::optional<Top_window> editor = open_planning_module(*main);
    ASSERT_TRUE(editor);
    point_at(*editor);
    input().key("ctrl+Home");
    for (int i = 0; i < 7; ++i)
        input().key("Down");
    input().key("End");
    input().key("shift+Home");
    input().type("function DaysGone(first, last)");
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(editor->id);
        return now && now->title == "Modulo Planning";
    })) << "Ctrl+S left the module unsaved";
    shot("routine-renamed");
    ask_to_close(dpy(), editor->id);
    EXPECT_TRUE(wait_gone(editor->id)) << "the module window stayed";

    // Build > Mostra errori di collegamento lists the caller with its module and line.
    point_at(*main);
    const std::optional<Top_window> links = build_menu_entry('l', "LINKING ERRORS DETECTED:");
    ASSERT_TRUE(links) << "Alt+B, L did not show the link errors";
    shot("link-errors");
    const std::optional<std::string> listed = copied_text(*links);
    ASSERT_TRUE(listed) << "the link errors' text could not be copied";
    EXPECT_NE(listed->find("DaysBetween (chiamata da Planning, riga 4)"), std::string::npos) << *listed;
    input().key("Return");
    EXPECT_TRUE(wait_gone(links->id)) << "Enter did not close the link errors";

    // The module went into the test's own repository: the unattended build now fails and says where.
    point_at(*main);
    input().key("ctrl+s");
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(close_program(), 0);
    const Unattended_run broken = run_unattended(program, {project.string(), "-b", "-q"});
    EXPECT_NE(broken.code, 0) << broken.output;
    EXPECT_NE(broken.output.find("Planning(4): link error: DaysBetween"), std::string::npos) << broken.output;
}

INSTANTIATE_TEST_SUITE_P(X, PlannerJourneysBuild, ::testing::Values(false, true), manager_name);

} // namespace x11test
