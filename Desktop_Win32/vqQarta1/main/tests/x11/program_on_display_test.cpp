// The program as a person at a display uses it: run on a real X server, with the openbox window manager and
// without one, driven by synthetic keys and clicks, its windows checked from outside.
#include "x_fixture.h"

#include "qvm_os/address_sanitizer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace x11test {
namespace {

// The sizes below which a dialog cannot show what it holds (its controls' extent in pixels, less a margin).
constexpr int sheet_min_w = 300, sheet_min_h = 200;
constexpr int about_min_w = 300, about_min_h = 120;
constexpr int message_box_min_w = 120, message_box_min_h = 60;

bool is_popup(const Top_window& w) {
    return w.override_redirect || w.has_type("POPUP_MENU") || w.has_type("DROPDOWN_MENU") ||
           w.has_type("MENU");
}

struct File_stamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const File_stamp& o) const {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

std::optional<File_stamp> stamp(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    return File_stamp{st.st_ino, st.st_mtim};
}

std::vector<std::string> files_named_like(const std::filesystem::path& folder, const std::string& part) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename().string().find(part) != std::string::npos)
            out.push_back(it->path().string());
    return out;
}

} // namespace

// ---- Dialogs

TEST_P(OnDisplay, StartSheetIsWholeOnScreenOwnedAndKeepsItsSize) {
    start_program();
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main) << "no main window appeared";
    const std::optional<Top_window> sheet = wait_new_window({main->id});
    shot("start-sheet-appears");
    ASSERT_TRUE(sheet) << "the start sheet did not appear";
    EXPECT_TRUE(main->outer.inside(screen())) << describe(*main);
    EXPECT_GE(main->client.w, 400);
    EXPECT_GE(main->client.h, 300);
    expect_sound_dialog(*sheet, *main, sheet_min_w, sheet_min_h, "the start sheet");
    shot("start-sheet-settled");

    point_at(*sheet);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(sheet->id)) << "Esc does not close the start sheet";
    shot("sheet-closed");
    EXPECT_TRUE(again(main->id)) << "the main window went with the sheet";
    expect_keeps_geometry(main->id, 1000ms, "the main window");
    if (const std::optional<Top_window> now = again(main->id))
        expect_painted_to_its_edges(*now, "the main window");
}

TEST_P(OnDisplay, OpenDialogFromTheStartSheetIsWholeOwnedAndKeepsItsSize) {
    start_program();
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const std::optional<Top_window> sheet = wait_new_window({main->id});
    ASSERT_TRUE(sheet) << "the start sheet did not appear";
    // A fresh home has no recent projects: the sheet's first page then browses for a file.
    expect_enter_brings_a_file_dialog(*sheet, *main, "open", "the Open dialog");
}

TEST_P(OnDisplay, NewFromTemplateDialogIsWholeOwnedAndKeepsItsSize) {
    start_program();
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const std::optional<Top_window> first = wait_new_window({main->id});
    ASSERT_TRUE(first) << "the start sheet did not appear";
    point_at(*first);
    input().key("Escape");
    ASSERT_TRUE(wait_gone(first->id)) << "Esc does not close the start sheet";

    // Ctrl+N: the sheet on its new-project page, whose first entry is the blank project and whose
    // second browses for a template.
    point_at(*main);
    input().key("ctrl+n");
    const std::optional<Top_window> sheet = wait_new_window({main->id});
    shot("new-project-sheet");
    ASSERT_TRUE(sheet) << "Ctrl+N did not bring the start sheet";
    expect_sound_dialog(*sheet, *main, sheet_min_w, sheet_min_h, "the start sheet of Ctrl+N");
    point_at(*sheet);
    input().key("Down");
    expect_enter_brings_a_file_dialog(*sheet, *main, "template", "the template dialog");
}

TEST_P(OnDisplay, AboutBoxFromTheHelpMenuIsWholeOwnedAndTakesEnter) {
    const std::optional<Top_window> main = start_on_project("about.qvp");
    ASSERT_TRUE(main);
    // File, Modifica, Visualizza, Database, Build, Finestra, ?: the help menu is the seventh, its about
    // item "&Informazioni".
    open_help_menu();
    const std::set<Window> known = known_windows();
    input().key("i");
    const std::optional<Top_window> about = wait_new_dialog(known);
    shot("about-box");
    ASSERT_TRUE(about) << "Alt+F, Right x6, I did not bring the about box";
    EXPECT_EQ(about->title, "Informazioni su Vorel");
    expect_sound_dialog(*about, *main, about_min_w, about_min_h, "the about box");
    point_at(*about);
    input().key("Return");
    EXPECT_TRUE(wait_gone(about->id)) << "Enter does not close the about box";
    shot("about-closed");
}

TEST_P(OnDisplay, TheDatabaseMenuAsksForTheDriverOfANewDatabase) {
    const std::optional<Top_window> main = start_on_project("database.qvp");
    ASSERT_TRUE(main);
    // Alt+D opens the Database menu; its first entry, enabled while the project has no database, creates
    // a data database and first asks for the driver.
    const std::optional<Top_window> drivers = open_driver_choice();
    shot("database-driver");
    ASSERT_TRUE(drivers) << "Alt+D, Enter did not bring the driver choice";
    expect_sound_dialog(*drivers, *main, 150, 90, "the driver choice");
    point_at(*drivers);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(drivers->id)) << "Esc does not close the driver choice";
    shot("database-driver-closed");
}

// ---- Keyboard commands

TEST_P(OnDisplay, SaveAsTakesTheTypedNameOnceAndSavesThere) {
    const std::filesystem::path project = make_project("first.qvp");
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    point_at(*main);
    // The arrows reach the entry whatever its letter. Nuovo,
    // Apri, Chiudi, (separator), Salva, Salva con nome.
    input().key("alt+f");
    for (int i = 0; i < 4; ++i)
        input().key("Down");
    const std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    shot("save-as");
    ASSERT_TRUE(save) << "Alt+F, Down x4, Enter did not bring the Save As dialog";
    expect_sound_dialog(*save, *main, file_dialog_min_w, file_dialog_min_h, "the Save As dialog");

    // The name field has the focus with its text selected: typing replaces it.
    point_at(*save);
    input().type("ab");
    shot("typed-ab");
    input().key("Return");
    const std::filesystem::path expected = projects() / "ab.qvp";
    const bool saved = wait_until([&] { return std::filesystem::exists(expected); });
    shot("after-save");
    EXPECT_TRUE(saved) << "typing ab and Enter did not save " << expected << "; files named like it: "
                       << ::testing::PrintToString(files_named_like(m_scratch, "ab"));
    EXPECT_TRUE(files_named_like(m_scratch, "aabb").empty()) << "every letter was typed twice";
    EXPECT_TRUE(wait_gone(save->id));
}

TEST_P(OnDisplay, CtrlSSavesTheOpenProject) {
    const std::filesystem::path project = make_project("saved.qvp");
    const std::optional<File_stamp> before = stamp(project);
    ASSERT_TRUE(before);
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    shot("project-open");
    point_at(*main);
    input().key("ctrl+s");
    // A save writes a new file beside the old one and renames it over: the file changes.
    const bool saved = wait_until([&] {
        const std::optional<File_stamp> now = stamp(project);
        return now && !(*now == *before);
    });
    shot("after-ctrl-s");
    EXPECT_TRUE(saved) << "Ctrl+S did not write " << project;
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, AltFOpensTheFileMenuBelowItsItemUndecorated) {
    const std::optional<Top_window> main = start_on_project("menu.qvp");
    ASSERT_TRUE(main);
    std::set<Window> known = known_windows();
    input().key("alt+f");
    const std::optional<Top_window> menu = wait_new_window(known);
    shot("file-menu");
    ASSERT_TRUE(menu) << "Alt+F opened no menu";
    SCOPED_TRACE("the File menu: " + describe(*menu) + "; the main window: " + describe(*main));
    EXPECT_TRUE(is_popup(*menu)) << "the menu is an ordinary window the manager places";
    EXPECT_FALSE(menu->decorated_by_manager()) << "the menu has a frame and title bar";
    EXPECT_FALSE(menu->reparented()) << "the window manager took the menu into a frame";
    // The File item is the bar's first: its menu hangs from the bar at the window's left, below the bar.
    EXPECT_GE(menu->client.y, main->client.y + 15) << "the menu covers the menu bar";
    EXPECT_LE(menu->client.y, main->client.y + 90) << "the menu is far below its item";
    // A window the manager decorates has no title bar of its own: the menu bar is its first row.
    if (main->decorated_by_manager()) {
        EXPECT_LE(menu->client.y, main->client.y + 30) << "a second title bar stands above the menu bar";
    }
    EXPECT_GE(menu->client.x, main->client.x - 4);
    EXPECT_LE(menu->client.x, main->client.x + 60);
    EXPECT_GE(menu->client.w, 80);
    EXPECT_GE(menu->client.h, 80) << "the File menu holds ten entries";
    EXPECT_TRUE(menu->client.inside(screen()));
    expect_keeps_geometry(menu->id, 500ms, "the File menu");

    input().key("Escape");
    input().key("Escape");
    EXPECT_TRUE(wait_gone(menu->id)) << "Esc does not close the menu";
    shot("menu-closed");

    // A click on the item the menu hung from opens it again at the same place.
    known = known_windows();
    input().click(menu->client.x + 12, menu->client.y - 8);
    const std::optional<Top_window> clicked = wait_new_window(known);
    shot("file-menu-by-click");
    ASSERT_TRUE(clicked) << "a click on the File item opened no menu";
    EXPECT_EQ(clicked->client, menu->client) << describe(*clicked);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(clicked->id));
}

TEST_P(OnDisplay, AltOOpensTheOperationsOfTheModelAsAMenu) {
    const std::optional<Top_window> main = start_on_project("operations.qvp");
    ASSERT_TRUE(main);
    const std::set<Window> known = known_windows();
    // "Operazioni" follows the help menu on the bar of a project.
    input().key("alt+o");
    const std::optional<Top_window> menu = wait_new_window(known);
    ASSERT_TRUE(menu) << "Alt+O opened no menu";
    expect_keeps_geometry(menu->id, 500ms, "the operations menu");
    shot("operations-menu");
    EXPECT_TRUE(is_popup(*menu));
    EXPECT_GE(menu->client.y, main->client.y + 15) << "the menu covers the menu bar";
    EXPECT_GE(menu->client.h, 15) << "the menu is empty";
    input().key("Escape");
    input().key("Escape");
    EXPECT_TRUE(wait_gone(menu->id)) << "Esc does not close the menu";
}

TEST_P(OnDisplay, MessageBoxAppearsOwnedAndTakesEnter) {
    const std::optional<Top_window> main = start_on_project("box.qvp");
    ASSERT_TRUE(main);
    input().key("alt+f");
    for (int i = 0; i < 4; ++i)
        input().key("Down");
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    ASSERT_TRUE(save) << "Alt+F, Down x4, Enter did not bring the Save As dialog";
    // A folder that exists but where no file can be created, whoever runs the test: the save fails
    // and must say so.
    point_at(*save);
    input().type("/proc/ab");
    known = known_windows();
    const std::vector<Top_window> before = windows();
    input().key("Return");
    const std::optional<Top_window> box = wait_new_dialog(known);
    shot("message-box");
    ASSERT_TRUE(box) << "a save that fails showed no message";
    {
        SCOPED_TRACE("the box: " + describe(*box));
        EXPECT_GE(box->client.w, message_box_min_w);
        EXPECT_GE(box->client.h, message_box_min_h);
        EXPECT_TRUE(box->outer.inside(screen()));
        const bool owned = std::any_of(before.begin(), before.end(),
                                       [&](const Top_window& w) { return w.id == box->transient_for; });
        EXPECT_TRUE(owned) << "the box does not name a window of the program as its owner";
        for (const Top_window& w : windows())
            if (w.id != box->id && !w.override_redirect) {
                EXPECT_GT(box->stack, w.stack) << "the box is below " << describe(w);
            }
        expect_keeps_geometry(box->id, 1000ms, "the message box");
    }
    point_at(*box);
    input().key("Return");
    EXPECT_TRUE(wait_gone(box->id)) << "Enter does not close the message box";
    shot("box-closed");
    if (again(save->id)) {
        point_at(*save);
        input().key("Escape");
        EXPECT_TRUE(wait_gone(save->id));
    }
    EXPECT_FALSE(std::filesystem::exists("/proc/ab.qvp"));
    EXPECT_TRUE(files_named_like(m_scratch, "ab.qvp").empty());
    EXPECT_TRUE(program_running());
}

TEST_P(OnDisplay, FileThatIsNoProjectIsRefusedWithAMessage) {
    // A file that is no project, chosen in the Open dialog: the program must say so in a box.
    const std::filesystem::path damaged = projects() / "damaged.qvp";
    std::ofstream(damaged) << "this is not a project";
    start_program();
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const std::optional<Top_window> sheet = wait_new_window({main->id});
    ASSERT_TRUE(sheet) << "the start sheet did not appear";
    point_at(*sheet);
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> open = wait_new_window_titled(known, "Apri");
    ASSERT_TRUE(open) << "Enter on the start sheet did not bring the Open dialog";
    point_at(*open);
    input().type(damaged.string());
    shot("typed-path");
    known = known_windows();
    input().key("Return");
    const std::optional<Top_window> box = wait_new_dialog(known);
    shot("message-box");
    ASSERT_TRUE(box) << "opening a file that is no project showed no message";
    SCOPED_TRACE("the box: " + describe(*box));
    EXPECT_TRUE(box->outer.inside(screen()));
    EXPECT_NE(box->transient_for, 0u) << "the box names no owner";
    point_at(*box);
    input().key("Return");
    EXPECT_TRUE(wait_gone(box->id)) << "Enter does not close the message box";
    shot("box-closed");
    EXPECT_TRUE(program_running());
    std::ifstream in(damaged);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "this is not a project");
}

// ---- Placement

TEST_P(OnDisplay, MaximiseAndRestoreKeepThePlacementAlsoOverARestart) {
    const std::filesystem::path project = make_project("place.qvp");
    start_program({project.string()});
    std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    expect_keeps_geometry(m_main, 500ms, "the started window");
    main = again(m_main);
    ASSERT_TRUE(main);
    shot("started");
    const Box normal = main->outer;
    ASSERT_TRUE(normal.inside(screen())) << describe(*main);
    auto maximised = [&](const Top_window& w) {
        return w.id == m_main && w.client.w >= screen().w * 9 / 10 && w.client.h >= screen().h * 8 / 10;
    };

    // A double click on the title bar maximises, another restores: the manager's bar or the program's own.
    input().double_click(normal.x + normal.w / 2, normal.y + 8);
    main = wait_window(maximised);
    ASSERT_TRUE(main) << "a double click on the title bar did not maximise; now "
                      << (again(m_main) ? describe(*again(m_main)) : "gone");
    EXPECT_TRUE(main->outer.inside(screen())) << describe(*main);
    expect_keeps_geometry(m_main, 1000ms, "the maximised window");
    if (const std::optional<Top_window> now = again(m_main))
        expect_painted_to_its_edges(*now, "the maximised window");
    shot("maximised");

    input().double_click(main->outer.x + main->outer.w / 2, main->outer.y + 8);
    main = wait_window([&](const Top_window& w) { return w.id == m_main && w.outer == normal; });
    ASSERT_TRUE(main) << "restoring did not bring back " << to_string(normal) << "; now "
                      << (again(m_main) ? describe(*again(m_main)) : "gone");
    expect_keeps_geometry(m_main, 1000ms, "the restored window");
    if (const std::optional<Top_window> now = again(m_main))
        expect_painted_to_its_edges(*now, "the restored window");
    shot("restored");

    // Closed while maximised, the next run starts maximised and restores to the same place.
    input().double_click(normal.x + normal.w / 2, normal.y + 8);
    ASSERT_TRUE(wait_window(maximised));
    EXPECT_EQ(close_program(), 0) << "the program did not end cleanly when asked to close";
    start_program({project.string()});
    main = wait_main_window();
    ASSERT_TRUE(main);
    main = wait_window(maximised);
    shot("restarted-maximised");
    ASSERT_TRUE(main) << "the restarted program is not maximised: " << describe(*again(m_main));
    input().double_click(main->outer.x + main->outer.w / 2, main->outer.y + 8);
    main = wait_window([&](const Top_window& w) { return w.id == m_main && w.outer == normal; });
    shot("restarted-restored");
    EXPECT_TRUE(main) << "after the restart, restoring did not bring back " << to_string(normal) << "; now "
                      << (again(m_main) ? describe(*again(m_main)) : "gone");
}

TEST_P(OnDisplay, ResizeAndMoveHoldAndSurviveARestart) {
    const std::filesystem::path project = make_project("drag.qvp");
    start_program({project.string()});
    std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const Box start = main->outer;
    ASSERT_TRUE(start.inside(screen())) << describe(*main);

    // The bottom right corner dragged up and left.
    constexpr int dw = -160, dh = -120;
    input().drag(start.right() - 2, start.bottom() - 2, start.right() - 2 + dw, start.bottom() - 2 + dh);
    main = wait_window([&](const Top_window& w) { return w.id == m_main && !(w.outer == start); });
    ASSERT_TRUE(main) << "dragging the corner did not resize";
    expect_keeps_geometry(m_main, 1500ms, "the resized window");
    if (const std::optional<Top_window> now = again(m_main))
        expect_painted_to_its_edges(*now, "the resized window");
    shot("resized");
    main = again(m_main);
    ASSERT_TRUE(main);
    EXPECT_NEAR(main->outer.w, start.w + dw, 8) << describe(*main);
    EXPECT_NEAR(main->outer.h, start.h + dh, 8) << describe(*main);
    EXPECT_NEAR(main->outer.x, start.x, 2);
    EXPECT_NEAR(main->outer.y, start.y, 2);
    const Box resized = main->outer;

    // The title bar dragged right and down.
    constexpr int dx = 90, dy = 70;
    input().drag(resized.x + resized.w / 2, resized.y + 8, resized.x + resized.w / 2 + dx,
                 resized.y + 8 + dy);
    main = wait_window([&](const Top_window& w) { return w.id == m_main && !(w.outer == resized); });
    ASSERT_TRUE(main) << "dragging the title bar did not move the window";
    expect_keeps_geometry(m_main, 1500ms, "the moved window");
    if (const std::optional<Top_window> now = again(m_main))
        expect_painted_to_its_edges(*now, "the moved window");
    shot("moved");
    main = again(m_main);
    ASSERT_TRUE(main);
    EXPECT_NEAR(main->outer.x, resized.x + dx, 4) << describe(*main);
    EXPECT_NEAR(main->outer.y, resized.y + dy, 4) << describe(*main);
    EXPECT_EQ(main->outer.w, resized.w);
    EXPECT_EQ(main->outer.h, resized.h);
    const Box placed = main->outer;

    EXPECT_EQ(close_program(), 0) << "the program did not end cleanly when asked to close";
    start_program({project.string()});
    main = wait_main_window();
    ASSERT_TRUE(main) << "no main window after the restart";
    // The window may be shown first and placed a moment later.
    main = wait_window([&](const Top_window& w) { return w.id == m_main && w.outer == placed; });
    EXPECT_TRUE(main) << "the restart did not keep " << to_string(placed) << "; now "
                      << (again(m_main) ? describe(*again(m_main)) : "gone");
    expect_keeps_geometry(m_main, 1000ms, "the restarted window");
    if (const std::optional<Top_window> now = again(m_main))
        expect_painted_to_its_edges(*now, "the restarted window");
    shot("restarted");
}

// ---- Idle

// The idle program uses next to nothing (it sleeps at rest: idle_wakeups_on_display_test.cpp). Instrumented
// builds run what work there is several times slower, so they get a larger share; a program that spins
// fails either way.
constexpr double idle_share_limit = VQ_ADDRESS_SANITIZED ? 0.05 : 0.02;

TEST_P(OnDisplay, IdleProgramUsesUnderTwoPercentOfACore) {
    start_program({make_project("idle.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    // Let start-up work finish: the window is shown and has kept still for a moment.
    expect_keeps_geometry(main->id, 1500ms, "the main window");
    shot("idle");
    // On a loaded machine start-up work can run on after the window keeps still: wait (by the clock) for a
    // second in which the program used at most one tick before watching it.
    const auto settled = [this] {
        const std::optional<long long> first = cpu_ticks(program_pid());
        std::this_thread::sleep_for(1s);
        const std::optional<long long> second = cpu_ticks(program_pid());
        return first && second && *second - *first <= 1;
    };
    ASSERT_TRUE(wait_ready()) << "the program never said it was ready after start-up";
    EXPECT_TRUE(wait_until(settled)) << "the program never settled after start-up";
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    const std::optional<long long> before = cpu_ticks(program_pid());
    ASSERT_TRUE(before);
    const auto from = Clock::now();
    wait_until([] { return false; }, 5s); // five seconds of nothing, watched
    const std::optional<long long> after = cpu_ticks(program_pid());
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    ASSERT_TRUE(after) << "the program ended while idle";
    const double share =
        static_cast<double>(*after - *before) / static_cast<double>(ticks_per_second) / seconds;
    EXPECT_LT(share, idle_share_limit)
        << "the idle program used " << share * 100 << " % of a core over " << seconds << " s";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, OnDisplay, ::testing::Values(false, true), manager_name);

} // namespace x11test
