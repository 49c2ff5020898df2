// Small things of a planner's day on a real X server, from a fresh home: the first Save As starts in
// the user's documents folder, not where the program happened to be started, the main window grows
// from the grip in its bottom right corner, and new lines in a script module keep their indentation.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/extensions/XTest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace x11test {
namespace {

class PlannerDayFaults : public OnDisplay {
protected:
    // The planning module of the program started from its own folder on a new project of that name, the
    // keys on a new line after the module's last.
    std::optional<Top_window> module_on_a_new_last_line(const std::string& project_file) {
        const std::optional<Top_window> main = start_own_program_on(make_project(project_file));
        if (!main)
            return std::nullopt;
        std::optional<Top_window> editor = open_planning_module(*main);
        if (!editor)
            return std::nullopt;
        point_at(*editor);
        input().key("ctrl+End");
        input().key("Return");
        return editor;
    }

    // Whether one of the repositories the program keeps the user's changes in comes to hold one of the
    // texts; meanwhile `found` takes what follows `marker` (`shown` characters) in the last one read.
    bool wait_saved_module(std::initializer_list<std::string_view> texts, std::string_view marker,
                           std::size_t shown, std::string& found) {
        const std::filesystem::path changes = m_home / ".local/share/vqqarta1/repositories";
        return wait_until([&] {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(changes, ec)) {
                if (entry.path().extension() != ".qvr" || entry.is_symlink())
                    continue;
                const std::string bytes = file_bytes(entry.path());
                for (const std::string_view text : texts)
                    if (bytes.find(text) != std::string::npos)
                        return true;
                if (const std::size_t at = bytes.find(marker); at != std::string::npos)
                    found = bytes.substr(at, shown);
            }
            return false;
        });
    }
};

} // namespace

// The desktop's user folders name the documents folder: a new project's first Save As starts there,
// and the name typed alone is saved there.
TEST_P(PlannerDayFaults, TheFirstSaveAsStartsInTheUsersDocumentsFolder) {
    const std::filesystem::path documents = m_home / "Documenti";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(m_home / ".config");
    std::ofstream(m_home / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n";
    start_program();
    const std::optional<Top_window> main = new_blank_project();
    ASSERT_TRUE(main);
    shot("new-project");
    point_at(*main);
    const std::set<Window> known = known_windows();
    input().key("ctrl+s");
    const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    ASSERT_TRUE(save) << "Ctrl+S on a new project did not ask for a file name";
    shot("save-as");
    point_at(*save);
    input().type("cantiere");
    input().key("Return");
    const std::filesystem::path expected = documents / "cantiere.qvp";
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(expected); }))
        << "the project was not saved in the documents folder; in the home folder: "
        << std::filesystem::exists(m_home / "cantiere.qvp");
    shot("saved");
    EXPECT_TRUE(wait_gone(save->id));
    EXPECT_TRUE(program_running());
}

// A drag from the grip at the right end of the status bar makes the main window larger by as much as the
// pointer went, with or without a window manager.
TEST_P(PlannerDayFaults, TheMainWindowGrowsFromTheGripInItsCorner) {
    start_program({make_project("corner.qvp").string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    const Box before = main->client;
    ASSERT_LT(before.x + before.w + 120, screen().w) << "no room to grow: " << to_string(before);
    ASSERT_LT(before.y + before.h + 90, screen().h) << "no room to grow: " << to_string(before);
    shot("before");
    // Inside the window's own frame, on the status bar's grip.
    const int x = before.x + before.w - 9, y = before.y + before.h - 9;
    input().drag(x, y, x + 100, y + 70);
    ASSERT_TRUE(wait_ready());
    std::optional<Top_window> after;
    const bool grew = wait_until([&] {
        after = again(main->id);
        return after && after->client.w >= before.w + 80 && after->client.h >= before.h + 50;
    });
    EXPECT_TRUE(grew) << "before " << to_string(before) << ", after "
                      << (after ? to_string(after->client) : std::string("none"));
    shot("after");
    if (after) {
        EXPECT_LE(after->client.w, before.w + 110);
        EXPECT_LE(after->client.h, before.h + 80);
    }
    EXPECT_TRUE(program_running());
}

// A routine typed into the module window: each Enter starts the new line where the line above starts,
// one Tab goes one level in and one Backspace out again; the module saved holds the lines so.
TEST_P(PlannerDayFaults, NewLinesInAScriptModuleKeepTheIndentationOfTheLineAbove) {
    const std::optional<Top_window> editor = module_on_a_new_last_line("indent.qvp");
    ASSERT_TRUE(editor);
    input().type("function zzlevels()");
    input().key("Return");
    input().key("Tab");
    input().type("zzx = 1");
    input().key("Return");
    input().type("zzy = 2");
    input().key("Return");
    input().type("zzz = 3");
    input().key("Return");
    input().key("BackSpace");
    input().type("end function");
    shot("typed");
    input().key("ctrl+s");
    const std::string saved = "function zzlevels()\n\tzzx = 1\n\tzzy = 2\n\tzzz = 3\nend function";
    std::string found;
    const bool kept = wait_saved_module({saved}, "function zzlevels()", saved.size() + 8, found);
    shot("saved");
    EXPECT_TRUE(kept) << "the module holds: " << ::testing::PrintToString(found);
    EXPECT_TRUE(program_running());
}

// Ctrl+Space lets the names being typed complete: the names that fit show in the browser's window
// beside the caret (a window of the assistance's own thread), and Enter puts the first one in place of
// the part typed, with no line break; the window goes and the module saved holds the whole name.
TEST_P(PlannerDayFaults, TheBrowserBesideTheCaretCompletesTheNameBeingTyped) {
    const std::optional<Top_window> editor = module_on_a_new_last_line("browse.qvp");
    ASSERT_TRUE(editor);
    input().type("function zzbrowse()");
    input().key("Return");
    input().key("ctrl+space");
    input().type("zzdays = TotalD");
    const std::optional<Top_window> panel =
        wait_window([](const Top_window& w) { return w.title == "browse_info_frame"; });
    shot("browser");
    ASSERT_TRUE(panel) << "the browser shows";
    EXPECT_GE(panel->client.y, editor->client.y) << "beside the caret, within the editor's window";
    input().key("Return");
    EXPECT_TRUE(wait_gone(panel->id)) << "Enter ends the browser";
    // Escape ends the completion while typing; the routine is closed and saved.
    input().key("Escape");
    input().key("Return");
    input().type("end function");
    input().key("ctrl+s");
    std::string found;
    const bool kept =
        wait_saved_module({"zzdays = TotalDays\n", "zzdays = TotalDays\r\n"}, "zzdays", 40, found);
    shot("completed");
    EXPECT_TRUE(kept) << "the chosen name took the place of the part typed: "
                      << ::testing::PrintToString(found);
    EXPECT_TRUE(program_running());
}

// A click on the build output window's title is no move: the window stays where it is when the pointer
// goes on and clicks elsewhere.
TEST_P(PlannerDayFaults, AClickOnTheBuildOutputsTitleLeavesItWhereItIs) {
    const std::optional<Top_window> editor = module_on_a_new_last_line("output.qvp");
    ASSERT_TRUE(editor);
    // A syntax error saved brings the build output.
    input().type("zz = (");
    std::set<Window> known = known_windows();
    input().key("ctrl+s");
    const std::optional<Top_window> output = wait_new_window_titled(known, "Build (vm) output...");
    ASSERT_TRUE(output) << "a syntax error did not bring the build output";
    ASSERT_TRUE(wait_ready());
    const std::optional<Top_window> before = again(output->id);
    ASSERT_TRUE(before);
    shot("build-output");
    // The title: the manager's above the window, or the window's own caption at its top.
    const bool framed = before->outer.y < before->client.y;
    const int title_x = before->client.x + before->client.w / 2;
    const int title_y =
        framed ? before->outer.y + (before->client.y - before->outer.y) / 2 : before->client.y + 8;
    // A quick click: its release is there before the program takes the press.
    input().move(title_x, title_y);
    XTestFakeButtonEvent(dpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy(), 1, False, CurrentTime);
    XFlush(dpy());
    ASSERT_TRUE(wait_ready());
    // Elsewhere, well away: over the main window's sheet.
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    const int away_x = main->client.x + main->client.w * 3 / 4, away_y = main->client.y + main->client.h / 2;
    input().move(away_x, away_y);
    input().click(away_x, away_y);
    ASSERT_TRUE(wait_ready());
    sync_window_manager(dpy(), std::chrono::seconds(2));
    const std::optional<Top_window> after = again(output->id);
    shot("after-clicks");
    ASSERT_TRUE(after) << "the build output went";
    EXPECT_EQ(to_string(after->outer), to_string(before->outer)) << "the click on the title moved the window";
    EXPECT_TRUE(program_running());
}

// A routine run from the module window renames the thirtieth activity: the sheet beside shows its row
// with the new name at once, and the row below it stays as it was.
TEST_P(PlannerDayFaults, ARoutineThatRenamesTheThirtiethRowRepaintsThatRow) {
    const std::filesystem::path project =
        make_project("thirty.qvp", "dim i, a\n"
                                   "for i = 1 to 40\n"
                                   "  a = self.Activities.CreateNewElement()\n"
                                   "  a.Code = \"A\" & (100 + i)\n"
                                   "  a.Name = \"Activity \" & i\n"
                                   "next");
    const std::optional<Top_window> main = start_own_program_on(project);
    ASSERT_TRUE(main);
    // The code and name columns down to the sheet's scroll bar.
    const Box names = sheet_name_band(main->client);
    const Box band{names.x, names.y, names.w, main->client.h - 60};
    const std::optional<int> row30 = sheet_row_middle(band, 29);
    const std::optional<int> row31 = sheet_row_middle(band, 30);
    ASSERT_TRUE(row30 && row31) << "the sheet shows no rows";
    ASSERT_LT(*row31 + 8, band.y + band.h) << "the thirty-first row is not in view";
    const Box row30_box{band.x, *row30 - 5, band.w, 11}, row31_box{band.x, *row31 - 5, band.w, 11};
    const std::vector<int> row30_before = grey_levels(dpy(), row30_box);
    const std::vector<int> row31_before = grey_levels(dpy(), row31_box);
    shot("before");

    const std::optional<Top_window> editor = open_planning_module(*main);
    ASSERT_TRUE(editor);
    point_at(*editor);
    input().key("ctrl+End");
    input().key("Return");
    input().type("function zzthirty()");
    input().key("Return");
    input().type("dim a");
    input().key("Return");
    input().type("a = self.Activities.select(element.Code = \"A130\").first");
    input().key("Return");
    input().type("a.Name = \"Rinominata da uno script\"");
    input().key("Return");
    input().type("end function");
    input().key("ctrl+s");
    input().key("Up");
    input().key("F5");
    ASSERT_TRUE(wait_ready());
    shot("routine-run");
    // The module window stands over the sheet's first rows only: these rows are in view all along.
    const bool repainted = wait_until([&] { return grey_levels(dpy(), row30_box) != row30_before; });
    shot("after");
    EXPECT_TRUE(repainted) << "the renamed thirtieth row still shows its old name";
    EXPECT_EQ(grey_levels(dpy(), row31_box), row31_before) << "a row the routine did not touch changed";
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, PlannerDayFaults, ::testing::Values(false, true), manager_name);

} // namespace x11test
