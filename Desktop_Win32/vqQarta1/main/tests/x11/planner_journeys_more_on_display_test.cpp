// A planner's journeys on a real X server, from a fresh home: the recent list and a second start bring
// the window that shows a project forward; a script module undoes what was typed, saves, compiles, reports
// its errors and runs a routine; Database > Create lists the built drivers; dates are read in the locale's
// form and the ISO form; help opens the program's page through the desktop's opener; the sheet prints to a
// PDF and shows a preview; the main window's first size, title, toolbar and File menu.
#include "walk_support.h"
#include "x_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace x11test {
namespace {

// The processes of this program that run with the home folder: the copies a person would see running.
int running_copies(const std::filesystem::path& home) {
    int n = 0;
    const std::string wanted_home = "HOME=" + home.string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        std::error_code ignored;
        const std::filesystem::path exe = std::filesystem::read_symlink(entry.path() / "exe", ignored);
        if (ignored || exe.filename() != "vqQARTA1")
            continue;
        const std::string env = file_bytes(entry.path() / "environ");
        std::size_t at = 0;
        for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1)
            if (env.compare(at, end - at, wanted_home) == 0) {
                ++n;
                break;
            }
    }
    return n;
}

// Whether some file of the home folder (the user's settings, the recent list) holds the text.
bool home_holds(const std::filesystem::path& home, const std::string& text) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && file_bytes(it->path()).find(text) != std::string::npos)
            return true;
    return false;
}

bool is_popup(const Top_window& w) {
    return w.override_redirect || w.has_type("POPUP_MENU") || w.has_type("DROPDOWN_MENU") ||
           w.has_type("MENU") || w.has_type("TOOLTIP");
}

// A new window of the program that is no popup, shown within the span; nullopt when none came.
std::optional<Top_window> dialog_within(const std::function<std::vector<Top_window>()>& windows,
                                        const std::set<Window>& known, std::chrono::milliseconds span) {
    std::optional<Top_window> found;
    wait_until(
        [&] {
            for (const Top_window& w : windows())
                if (!known.count(w.id) && !is_popup(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        span);
    return found;
}

} // namespace

class PlannerJourneysMore : public OnDisplay {
protected:
    // A new dialog the program shows within the span after it has taken the input given so far (a
    // slow machine may take longer to get there than the span): none when it showed none.
    std::optional<Top_window> new_dialog_within(const std::set<Window>& known,
                                                std::chrono::milliseconds span) {
        wait_ready();
        return dialog_within([this] { return windows(); }, known, span);
    }
    // The toolbar's first button, found as a person finds it: pointing down from the top of the window
    // until a button's tip shows. The point and the tip; nullopt when no tip came.
    struct Found_button {
        int x = 0, y = 0;
        Top_window tip;
    };
    std::optional<Found_button> first_toolbar_button(const Top_window& main) {
        const int x = main.client.x + 17;
        for (int y = main.client.y + 6; y < main.client.y + 110; y += 5) {
            const std::set<Window> known = known_windows();
            input().move(x, y);
            // From the program's taking the move, a tip comes after its delay (half a second), with room
            // for a loaded machine.
            wait_ready();
            const std::optional<Top_window> tip =
                wait_window([&](const Top_window& w) { return !known.count(w.id) && is_popup(w); }, 2s);
            if (tip)
                return Found_button{x, y, *tip};
        }
        return std::nullopt;
    }
};

// ---- 5: the recent list and a second start

TEST_P(PlannerJourneysMore, TheOpenProjectFromTheRecentListOrASecondStartBringsItsWindow) {
    const std::filesystem::path project = make_project("site2.qvp");
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const std::optional<Top_window> titled = wait_title_with(main->id, "site2");
    shot("project-open");
    ASSERT_TRUE(titled) << "the title does not name the project";
    // With the desktops on, the title names the window on screen, the project's, in brackets after the
    // program's name.
    EXPECT_NE(titled->title.find(" [site2.qvp"), std::string::npos) << titled->title;
    EXPECT_GT(titled->title.find(" [site2.qvp"), 0u) << titled->title;

    // File lists the open project first among the recent ones ("&1 site2.qvp"): 1 chooses it.
    point_at(*main);
    input().key("alt+f");
    shot("file-menu-with-recent");
    std::set<Window> known = known_windows();
    input().key("1");
    const std::optional<Top_window> said = new_dialog_within(known, 3s);
    shot("recent-chosen");
    EXPECT_FALSE(said) << "choosing the open project showed " << describe(*said);
    EXPECT_EQ(running_copies(m_home), 1) << "a second program started for the open project";
    EXPECT_TRUE(again(main->id)) << "the main window went";
    if (with_manager()) {
        EXPECT_TRUE(wait_until([&] { return manager_active_window(dpy()) == main->id; }, 5s))
            << "the window of the project is not the active one";
    }

    // Started again on the same project, the program hands it to the running one and ends quietly.
    known = known_windows();
    const std::unique_ptr<Child_process> second = start_another({project.string()});
    const std::optional<int> code = second->wait_for_exit();
    shot("second-start-handed-over");
    EXPECT_EQ(code, 0) << "the second start did not end by itself";
    EXPECT_FALSE(new_dialog_within(known, 1s)) << "the hand-over showed a window";
    EXPECT_TRUE(program_running());
    EXPECT_TRUE(again(main->id));

    // The project stays among the recent ones.
    EXPECT_EQ(close_program(), 0);
    EXPECT_TRUE(home_holds(m_home, project.string())) << "the project left the recent list";

    // A file another process holds: one message says so, and the program ends when it is read.
    const int fd = ::open(project.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    start_program({project.string()});
    // The main window is made first, the message over it later: the message has the higher id.
    std::optional<Top_window> locked;
    wait_until([&] {
        std::vector<Top_window> shown;
        for (const Top_window& w : windows())
            if (!is_popup(w))
                shown.push_back(w);
        if (shown.size() < 2)
            return false;
        locked = *std::max_element(shown.begin(), shown.end(),
                                   [](const Top_window& a, const Top_window& b) { return a.id < b.id; });
        return true;
    });
    if (locked) {
        EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), locked->client) > 3; })) << "not painted";
    }
    shot("locked-file-said");
    EXPECT_TRUE(locked) << "opening a file another process holds said nothing";
    if (locked) {
        point_at(*locked);
        const std::set<Window> after = known_windows();
        input().key("Return");
        EXPECT_TRUE(wait_gone(locked->id));
        const std::optional<Top_window> again_said = new_dialog_within(after, 2s);
        EXPECT_FALSE(again_said) << "a second message followed: " << describe(*again_said);
    }
    EXPECT_TRUE(wait_until([&] { return !program_running(); })) << "the program stayed without its project";
    ::close(fd);
    EXPECT_TRUE(home_holds(m_home, project.string())) << "a file held elsewhere left the recent list";
}

// ---- 6: a script module saves, compiles, reports and runs

TEST_P(PlannerJourneysMore, AModuleSavesCompilesReportsItsErrorAndRunsTheRoutineAtTheCaret) {
    const std::filesystem::path project = make_project("scripts.qvp");
    const std::optional<Top_window> main = start_own_program_on(project);
    ASSERT_TRUE(main);
    const std::optional<Top_window> editor = open_planning_module(*main);
    ASSERT_TRUE(editor);
    shot("module-open");

    // Ctrl+Z takes back what was typed, and the title's mark goes with it.
    point_at(*editor);
    input().key("ctrl+End");
    input().type("zz");
    EXPECT_TRUE(wait_title_with(editor->id, "*")) << "typing leaves the title unmarked";
    input().key("ctrl+z");
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(editor->id);
        return now && now->title == "Modulo Planning";
    })) << "Ctrl+Z did not take back what was typed";
    shot("module-undone");

    // A change marks the title; Ctrl+S saves and compiles, and the mark goes.
    input().type("' zz");
    EXPECT_TRUE(wait_title_with(editor->id, "*")) << "a change leaves the title unmarked";
    shot("module-changed");
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(editor->id);
        return now && now->title == "Modulo Planning";
    })) << "Ctrl+S left the title marked";
    shot("module-saved");

    // A syntax error: the text is kept, and the build output comes up with it.
    std::set<Window> known = known_windows();
    input().key("Return");
    input().type("zz = (");
    input().key("ctrl+s");
    const std::optional<Top_window> output = wait_new_window_titled(known, "Build (vm) output...");
    shot("error-in-build-output");
    ASSERT_TRUE(output) << "a syntax error did not bring the build output";
    EXPECT_TRUE(again(editor->id) && again(editor->id)->title == "Modulo Planning")
        << "the text was not kept";

    // The caret went to the error's line, the keyboard stayed with the editor: the error is mended there
    // and a routine written; F5 runs the routine the caret stands in.
    point_at(*editor);
    input().key("End");
    for (int i = 0; i < 6; ++i)
        input().key("BackSpace");
    input().type("function zzrun()");
    input().key("Return");
    input().type("self.Name = \"zzran\" & 6 * 7");
    input().key("Return");
    input().type("end function");
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(editor->id);
        return now && now->title == "Modulo Planning";
    })) << "the mended module was not saved";
    input().key("Up");
    input().key("F5");
    shot("routine-run");

    // What the routine did is in the project the main window saves (a click on its status bar makes it
    // the window the keys go to).
    input().click(main->client.x + 30, main->client.bottom() - 8);
    const auto before = std::filesystem::last_write_time(project);
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(project, ec) != before && !ec &&
               file_bytes(project).find("zzran42") != std::string::npos;
    })) << "the routine's change is not in the saved project";

    // Closed after saving, the module window asks nothing.
    known = known_windows();
    ask_to_close(dpy(), editor->id);
    EXPECT_TRUE(wait_gone(editor->id)) << "the module window stayed";
    const std::optional<Top_window> asked = new_dialog_within(known, 2s);
    EXPECT_FALSE(asked) << "closing after a save asked " << describe(*asked);
    shot("module-closed");
    EXPECT_TRUE(program_running());
}

TEST_P(PlannerJourneysMore, TheDebuggersBoxesShowWhatIsTyped) {
    start_program({make_project("debug.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), main->client) > 3; }));
    const std::optional<Top_window> debugger = show_debugger_by_keys(*main);
    ASSERT_TRUE(debugger) << "Alt+B, D did not show the debugger";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), debugger->client) > 6; }));
    shot("debugger");
    // The source pane right of the call stack and the watch sheet (the right sixth of the restored
    // window) and the diagnostic output below it take typed text.
    // Typed letters darken many more pixels than a blinking caret does.
    const auto dark = [&](const Box& b) {
        const std::vector<int> grey = grey_levels(dpy(), b);
        return std::count_if(grey.begin(), grey.end(), [](int g) { return g < 110; });
    };
    const Box& d = debugger->client;
    struct Pane {
        const char* name;
        Box box;
        const char* typed; // the output box takes digits only
    };
    const Pane panes[] = {
        {"source", Box{d.right() - d.w / 6 + 20, d.y + 60, d.w / 6 - 26, d.h / 2 - 60}, "qqqqqq"},
        {"output", Box{d.x + d.w * 3 / 5 + 6, d.bottom() - 90, d.w * 2 / 5 - 12, 84},
         "88888888888888888888"}};
    for (const Pane& pane : panes) {
        SCOPED_TRACE(pane.name);
        input().click(pane.box.x + pane.box.w / 2, pane.box.y + pane.box.h / 2);
        const long before = dark(pane.box);
        input().type(pane.typed);
        EXPECT_TRUE(wait_until([&] { return dark(pane.box) > before + 40; }, 5s))
            << "typing into the " << pane.name << " pane showed nothing";
        shot(std::string("typed-in-") + pane.name);
    }
    EXPECT_TRUE(program_running());
}

// ---- 7: Database > Create lists the data sources and says what is missing

TEST_P(PlannerJourneysMore, DatabaseCreateListsTheBuiltDriversAndRefusesAnIncompleteForm) {
    const std::optional<Top_window> main = start_on_project("db.qvp");
    ASSERT_TRUE(main);
    const std::optional<Top_window> drivers = open_driver_choice();
    ASSERT_TRUE(drivers) << "Alt+D, Enter did not bring the driver choice";
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), drivers->client) > 3; }));
    shot("drivers-listed");
    // The list holds the configured data sources, sorted: the embedded one comes last, Enter takes it to
    // the database's name.
    const std::optional<Top_window> name = choose_embedded_driver(*drivers);
    shot("database-name");
    ASSERT_TRUE(name) << "the driver list gave no driver to go on with";
    // An emptied name is no answer: a message says what is missing and the form stays.
    point_at(*name);
    input().key("End");
    for (int i = 0; i < 20; ++i)
        input().key("BackSpace");
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> said = new_dialog_within(known, 5s);
    shot("incomplete-form-refused");
    ASSERT_TRUE(said) << "OK on an empty name said nothing";
    EXPECT_TRUE(again(name->id)) << "the form closed";
    point_at(*said);
    input().key("Return");
    EXPECT_TRUE(wait_gone(said->id));
    EXPECT_TRUE(again(name->id)) << "the form closed with the message";
    point_at(*name);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(name->id));
    shot("form-left");
}

// ---- 8: dates in the locale's form and the ISO form

TEST_P(PlannerJourneysMore, DatesAreReadInTheLocalesFormAndIsoAndARefusalIsSaid) {
    const Scoped_env locale("LC_ALL", "C.UTF-8");
    const std::filesystem::path project = make_project("dates.qvp", "dim a\n"
                                                                    "a = self.Activities.CreateNewElement()\n"
                                                                    "a.Code = \"A1\"\n"
                                                                    "a.Name = \"Scavo\"\n"
                                                                    "a = self.Activities.CreateNewElement()\n"
                                                                    "a.Code = \"A2\"\n"
                                                                    "a.Name = \"Getto\"");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The sheet fills the window right of the explorer: a click picks a row, Home the first column,
    // and two steps right reach Start.
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    input().key("ctrl+Home");
    input().key("Right");
    input().key("Right");
    shot("start-cell");
    // Day, month, four-digit year as the program's texts suggest under the C locale.
    type_into_current_cell("25/03/2027");
    shot("locale-date-typed");
    // Two digits for the year are refused with a message, never read as another year.
    input().key("Down");
    std::set<Window> known = known_windows();
    type_into_current_cell("01/03/27");
    const std::optional<Top_window> refused = new_dialog_within(known, 5s);
    shot("two-digit-year-refused");
    ASSERT_TRUE(refused) << "a two-digit year was taken without a word";
    point_at(*refused);
    input().key("Return");
    EXPECT_TRUE(wait_gone(refused->id));
    // The cell's editor kept the text: it is replaced by the ISO form.
    point_at(*main);
    input().key("End");
    for (int i = 0; i < 12; ++i)
        input().key("BackSpace");
    input().type("2027-04-01");
    input().key("Return");
    shot("iso-date-typed");
    ASSERT_TRUE(saved_with_ctrl_s(project)) << "Ctrl+S did not save the project";
    EXPECT_EQ(close_program(), 0);

    // What the saved project holds, written out by the program run unattended.
    const std::filesystem::path check = projects() / "dates-check.qvp";
    Child_process batch;
    std::vector<std::string> env{"HOME=" + m_home.string(), "LC_ALL=C.UTF-8", "QT_QPA_PLATFORM=offscreen",
                                 "XDG_RUNTIME_DIR=" + (m_home / "run").string()};
    for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(keep))
            env.push_back(child_environment_entry(std::string(keep) + "=" + v));
    ASSERT_TRUE(batch.start({built_program().string(), project.string(), "-e",
                             "dim a, t\nt = \"\"\nfor each a in self.Activities\n"
                             "  t = t & \"[\" & a.Code & \" \" & a.Start & \"]\"\nnext\nself.Name = t",
                             "-sa", check.string(), "-q"},
                            env, m_scratch / "program.log", -1, m_home));
    EXPECT_EQ(batch.wait_for_exit(60s), 0) << file_bytes(m_scratch / "program.log");
    const std::string saved = file_bytes(check);
    EXPECT_NE(saved.find("[A1 25/03/2027]"), std::string::npos) << "the locale's date was not kept";
    EXPECT_NE(saved.find("[A2 01/04/2027]"), std::string::npos) << "the ISO date was not kept";
    // Opened again, the sheet shows both in the day-first form.
    const std::optional<Top_window> again_open = open_project_window(project);
    ASSERT_TRUE(again_open);
    EXPECT_TRUE(wait_title_with(again_open->id, "dates.qvp"));
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), again_open->client) > 12; }));
    EXPECT_TRUE(wait_ready()) << "the reopened project did not settle";
    shot("reopened");
    const std::optional<Top_window> later = again(again_open->id);
    EXPECT_TRUE(later && later->title.find("dates.qvp") != std::string::npos)
        << (later ? later->title : std::string("gone"));
}

// ---- 9: help and printing

TEST_P(PlannerJourneysMore, HelpOpensTheProgramsPageThroughTheDesktopsOpener) {
    // The desktop's opener of this session writes down what it was asked to open.
    const Recording_opener opener(m_scratch);
    const std::filesystem::path& opened = opener.record();

    start_program({make_project("help.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), main->client) > 3; }));
    point_at(*main);
    // "?" > "Sommario": the seventh menu, its first entry.
    open_help_menu();
    shot("help-menu");
    const std::set<Window> known = known_windows();
    input().key("s");
    const bool took = wait_until([&] { return std::filesystem::exists(opened); });
    if (!took)
        if (const std::optional<Top_window> said = new_dialog_within(known, 1s))
            ADD_FAILURE() << "\"Sommario\" said something instead: " << describe(*said);
    shot("contents-chosen");
    ASSERT_TRUE(took) << "\"Sommario\" opened nothing";
    std::string page = file_bytes(opened);
    page = page.substr(0, page.find('\n'));
    EXPECT_EQ(std::filesystem::path(page).filename(), "Vorel.html") << page;
    EXPECT_NE(file_bytes(page).find("<html"), std::string::npos) << "the page opened is no help page";
    // F1 opens the same page when nothing nearer has help of its own.
    point_at(*main);
    input().key("F1");
    EXPECT_TRUE(wait_until([&] {
        const std::string all = file_bytes(opened);
        return std::count(all.begin(), all.end(), '\n') >= 2;
    })) << "F1 opened nothing";
    shot("f1-opened");
    EXPECT_TRUE(program_running());
}

TEST_P(PlannerJourneysMore, CtrlPPrintsTheSheetToAPdfAndThePreviewShowsItsPages) {
    const std::filesystem::path project =
        make_project("print.qvp", "dim i, a\n"
                                  "for i = 1 to 120\n"
                                  "  a = self.Activities.CreateNewElement()\n"
                                  "  a.Code = \"P\" & i\n"
                                  "  a.Name = \"Fase \" & i\n"
                                  "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    point_at(*main);
    std::set<Window> known = known_windows();
    input().key("ctrl+p");
    const std::optional<Top_window> ask = wait_new_window_titled(known, "Stampa su file PDF");
    shot("print-asks-for-the-pdf");
    ASSERT_TRUE(ask) << "Ctrl+P did not ask where the PDF goes";
    expect_sound_dialog(*ask, *main, file_dialog_min_w, file_dialog_min_h, "the PDF dialog");
    // The proposal is the project's name with .pdf, in its folder.
    point_at(*ask);
    known = known_windows();
    input().key("Return");
    const std::filesystem::path pdf = projects() / "print.pdf";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pdf); })) << "no PDF was written";
    const std::string bytes = file_bytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u) << "not a PDF";
    EXPECT_GT(bytes.size(), 2000u);
    // 120 rows do not fit one page.
    std::size_t page_count = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos;
         at = bytes.find("/Type /Page", at + 1))
        page_count += bytes.compare(at, 12, "/Type /Pages") != 0 ? 1 : 0;
    EXPECT_GE(page_count, 2u) << "the sheet's rows were not paged";
    std::error_code kept;
    std::filesystem::copy_file(pdf, m_shots / "print.pdf", std::filesystem::copy_options::overwrite_existing,
                               kept);
    const std::optional<Top_window> told = new_dialog_within(known, 5s);
    shot("printed");
    ASSERT_TRUE(told) << "the user was not told where the pages went";
    point_at(*told);
    input().key("Return");
    EXPECT_TRUE(wait_gone(told->id));

    // The toolbar's Print button, three buttons and a gap right of the first, asks the same.
    const std::optional<Found_button> button = first_toolbar_button(*main);
    ASSERT_TRUE(button) << "no toolbar";
    known = known_windows();
    input().click(button->x + 76, button->y);
    const std::optional<Top_window> again_asked = wait_new_window_titled(known, "Stampa su file PDF");
    shot("print-button");
    ASSERT_TRUE(again_asked) << "the toolbar's Print button did not ask where the PDF goes";
    point_at(*again_asked);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(again_asked->id));
    // File > Anteprima di stampa shows the pages in a window of their own; Pag Giu turns them.
    point_at(*main);
    input().key("alt+f");
    known = known_windows();
    input().key("r");
    const std::optional<Top_window> preview = wait_window([&](const Top_window& w) {
        return !known.count(w.id) && w.title.rfind("Anteprima di stampa", 0) == 0;
    });
    shot("preview");
    ASSERT_TRUE(preview) << "File > Anteprima di stampa showed nothing";
    EXPECT_NE(preview->title.find("pagina 1 di"), std::string::npos) << preview->title;
    EXPECT_TRUE(preview->outer.inside(screen())) << describe(*preview);
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), preview->client) > 3; })) << "no page drawn";
    point_at(*preview);
    input().key("Next");
    EXPECT_TRUE(wait_title_with(preview->id, "pagina 2 di")) << "Pag Giu did not turn the page";
    shot("preview-second-page");
    input().key("Escape");
    EXPECT_TRUE(wait_gone(preview->id)) << "Esc left the preview open";
    EXPECT_TRUE(program_running());
}

// ---- 11: the main window on a first start

TEST_P(PlannerJourneysMore, TheFirstStartOpensALargeCentredWindowThatNamesTheProjectAndKeepsItsToolbar) {
    const std::filesystem::path project = make_project("yard.qvp");
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const std::optional<Top_window> titled = wait_title_with(main->id, "yard");
    shot("first-start");
    ASSERT_TRUE(titled) << "the title does not name the project";
    const Box s = screen();
    EXPECT_LE(std::abs((titled->outer.x + titled->outer.w / 2) - s.w / 2), s.w / 10) << "not centred";
    EXPECT_LE(std::abs((titled->outer.y + titled->outer.h / 2) - s.h / 2), s.h / 10) << "not centred";
    // Four fifths of the screen each way, the manager's frame aside.
    EXPECT_NEAR(titled->outer.w, s.w * 4 / 5, s.w / 50) << describe(*titled);
    EXPECT_NEAR(titled->outer.h, s.h * 4 / 5, s.h / 25) << describe(*titled);
    EXPECT_TRUE(titled->outer.inside(s)) << describe(*titled);
    // The toolbar shows above the project while it is open: its first button tells what it does when
    // pointed at, and the tip goes once the pointer has left the window.
    const std::optional<Found_button> button = first_toolbar_button(*titled);
    shot("toolbar-tip");
    ASSERT_TRUE(button) << "no toolbar button showed a tip";
    input().move(s.w - 4, s.h - 4);
    EXPECT_TRUE(wait_gone(button->tip.id)) << "the tip stayed after the pointer left";
    shot("tip-gone");
    // Ctrl+S saves the project to its file.
    point_at(*titled);
    const auto before = std::filesystem::last_write_time(project);
    const std::set<Window> known = known_windows();
    input().key("ctrl+s");
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(project, ec) != before && !ec;
    })) << "Ctrl+S did not save to the project's file";
    EXPECT_FALSE(new_dialog_within(known, 1s)) << "Ctrl+S asked for a name";
    shot("saved");

    // A project made from the command line and saved there has its file: Ctrl+S saves to it too.
    EXPECT_EQ(close_program(), 0);
    const std::filesystem::path made = projects() / "made.qvp";
    start_program({"-e", "self.Name = \"Cantiere\"", "-sa", made.string()});
    const std::optional<Top_window> second = wait_main_window();
    ASSERT_TRUE(second);
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(made); })) << "-sa wrote nothing";
    const std::optional<Top_window> named = wait_title_with(second->id, "made");
    shot("made-from-the-command-line");
    EXPECT_TRUE(named) << "the title does not name the project made";
    const std::optional<Top_window> sheet = new_dialog_within({second->id}, 2s);
    EXPECT_FALSE(sheet) << "a window came over the project made: " << describe(*sheet);
    point_at(*second);
    const auto made_at = std::filesystem::last_write_time(made);
    const std::set<Window> before_save = known_windows();
    // A later write shows in the file's time: wait until a file written now beside it gets a later one
    // (the file system's time step, however coarse).
    const std::filesystem::path probe = made.parent_path() / "time-probe";
    EXPECT_TRUE(wait_until([&] {
        std::ofstream(probe) << 'x';
        std::error_code ec;
        return std::filesystem::last_write_time(probe, ec) > made_at && !ec;
    }));
    std::filesystem::remove(probe);
    input().key("ctrl+s");
    const std::optional<Top_window> asked = new_dialog_within(before_save, 3s);
    shot("made-saved");
    EXPECT_FALSE(asked) << "Ctrl+S asked " << describe(*asked);
    EXPECT_TRUE(wait_until([&] {
        std::error_code ec;
        return std::filesystem::last_write_time(made, ec) != made_at && !ec;
    })) << "Ctrl+S did not save to the file the project was made in";
}

INSTANTIATE_TEST_SUITE_P(X, PlannerJourneysMore, ::testing::Values(false, true), manager_name);

} // namespace x11test
