// The fixture of the on-display tests: an X server of the test's own (with the openbox window manager or
// without one: the test's parameter), the program started there with a scratch home, its windows found
// and looked at, and a numbered picture of the screen kept for each step.
#pragma once

#include "walk_support.h"
#include "x_session.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace x11test {

// The column editor's title, as the program spells it.
constexpr const char* column_editor_title = "Impostaazioni foglio elettronico";

// Below this a file dialog cannot show its folder list, name field and buttons.
constexpr int file_dialog_min_w = 400, file_dialog_min_h = 260;

// A test's name for its parameter: "openbox" with the window manager, "bare" without one.
inline std::string manager_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "openbox" : "bare";
}

class OnDisplay : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool with_manager() const { return GetParam(); }
    Display* dpy() const { return m_session->display(); }
    Input& input() { return *m_input; }
    Box screen() const { return Box{0, 0, m_session->width(), m_session->height()}; }

    // Starts the program on the test's display with the arguments; the home stays the test's across runs.
    void start_program(const std::vector<std::string>& args = {});
    // The same from another copy of the program (its own program folder).
    void start_program_at(const std::filesystem::path& program, const std::vector<std::string>& args);
    // A further run of the program beside the one started, on the same display and home; the test ends
    // it (or it ends by itself).
    std::unique_ptr<Child_process> start_another(const std::vector<std::string>& args,
                                                 const std::filesystem::path& program = {});
    // The environment the program runs in on the test's display, with `home` for its home.
    std::vector<std::string> program_environment_for(const std::filesystem::path& home) const;
    // The program as built, the one start_program runs.
    static std::filesystem::path built_program();
    long program_pid() const { return m_program ? static_cast<long>(m_program->pid()) : 0; }
    bool program_running() const { return m_program && m_program->running(); }
    // Asks the main window to close as a window manager would and waits until the program has ended.
    std::optional<int> close_program();
    // A project file made by the program run unattended and off screen, in the test's projects folder.
    // The script runs on the new project before it is saved.
    std::filesystem::path make_project(const std::string& file_name, const std::string& script = "x = 1");
    std::filesystem::path projects() const { return m_scratch / "projects"; }
    // A program folder of the test's own: the program and the repositories copied (a module saved by the
    // test goes into them, not into the build's), everything else linked from the build. Answers the
    // program's path there.
    std::filesystem::path own_program_folder();
    // The program started from a program folder of the test's own (own_program_folder) on the project:
    // its main window once painted; nullopt (with the failure told) when none came.
    std::optional<Top_window> start_own_program_on(const std::filesystem::path& project);
    // Runs a program unattended and off screen with the arguments, in the test's home; answers its exit
    // code (nullopt when it did not end in time) and what it wrote to its standard output and error.
    struct Unattended_run {
        std::optional<int> code;
        std::string output;
    };
    Unattended_run run_unattended(const std::filesystem::path& program, const std::vector<std::string>& args);
    // The planning helpers' script module opened as a planner opens it: Sviluppo > Modifica modulo
    // script, Down past the lessons, Enter; answers its painted window, nullopt (with the failure told)
    // when a step brought nothing.
    std::optional<Top_window> open_planning_module(const Top_window& main);
    // Adds journey activity i as a new row of the sheet that has the focus (F3, its cells typed) and
    // picks its predecessor from the predecessors cell's drop-down, shot when `shots`; false, with a
    // failure added, when the drop-down did not open.
    bool add_journey_row(std::size_t i, bool shots);
    // The page designer as the development menu opens it ("Svilu&ppo", then "Progetta pa&gina..."), the
    // pointer on it; nullopt (with the failure told) when it did not open.
    std::optional<Top_window> open_page_designer();
    // The program started with the arguments and its page designer opened over its main window.
    std::optional<Top_window> start_page_designer(const std::vector<std::string>& args);
    // In the page designer, its list having the focus: Tab to "Nuova pagina" and Space, then Tab past
    // "Puntatore" to the wizard and Space, each settled, and a picture "new-page"; false when the
    // program did not settle.
    bool new_page_with_the_wizard();
    // new_page_with_the_wizard, then the wizard's click in the middle of the designer's page: the type
    // choice it asks for ("Select type"), the pointer on it; nullopt when a step brought nothing.
    std::optional<Top_window> wizard_type_choice(const Top_window& designer);
    // The program started as a planner starts it and its start sheet left with Escape: answers the main
    // window, the pointer resting on it (nullopt, with the failure told, when a step brought nothing).
    std::optional<Top_window> start_past_the_start_sheet();
    // On the program started: Escape on its start sheet when one shows, then Ctrl+N (the start sheet on
    // its "Nuovo progetto" page) and Enter, its OK: the main window with a new blank project; none (with
    // the failure told) when a step failed.
    std::optional<Top_window> new_blank_project();
    // Ctrl+N over the main window: the start sheet on its new-project page, the pointer resting on it.
    std::optional<Top_window> open_new_project_page(const Top_window& main);
    // A new project made from the example road (the new-project page's third entry, after the blank
    // project and the search for more templates): the main window once its title is the untitled
    // project's.
    std::optional<Top_window> new_example_road_project(const Top_window& main);
    // A fresh start past the start sheet and that new project from the example road: its main window.
    std::optional<Top_window> start_on_example_road();

    // A sheet's rows as the keys copy them to the desktop's clipboard (Ctrl+A, Ctrl+C: only a sheet
    // that has the keyboard answers), one per line, cells split at tabs; empty when nothing came.
    using Sheet_rows = std::vector<std::vector<std::string>>;
    Sheet_rows copied_rows();
    // The rows once they hold what pred wants; the last rows read when they never do.
    Sheet_rows rows_when(const std::function<bool(const Sheet_rows&)>& pred);
    // The copied rows once their first has `cells` cells; the last rows read when it never does.
    Sheet_rows rows_of_cells(std::size_t cells) {
        return rows_when([&](const Sheet_rows& rows) { return !rows.empty() && rows[0].size() == cells; });
    }
    // A cell of the copied rows; empty past the rows or the row's cells.
    static std::string cell(const Sheet_rows& rows, std::size_t row, std::size_t column) {
        return row < rows.size() && column < rows[row].size() ? rows[row][column] : std::string();
    }

    // Waits until the program has handled all input given so far and shows what it drew (see ask_ready):
    // every key, click and drag of input() waits so first. False when it did not answer in time or
    // shows no window to ask.
    bool wait_ready(std::chrono::milliseconds limit = wait_limit);

    std::vector<Top_window> windows() const { return shown_windows(dpy(), program_pid()); }
    // Whether a shown window of the program has `part` in its title (a tip shows its text so).
    bool window_titled(const std::string& part) const;
    // The top of the first grid row of a sheet or page in the main window's client `c`, read down the
    // column at x (client pixels), the same on both sides of the program's ready answer, so a page still
    // taking its rows is not read; -1 when none shows in time.
    int settled_rows_top(const Box& c, int x);
    // The project window's sheet with a row away from the top made the current one (the first row is
    // white then, below the header): the settled top of its rows, read at three quarters of its width;
    // -1 (and a failure of the test) when no header band stands above them.
    int sheet_rows_below_header(const Top_window& main);
    // The column lines of the project window's sheet along its first row, right of the explorer (client
    // pixels), read at x once more than four show; `rows_top` gets the first row's top. Fewer when the
    // wait ran out.
    std::vector<int> sheet_column_lines(const Top_window& main, int x, int& rows_top);
    // The project opened, with its sheet's column lines read at three quarters of the window's width
    // (sheet_column_lines) once more than `more_than` show, and the first row's top; nullopt (with the
    // failure told) when no window or too few lines came.
    struct Sheet_columns {
        Top_window main;
        std::vector<int> edges;
        int rows_top = -1;
    };
    std::optional<Sheet_columns> open_sheet_columns(const std::filesystem::path& project,
                                                    std::size_t more_than);
    // The column editor the last entry of the sheet header's menu opens, at the middle of the header band
    // right of the explorer; nullopt (and a failure of the test) when no menu or no editor comes.
    std::optional<Top_window> column_editor_from_header(const Top_window& main, int rows_top,
                                                        const std::string& title);
    // The column editor opened from the header of the project window's sheet once it has copied at least
    // `rows` rows, and the cells of its first row then; nullopt (with the failure told) when a step failed.
    std::optional<Top_window> column_editor_over_rows(const Top_window& main, std::size_t rows,
                                                      std::size_t& cells);
    // The first shown window of the program that pred accepts, waiting for it up to the deadline.
    std::optional<Top_window> wait_window(const std::function<bool(const Top_window&)>& pred,
                                          std::chrono::milliseconds limit = wait_limit) const;
    // The program's main window: its first shown managed window. Remembered for the later looks.
    std::optional<Top_window> wait_main_window();
    // Starts the program on a new project file of that name (make_project) and waits for its main window,
    // the pointer resting on it; nullopt when no window came.
    std::optional<Top_window> start_on_project(const std::string& file_name);
    // Alt+F, then Right to the seventh menu of the main window's bar, "?" (File, Modifica, Visualizza,
    // Database, Build, Finestra, ?): its items take their letters next.
    void open_help_menu();
    // Alt+D, then Down `downs` times and Enter on the Database menu (0: "Create New Data Database", 1: the
    // developer's): the driver choice it brings, "Select database engine"; nullopt when none came.
    std::optional<Top_window> open_driver_choice(int downs = 0);
    // On the driver choice: End takes the embedded driver, last in the sorted list, and Enter brings the
    // question for the database, "Database"; nullopt when none came.
    std::optional<Top_window> choose_embedded_driver(const Top_window& drivers);
    // A new database on the embedded driver: the Database menu's entry `downs` (open_driver_choice), Enter
    // on the question for the database, the login "anna" / "Secret#1" and Enter: the question for the
    // project file that follows, "Salva con nome", the pointer on it; nullopt (with the failure told)
    // when a step brought nothing. With `pictures`, "database-name" and "login" on the way.
    std::optional<Top_window> project_file_for_new_database(int downs, bool pictures = false);
    // Starts the program on the project and waits for its main window with the project drawn in it.
    std::optional<Top_window> open_project_window(const std::filesystem::path& project);
    // The same, then waits until all but the top 40 pixels of its client show more than three colours:
    // the page drawn under the menus and bars; nullopt when either fails.
    std::optional<Top_window> open_drawn_project_window(const std::filesystem::path& project);
    // The same, then shows the Gantt page, the page tree's thirteenth entry, and waits until more than 100
    // of its bars' pixels show (left of the explorer when `page_only`: the sheet beside the page has a
    // Gantt column too) and the program has drawn all of the page; nullopt (with the failure told) when
    // a step fails.
    std::optional<Top_window> open_gantt_page(const std::filesystem::path& project, bool page_only = false);
    // Where a colour stands on the project window's page left of the explorer, once more than 100 of its
    // pixels show there; none when they never do.
    std::optional<Extent> page_colour_extent(const Top_window& main, unsigned long colour);
    // The project opened drawn (a picture "opened") and its page tree's entry chosen; nullopt (with the
    // failure told) when a step fails.
    std::optional<Top_window> open_drawn_on_page(const std::filesystem::path& project, int entry);
    // Opens the project and shows its histograms, the page tree's ninth entry: the page right of the
    // explorer, below its head and above the bars; nullopt when a step fails.
    std::optional<Box> open_histograms_page(const std::filesystem::path& project);
    // A window that was not shown when known was taken.
    std::optional<Top_window> wait_new_window(const std::set<Window>& known) const;
    // A new window with this title.
    std::optional<Top_window> wait_new_window_titled(const std::set<Window>& known,
                                                     const std::string& title) const;
    // A new window that is no popup: a dialog or a message box.
    std::optional<Top_window> wait_new_dialog(const std::set<Window>& known) const;
    std::set<Window> known_windows() const;
    // Whether the picture a dragged row carries shows: a popup of the program wider than a third of the
    // main window's client.
    bool row_picture_shown(const Top_window& main) const;
    // The window once its title holds `part`; the last look at it when it never does.
    std::optional<Top_window> wait_title_with(Window id, const std::string& part) const;
    // Waits until the window is no longer shown.
    bool wait_gone(Window id) const;
    std::optional<Top_window> again(Window id) const { return look_again(dpy(), program_pid(), id); }

    // A picture of the whole screen: <build>/x11-shots/<test>-<mode>/NN-step.png.
    void shot(const std::string& step);
    // Moves the pointer over the window, where a person's hand would be when typing into it.
    void point_at(const Top_window& w);
    // The debugger's window, shown by Alt+B, D ("Show &debugger") typed over the main window; nullopt
    // when none comes.
    std::optional<Top_window> show_debugger_by_keys(const Top_window& main);
    // The program's shown windows and controls as it reports them, asked through the window w; empty
    // when it did not answer.
    std::vector<Reported_window> reported(const Top_window& w) const {
        return reported_windows(dpy(), w.id, wait_limit);
    }
    // Where the first shown control of the class with the id stands inside the top window, as the program
    // reports it; nullopt when it shows none. An empty class is any; a text given must be the control's own.
    // The same as lines of text (class, id, place, text), for a test's failure message.
    std::string describe_reported(const Top_window& w) const;
    // The bar of the main property sheet ("Proprietà", ids 60000 to 60999) as the program reports it,
    // when it shows.
    std::optional<Reported_window> property_sheet_bar(const Top_window& main) const;
    std::optional<Box> control_box(const Top_window& w, const std::string& cls, int id,
                                   const std::string& text = {}) const;
    // The control ids of the project window's explorer: the list of the repository's pages, the tree of
    // the project's items beside it, and the bar that holds them.
    static constexpr int page_list_id = 0xE8F1;
    static constexpr int item_tree_id = 0xFFFF;
    static constexpr int explorer_bar_id = 0xE8F1;
    // Where the project window's pages start: the right edge of the explorer's list of pages, as the
    // program reports it (whatever stands left of the list); a failure of the test without one.
    int page_left(const Top_window& main);
    // The right edge of the project window's explorer bar, as the program reports it; a failure of the
    // test without one.
    int explorer_right(const Top_window& main);
    // A place across the activities sheet beside the explorer, in screen pixels: `percent` of the way
    // across the project window as the sheet stood right of an explorer two fifths of the window wide
    // (40 its left edge, 100 its right), wherever the program now reports the explorer's edge.
    int sheet_x(const Top_window& main, int percent);
    // The project window's page tree, left of the page: where its first entry starts (the project's,
    // chosen on opening) and how high an entry is; none while no entry shows chosen.
    struct Page_tree {
        Box box;
        int top = 0, entry_h = 0;
    };
    std::optional<Page_tree> page_tree(const Top_window& main);
    // The chosen entry of the project window's list of pages (chosen_entry from the list's left edge, as
    // the program reports it) once one shows lower than `below` (client pixels); nullopt when none does.
    std::optional<Screen_spot> chosen_page_entry(const Top_window& main, int below = -1);
    // Clicks the tree's entry (0: the project) and waits until it shows chosen.
    bool choose_page(const Page_tree& tree, int entry);
    // Finds the project window's page tree and chooses its entry; false when either fails.
    bool show_page(const Top_window& main, int entry);
    // The band of the activities sheet's code and name columns in the project window's client c: right of
    // the explorer (where the program reports the bar's edge) and above the scroll bar.
    Box sheet_name_band(const Box& c);
    // A project script: six activities A1 to A6 at two places, "Pier" and "Portal", alternating.
    static inline const std::string two_place_activities =
        pier_and_portal_activities("  a.StartLocation = pier\n"
                                   "  if i mod 2 = 0 then\n"
                                   "    a.StartLocation = portal\n"
                                   "  end if\n");
    // The lines of text in the band as the screen shows them, their middles top to bottom on the
    // screen: over a sheet's text columns its header's line first, then a line a row. What stands above
    // the sheet (the page's bars, the explorer's context tool bar with desktops on) moves them down,
    // and a row keeps its line whatever colour the current row or a group row takes.
    std::vector<int> text_lines_in(const Box& band);
    // The project opened, and its activities sheet's code and name band (sheet_name_band) once it shows
    // `lines` lines of text, its header's among them; nullopt (with the failure told) when either fails.
    struct Shown_sheet {
        Top_window main;
        Box band;
    };
    std::optional<Shown_sheet> open_sheet_showing(const std::filesystem::path& project, int lines);
    // How many lines of text the band shows now, as text_lines counts them in its grey levels; -1 when
    // the screen could not be read.
    int text_line_count(const Box& band) const;
    // The middle of the sheet's row (0: the first) under the band's header line; past the rows shown,
    // where that row would be in the empty space under them. None while the sheet shows no row.
    std::optional<int> sheet_row_middle(const Box& band, int row);
    // The middles of the band's last n lines of text, top to bottom: a sheet's rows when it shows n rows,
    // whatever stands above them; empty until the band shows more than n lines (the header's is one).
    std::vector<int> last_text_lines_in(const Box& band, int n);
    // A band over the name column of the sheet on the page beside the explorer's tree.
    static Box page_sheet_band(const Page_tree& tree) {
        return {tree.box.x + tree.box.w + 70, tree.box.y + 10, 90, tree.box.h - 60};
    }
    // F2 on the current cell of a grid, the text typed over what it holds and Enter.
    void type_into_current_cell(const std::string& text) {
        input().key("F2");
        input().type(text);
        input().key("Return");
    }
    // Clicks into the activities sheet of the project window's client c and goes to the Start cell of the
    // row clicked: Code, Name, then Start, the first date column.
    void to_start_column(const Box& c) {
        input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
        input().key("Home");
        input().key("Right");
        input().key("Right");
    }
    // Clicks into the activities sheet of the project window's client c and goes with End to its last
    // column, the Gantt column.
    void to_gantt_column(const Box& c);
    // to_gantt_column, then waits until the column shows at least `bars` bars where they stay: their
    // tops (x, y in the client) from the top down.
    bool gantt_column_bars(const Box& c, std::size_t bars, std::vector<std::pair<int, int>>& tops);
    // Waits until at least `at_least` Gantt bars show in the box where they stand on both sides of the
    // program's ready answer: their tops (x, y in the box) from the top down.
    bool bars_shown(const Box& box, std::size_t at_least, std::vector<std::pair<int, int>>& tops);
    // The right button at the point (screen pixels) and the menu it brings; none when no menu came.
    std::optional<Top_window> context_menu_at(int x, int y);
    // The sheet's data as its header's menu copies it ("Copia dati nel ritaglio", two above the menu's end;
    // a picture "<step>-copy-chosen" when a step is named), once the clipboard holds at least `at_least`
    // rows; empty when no menu came or the rows did not.
    Sheet_rows rows_copied_from_header(const Box& band, std::size_t at_least, const std::string& step = {});
    // The right button at the point, the menu's last entry (a histogram's export) and the name typed into
    // the Save As dialog: the text of the file written under that name below the test's folder; empty,
    // the test failing, when no menu, dialog or file came.
    std::string export_from_context_menu(int x, int y, const std::string& name);
    // Ctrl+S: true once the project's file has been written again (its time changed).
    bool saved_with_ctrl_s(const std::filesystem::path& project);
    // Ctrl+A and Ctrl+C in the sheet that has the keys: the codes (first cells) of its rows as the
    // clipboard then holds them, top down, one space between.
    std::string sheet_codes();
    // Clicks the sheet's second row (the band's, under the bars and the header) and opens the Operations
    // menu on it with Alt+O; none when no menu came.
    std::optional<Top_window> operations_menu_on_second_row(const Box& band);
    // That menu (a picture of it when `shot_name` is given), Down `downs` times and Enter: the window with
    // the title that comes; none when no menu or no such window came.
    std::optional<Top_window> operation_window_on_second_row(const Box& band, int downs,
                                                             const std::string& title,
                                                             const std::string& shot_name = {});
    // The second row's "Details" dialog (the menu's sixth entry) where it stands once it is placed and
    // drawn, with a picture "details-dialog"; none (with the failure told) when no dialog came.
    std::optional<Top_window> details_dialog_on_second_row(const Box& band,
                                                           const std::string& shot_name = {});
    // The Operations menu on the band's second row, End, Up `ups` times (a picture "<step>-chosen" when a
    // step is named) and Enter: false when no menu came or it stayed.
    bool run_operation_from_end(const Box& band, int ups, const std::string& step = {});
    // On an open menu: End, Up `ups` times (a picture "<step>-chosen" when a step is named) and Enter;
    // false when the menu stayed.
    bool choose_from_menu_end(const Top_window& menu, int ups, const std::string& step);
    // The same on the main window's Operations menu (Alt+O with the pointer over the window).
    bool run_main_operation_from_end(const Top_window& main, int ups, const std::string& step = {});

    // The dialog checks every dialog of the program must pass: at least min_w x min_h, whole on the
    // screen, owned by (transient for) owner and above it, and still so after a while.
    void expect_sound_dialog(const Top_window& dialog, const Top_window& owner, int min_w, int min_h,
                             const std::string& what);
    // Enter on the start sheet's first entry brings a sound "Open" file dialog over owner, which Esc
    // closes again; step names the screenshots.
    void expect_enter_brings_a_file_dialog(const Top_window& sheet, const Top_window& owner,
                                           const std::string& step, const std::string& what);
    // The window shows content out to its bottom right corner (its frame, a status bar, buttons), not one
    // flat colour where it grew beyond what was painted.
    void expect_painted_to_its_edges(const Top_window& w, const std::string& what);
    // Watches the window for the span and reports every change of its geometry.
    void expect_keeps_geometry(Window id, std::chrono::milliseconds span, const std::string& what);

    std::filesystem::path m_scratch;
    std::filesystem::path m_home;
    std::filesystem::path m_shots;
    std::unique_ptr<X_session> m_session;
    std::unique_ptr<Input> m_input;
    std::unique_ptr<Child_process> m_program;
    Window m_main = 0;
    int m_shot_number = 0;
    int m_run = 0;
};

} // namespace x11test
