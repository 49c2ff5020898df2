#include "x_fixture.h"

#include "gantt_bars.h"
#include "planner_journey.h"
#include "walk_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <iomanip>
#include <sstream>
#include <thread>

extern char** environ;

namespace x11test {
namespace {

const std::filesystem::path program_path = VQ_X11_PROGRAM;

// The test's own environment (sanitizer settings included) without what would lead the program elsewhere.
std::vector<std::string> program_environment(const std::filesystem::path& home, const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool own = false;
        for (const char* name :
             {"QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "XDG_DATA_HOME=",
              "XDG_CACHE_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "VQ_SHOT_DIR=", "XAUTHORITY="})
            own = own || entry.rfind(name, 0) == 0;
        if (own)
            continue;
        env.push_back(child_environment_entry(entry));
    }
    env.insert(env.end(), {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                           "XDG_DATA_HOME=" + (home / ".local/share").string(),
                           "XDG_CACHE_HOME=" + (home / ".cache").string(),
                           "XDG_RUNTIME_DIR=" + (home / "run").string()});
    if (display.empty())
        env.push_back("QT_QPA_PLATFORM=offscreen");
    else
        env.insert(env.end(), {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    return env;
}

std::string shot_folder_name() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

} // namespace

void OnDisplay::SetUp() {
    if (!std::filesystem::exists(program_path))
        GTEST_SKIP() << "the program is not built: " << program_path;
    std::string templ = (std::filesystem::temp_directory_path() / "vq-x11-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    m_scratch = templ;
    m_home = m_scratch / "home";
    std::filesystem::create_directories(m_home / "run");
    std::filesystem::permissions(m_home / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::filesystem::create_directories(projects());
    m_shots = std::filesystem::path(VQ_X11_SHOT_ROOT) / shot_folder_name();
    std::filesystem::remove_all(m_shots);
    std::filesystem::create_directories(m_shots);

    m_session = std::make_unique<X_session>(m_scratch, with_manager());
    if (m_session->missing())
        GTEST_SKIP() << m_session->error();
    ASSERT_TRUE(m_session->error().empty()) << m_session->error();
    m_input = std::make_unique<Input>(m_session->display());
    m_input->set_ready_wait([this] { wait_ready(); });
}

void OnDisplay::TearDown() {
    // Everything started is ended even when the test failed half way: the program, then the session.
    if (m_program)
        m_program->stop();
    m_program.reset();
    m_input.reset();
    m_session.reset();
    std::error_code ec;
    if (!m_scratch.empty()) {
        for (const char* log : {"program.log", "xvfb.log", "openbox.log"})
            if (std::filesystem::exists(m_scratch / log))
                std::filesystem::copy_file(m_scratch / log, m_shots / log,
                                           std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::remove_all(m_scratch, ec);
    }
}

std::filesystem::path OnDisplay::built_program() {
    return program_path;
}

void OnDisplay::start_program(const std::vector<std::string>& args) {
    start_program_at(program_path, args);
}

std::unique_ptr<Child_process> OnDisplay::start_another(const std::vector<std::string>& args,
                                                        const std::filesystem::path& program) {
    auto other = std::make_unique<Child_process>();
    std::vector<std::string> argv{(program.empty() ? program_path : program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    EXPECT_TRUE(other->start(argv, program_environment(m_home, m_session->name()), m_scratch / "program.log",
                             -1, m_home))
        << "cannot start " << argv.front();
    return other;
}

std::vector<std::string> OnDisplay::program_environment_for(const std::filesystem::path& home) const {
    return program_environment(home, m_session->name());
}

void OnDisplay::start_program_at(const std::filesystem::path& program, const std::vector<std::string>& args) {
    if (m_program)
        m_program->stop();
    m_program = std::make_unique<Child_process>();
    m_main = 0;
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::FILE* log = std::fopen((m_scratch / "program.log").c_str(), "a");
    if (log != nullptr) {
        std::fprintf(log, "---- run %d on %s\n", ++m_run, m_session->name().c_str());
        std::fclose(log);
    }
    ASSERT_TRUE(m_program->start(argv, program_environment(m_home, m_session->name()),
                                 m_scratch / "program.log", -1, m_home))
        << "cannot start " << program;
}

std::optional<int> OnDisplay::close_program() {
    if (!m_program)
        return std::nullopt;
    if (m_main != 0)
        ask_to_close(dpy(), m_main);
    const std::optional<int> code = m_program->wait_for_exit();
    // A program that did not end well says why in its log: what its last run wrote goes to the test's
    // output, beside the failure.
    if (code != 0) {
        std::ifstream in(m_scratch / "program.log");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::size_t run = text.rfind("---- run ");
        const std::string last = text.substr(run == std::string::npos ? 0 : run);
        std::fprintf(stderr, "the program ended with %d; its log:\n%s\n", code ? *code : -1,
                     last.substr(last.size() > 8000 ? last.size() - 8000 : 0).c_str());
    }
    return code;
}

std::filesystem::path OnDisplay::own_program_folder() {
    namespace fs = std::filesystem;
    const fs::path built = built_program().parent_path();
    const fs::path own = m_scratch / "bin";
    fs::create_directories(own);
    for (const auto& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        const bool copied = name == "vqQARTA1" || entry.path().extension() == ".qvr";
        std::error_code ec;
        if (copied)
            fs::copy_file(entry.path(), own / name, fs::copy_options::overwrite_existing, ec);
        else
            fs::create_symlink(entry.path(), own / name, ec);
        EXPECT_FALSE(ec) << name << ": " << ec.message();
    }
    return own / "vqQARTA1";
}

std::optional<Top_window> OnDisplay::project_file_for_new_database(int downs, bool pictures) {
    const std::optional<Top_window> drivers = open_driver_choice(downs);
    const std::optional<Top_window> name = drivers ? choose_embedded_driver(*drivers) : std::nullopt;
    if (!name) {
        ADD_FAILURE() << "no driver choice, or no question for the database";
        return std::nullopt;
    }
    if (pictures)
        shot("database-name");
    point_at(*name);
    std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> login = wait_new_window_titled(known, "Accesso");
    if (!login) {
        ADD_FAILURE() << "no login";
        return std::nullopt;
    }
    point_at(*login);
    input().type("anna");
    input().key("Tab");
    input().type("Secret#1");
    if (pictures)
        shot("login");
    known = known_windows();
    input().key("Return");
    std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
    if (!save) {
        ADD_FAILURE() << "the project file was not asked for";
        return std::nullopt;
    }
    point_at(*save);
    return save;
}

std::optional<Top_window> OnDisplay::start_own_program_on(const std::filesystem::path& project) {
    start_program_at(own_program_folder(), {project.string()});
    std::optional<Top_window> main = wait_main_window();
    if (!main) {
        ADD_FAILURE() << "the program showed no main window";
        return std::nullopt;
    }
    if (!wait_until([&] { return distinct_colours(dpy(), main->client) > 3; })) {
        ADD_FAILURE() << "the main window is not painted";
        return std::nullopt;
    }
    return main;
}

OnDisplay::Unattended_run OnDisplay::run_unattended(const std::filesystem::path& program,
                                                    const std::vector<std::string>& args) {
    const std::filesystem::path log = m_scratch / "unattended.log";
    std::filesystem::remove(log);
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    Child_process run;
    Unattended_run out;
    if (run.start(argv, program_environment(m_home, std::string()), log, -1, m_home))
        out.code = run.wait_for_exit(60s);
    std::ifstream in(log);
    out.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
}

std::optional<Top_window> OnDisplay::open_page_designer() {
    const std::set<Window> known = known_windows();
    input().key("alt+p");
    input().key("g");
    std::optional<Top_window> designer = wait_new_window_titled(known, "Progettazione pagina");
    if (!designer) {
        ADD_FAILURE() << "the development menu did not open the page designer";
        return std::nullopt;
    }
    point_at(*designer);
    return designer;
}

std::optional<Top_window> OnDisplay::start_page_designer(const std::vector<std::string>& args) {
    start_program(args);
    const std::optional<Top_window> main = wait_main_window();
    if (!main) {
        ADD_FAILURE() << "no main window";
        return std::nullopt;
    }
    point_at(*main);
    return open_page_designer();
}

std::optional<Top_window> OnDisplay::wizard_type_choice(const Top_window& designer) {
    if (!new_page_with_the_wizard())
        return std::nullopt;
    const std::set<Window> known = known_windows();
    const Box& c = designer.client;
    input().click(c.x + c.w / 2, c.y + c.h / 2);
    std::optional<Top_window> types = wait_new_window_titled(known, "Select type");
    if (types)
        point_at(*types);
    return types;
}

bool OnDisplay::new_page_with_the_wizard() {
    input().key("Tab");
    input().key("space");
    if (!wait_ready())
        return false;
    input().key("Tab");
    input().key("Tab");
    input().key("space");
    if (!wait_ready())
        return false;
    shot("new-page");
    return true;
}

std::optional<Top_window> OnDisplay::open_planning_module(const Top_window& main) {
    point_at(main);
    input().key("alt+p");
    std::set<Window> known = known_windows();
    input().key("m");
    const std::optional<Top_window> choice = wait_new_window_titled(known, "Modifica modulo script");
    if (!choice) {
        ADD_FAILURE() << "Alt+P, M did not bring the module choice";
        return std::nullopt;
    }
    point_at(*choice);
    known = known_windows();
    input().key("Down");
    input().key("Return");
    std::optional<Top_window> editor = wait_new_window_titled(known, "Modulo Planning");
    if (!editor) {
        ADD_FAILURE() << "Enter did not open the module's window";
        return std::nullopt;
    }
    if (!wait_until([&] { return distinct_colours(dpy(), editor->client) > 3; })) {
        ADD_FAILURE() << "the module's window is not painted";
        return std::nullopt;
    }
    return editor;
}

bool OnDisplay::add_journey_row(std::size_t i, bool shots) {
    input().key("F3");
    input().key("Home");
    type_journey_activity(input(), i);
    if (predecessor_key(i).empty())
        return true;
    const std::set<Window> known = known_windows();
    input().type(predecessor_key(i));
    const std::optional<Top_window> list = wait_new_window(known);
    if (shots)
        shot(std::string("pick-predecessor-of-") + journey_activities.at(i).name);
    if (!list) {
        ADD_FAILURE() << "the predecessors cell of " << journey_activities.at(i).name << " opened no list";
        return false;
    }
    input().key("Return");
    EXPECT_TRUE(wait_gone(list->id));
    return true;
}

OnDisplay::Sheet_rows OnDisplay::copied_rows() {
    input().key("ctrl+a");
    input().key("ctrl+c");
    std::optional<std::string> text;
    wait_until([&] { return (text = clipboard_text(dpy(), std::chrono::seconds(2))).has_value(); });
    return text ? rows_of(*text) : Sheet_rows{};
}

OnDisplay::Sheet_rows OnDisplay::rows_when(const std::function<bool(const Sheet_rows&)>& pred) {
    Sheet_rows rows;
    wait_until([&] {
        rows = copied_rows();
        return pred(rows);
    });
    return rows;
}

std::optional<Top_window> OnDisplay::start_past_the_start_sheet() {
    start_program();
    std::optional<Top_window> main = wait_main_window();
    if (!main) {
        ADD_FAILURE() << "no main window appeared";
        return std::nullopt;
    }
    const std::optional<Top_window> sheet = wait_new_window({main->id});
    if (!sheet) {
        ADD_FAILURE() << "the start sheet did not appear";
        return std::nullopt;
    }
    point_at(*sheet);
    input().key("Escape");
    if (!wait_gone(sheet->id)) {
        ADD_FAILURE() << "Escape did not close the start sheet";
        return std::nullopt;
    }
    point_at(*main);
    return main;
}

std::optional<Top_window> OnDisplay::new_blank_project() {
    std::optional<Top_window> main = wait_main_window();
    EXPECT_TRUE(main) << "no main window appeared";
    if (!main)
        return std::nullopt;
    if (const std::optional<Top_window> sheet = wait_new_window({main->id})) {
        point_at(*sheet);
        input().key("Escape");
        EXPECT_TRUE(wait_gone(sheet->id));
    }
    point_at(*main);
    input().key("ctrl+n");
    const std::optional<Top_window> new_sheet = wait_new_window({main->id});
    EXPECT_TRUE(new_sheet) << "Ctrl+N did not bring the start sheet";
    if (!new_sheet)
        return std::nullopt;
    point_at(*new_sheet);
    input().key("Return");
    EXPECT_TRUE(wait_gone(new_sheet->id));
    return again(main->id);
}

std::optional<Top_window> OnDisplay::open_new_project_page(const Top_window& main) {
    point_at(main);
    input().key("ctrl+n");
    std::optional<Top_window> page = wait_new_window({main.id});
    if (!page) {
        ADD_FAILURE() << "Ctrl+N did not bring the new-project page";
        return std::nullopt;
    }
    point_at(*page);
    return page;
}

std::optional<Top_window> OnDisplay::start_on_example_road() {
    const std::optional<Top_window> main = start_past_the_start_sheet();
    return main ? new_example_road_project(*main) : std::nullopt;
}

std::optional<Top_window> OnDisplay::new_example_road_project(const Top_window& main) {
    const std::optional<Top_window> page = open_new_project_page(main);
    if (!page)
        return std::nullopt;
    input().key("Down");
    input().key("Down");
    shot("example-chosen");
    input().key("Return");
    if (!wait_gone(page->id)) {
        ADD_FAILURE() << "Enter on the example left the new-project page open";
        return std::nullopt;
    }
    std::optional<Top_window> project;
    if (!wait_until([&] {
            project = again(main.id);
            return project && project->title.find("Untitled") != std::string::npos;
        })) {
        ADD_FAILURE() << "no new project was made from the example: "
                      << (project ? project->title : std::string("no window"));
        return std::nullopt;
    }
    return project;
}

std::filesystem::path OnDisplay::make_project(const std::string& file_name, const std::string& script) {
    const std::filesystem::path project = projects() / file_name;
    Child_process batch;
    const bool started =
        batch.start({program_path.string(), "-e", script, "-sa", project.string(), "-q"},
                    program_environment(m_home, std::string()), m_scratch / "program.log", -1, m_home);
    EXPECT_TRUE(started);
    const std::optional<int> code = started ? batch.wait_for_exit(60s) : std::nullopt;
    EXPECT_EQ(code, 0) << "the unattended run that makes " << project << " failed; see program.log";
    EXPECT_TRUE(std::filesystem::exists(project));
    return project;
}

std::optional<Top_window> OnDisplay::wait_window(const std::function<bool(const Top_window&)>& pred,
                                                 std::chrono::milliseconds limit) const {
    std::optional<Top_window> found;
    wait_until(
        [&] {
            for (const Top_window& w : windows())
                if (pred(w)) {
                    found = w;
                    return true;
                }
            return false;
        },
        limit);
    return found;
}

std::optional<Top_window> OnDisplay::start_on_project(const std::string& file_name) {
    start_program({make_project(file_name).string()});
    std::optional<Top_window> main = wait_main_window();
    if (main)
        point_at(*main);
    return main;
}

void OnDisplay::open_help_menu() {
    input().key("alt+f");
    for (int i = 0; i < 6; ++i)
        input().key("Right");
}

std::optional<Top_window> OnDisplay::open_driver_choice(int downs) {
    input().key("alt+d");
    for (int i = 0; i < downs; ++i)
        input().key("Down");
    const std::set<Window> known = known_windows();
    input().key("Return");
    return wait_new_window_titled(known, "Select database engine");
}

std::optional<Top_window> OnDisplay::choose_embedded_driver(const Top_window& drivers) {
    point_at(drivers);
    input().key("End");
    const std::set<Window> known = known_windows();
    input().key("Return");
    return wait_new_window_titled(known, "Database");
}

std::optional<Top_window> OnDisplay::open_project_window(const std::filesystem::path& project) {
    start_program({project.string()});
    std::optional<Top_window> main = wait_main_window();
    // The window shows before the project is read into it: the project is there once the title names
    // it and the room below the menus is no longer one flat colour.
    const std::string name = project.filename().string();
    if (!main || !wait_until([&] {
            const std::optional<Top_window> now = again(main->id);
            const Box below{main->client.x, main->client.y + main->client.h / 3, main->client.w,
                            main->client.h * 2 / 3};
            return now && now->title.find(name) != std::string::npos && distinct_colours(dpy(), below) > 3;
        }))
        return std::nullopt;
    // The project drawn in it, and the program done with opening it.
    wait_ready();
    return again(main->id);
}

std::optional<Top_window> OnDisplay::open_drawn_project_window(const std::filesystem::path& project) {
    std::optional<Top_window> main = open_project_window(project);
    if (!main)
        return std::nullopt;
    const Box& c = main->client;
    const Box below{c.x, c.y + 40, c.w, c.h - 40};
    if (!wait_until([&] { return distinct_colours(dpy(), below) > 3; }))
        return std::nullopt;
    return main;
}

std::optional<Screen_spot> OnDisplay::chosen_page_entry(const Top_window& main, int below) {
    const Box& c = main.client;
    Screen_spot chosen;
    if (!wait_until([&] {
            chosen = chosen_entry(grey_levels(dpy(), c), c.w, c.h,
                                  control_box(main, "ListBox", page_list_id).value_or(c).x - c.x);
            return chosen.y >= 0 && chosen.y > below;
        }))
        return std::nullopt;
    return chosen;
}

std::optional<OnDisplay::Shown_sheet> OnDisplay::open_sheet_showing(const std::filesystem::path& project,
                                                                    int lines) {
    const std::optional<Top_window> main = open_project_window(project);
    if (!main) {
        ADD_FAILURE() << "no project window";
        return std::nullopt;
    }
    const Box band = sheet_name_band(main->client);
    if (!wait_until([&] { return text_line_count(band) == lines; })) {
        ADD_FAILURE() << "the sheet shows " << text_line_count(band) << " lines, not " << lines;
        return std::nullopt;
    }
    return Shown_sheet{*main, band};
}

std::optional<OnDisplay::Sheet_columns> OnDisplay::open_sheet_columns(const std::filesystem::path& project,
                                                                      std::size_t more_than) {
    const std::optional<Top_window> main = open_project_window(project);
    if (!main) {
        ADD_FAILURE() << "no project window";
        return std::nullopt;
    }
    Sheet_columns out{*main, {}, -1};
    out.edges = sheet_column_lines(*main, main->client.w * 3 / 4, out.rows_top);
    if (out.edges.size() <= more_than) {
        ADD_FAILURE() << "no sheet columns found: " << out.edges.size() << " lines";
        return std::nullopt;
    }
    return out;
}

std::optional<Extent> OnDisplay::page_colour_extent(const Top_window& main, unsigned long colour) {
    const Box& c = main.client;
    Extent found;
    if (!wait_until([&] {
            found = colour_extent(dpy(), Box{c.x, c.y, explorer_right(main) - c.x, c.h}, colour);
            return found.count > 100;
        }))
        return std::nullopt;
    return found;
}

std::optional<Top_window> OnDisplay::column_editor_over_rows(const Top_window& main, std::size_t rows,
                                                             std::size_t& cells) {
    const int rows_top = sheet_rows_below_header(main);
    if (rows_top < 0)
        return std::nullopt;
    const Sheet_rows before = rows_when([&](const Sheet_rows& r) { return r.size() >= rows; });
    if (before.size() < rows) {
        ADD_FAILURE() << "the sheet gave " << before.size() << " rows, not " << rows;
        return std::nullopt;
    }
    cells = before[0].size();
    return column_editor_from_header(main, rows_top, column_editor_title);
}

OnDisplay::Sheet_rows OnDisplay::rows_copied_from_header(const Box& band, std::size_t at_least,
                                                         const std::string& step) {
    const std::vector<int> shown = text_lines_in(band);
    const std::optional<Top_window> menu =
        shown.empty() ? std::nullopt : context_menu_at(band.x + band.w / 2, shown.front());
    if (!menu)
        return {};
    if (!choose_from_menu_end(*menu, 2, step.empty() ? step : step + "-copy"))
        return {};
    Sheet_rows rows;
    wait_until([&] {
        const std::optional<std::string> text = clipboard_text(dpy(), std::chrono::milliseconds(500));
        rows = text ? rows_of(*text) : Sheet_rows();
        return rows.size() >= at_least;
    });
    return rows.size() >= at_least ? rows : Sheet_rows();
}

std::optional<Top_window> OnDisplay::open_drawn_on_page(const std::filesystem::path& project, int entry) {
    std::optional<Top_window> main = open_drawn_project_window(project);
    if (!main) {
        ADD_FAILURE() << "the project window was not drawn";
        return std::nullopt;
    }
    shot("opened");
    const std::optional<Page_tree> tree = page_tree(*main);
    if (!tree || tree->entry_h <= 8) {
        ADD_FAILURE() << "no chosen entry in the tree";
        return std::nullopt;
    }
    if (!choose_page(*tree, entry)) {
        ADD_FAILURE() << "the tree's entry " << entry << " was not chosen";
        return std::nullopt;
    }
    return main;
}

std::optional<Top_window> OnDisplay::open_gantt_page(const std::filesystem::path& project, bool page_only) {
    std::optional<Top_window> main = open_drawn_project_window(project);
    if (!main) {
        ADD_FAILURE() << "the project window was not drawn";
        return std::nullopt;
    }
    if (!show_page(*main, 12)) {
        ADD_FAILURE() << "the Gantt entry was not chosen";
        return std::nullopt;
    }
    const Box& c = main->client;
    const Box bars = page_only ? Box{c.x, c.y, explorer_right(*main) - c.x, c.h} : c;
    if (!wait_until([&] { return colour_extent(dpy(), bars, gantt_bar_pixel).count > 100; })) {
        shot("no-bars");
        ADD_FAILURE() << "no bars on the page";
        return std::nullopt;
    }
    if (!wait_ready()) {
        ADD_FAILURE() << "the program did not settle on the Gantt page";
        return std::nullopt;
    }
    return main;
}

std::optional<Box> OnDisplay::open_histograms_page(const std::filesystem::path& project) {
    const std::optional<Top_window> main = open_project_window(project);
    if (!main || !show_page(*main, 8))
        return std::nullopt;
    const Box& c = main->client;
    return Box{page_left(*main), c.y + 40, c.right() - page_left(*main), c.h - 60};
}

std::optional<Top_window> OnDisplay::wait_main_window() {
    // The main window is made and shown before any other window of the program; X hands out a client's
    // window ids in increasing order, so among the managed windows it has the lowest.
    std::optional<Top_window> main;
    wait_until([&] {
        if (!program_running())
            return true;
        main.reset();
        for (const Top_window& w : windows())
            if (!w.override_redirect && (!main || w.id < main->id))
                main = w;
        return main.has_value();
    });
    if (!main)
        return main;
    m_main = main->id;
    // Placed, sized and painted as the program wants it before a test looks at it or acts.
    wait_ready();
    return again(m_main);
}

bool OnDisplay::window_titled(const std::string& part) const {
    for (const Top_window& w : windows())
        if (w.title.find(part) != std::string::npos)
            return true;
    return false;
}

std::vector<int> OnDisplay::sheet_column_lines(const Top_window& main, int x, int& rows_top) {
    const Box& c = main.client;
    const int sheet_left = explorer_right(main) - c.x;
    std::vector<int> edges;
    wait_until([&] {
        const std::vector<int> grey = grey_levels(dpy(), c);
        if (grey.empty())
            return false;
        rows_top = sheet_rows_top(grey, c.w, c.h, x);
        edges.clear();
        for (int dy = 1; dy <= 4 && rows_top > 14; ++dy) {
            std::vector<int> found = sheet_column_edges(grey, c.w, rows_top + dy, x);
            std::erase_if(found, [&](int edge) { return edge < sheet_left - 3; });
            if (found.size() > edges.size())
                edges = std::move(found);
        }
        return edges.size() > 4;
    });
    return edges;
}

int OnDisplay::sheet_rows_below_header(const Top_window& main) {
    const Box& c = main.client;
    const int x = c.w * 3 / 4;
    input().click(c.x + x, c.y + c.h / 2);
    const int rows_top = settled_rows_top(c, x);
    if (rows_top > 14 && rows_top < c.h / 3)
        return rows_top;
    ADD_FAILURE() << "no header band found: rows from " << rows_top;
    return -1;
}

std::optional<Top_window> OnDisplay::column_editor_from_header(const Top_window& main, int rows_top,
                                                               const std::string& title) {
    const Box& c = main.client;
    const int header_x = (explorer_right(main) + c.right()) / 2;
    const std::set<Window> known = known_windows();
    if (!context_menu_at(header_x, c.y + rows_top - 8)) {
        ADD_FAILURE() << "the sheet's header has no menu";
        return std::nullopt;
    }
    input().key("End");
    input().key("Return");
    std::optional<Top_window> editor = wait_new_window_titled(known, title);
    if (!editor)
        ADD_FAILURE() << "the header menu's last entry opened no window titled " << title;
    return editor;
}

int OnDisplay::settled_rows_top(const Box& c, int x) {
    // A page still taking its rows keeps the program from being ready: the rows' top counts when it is
    // the same on both sides of a ready answer.
    int top = -1;
    const bool seen = wait_until([&] {
        const int before = sheet_rows_top(grey_levels(dpy(), c), c.w, c.h, x);
        if (before <= 0 || !wait_ready())
            return false;
        top = sheet_rows_top(grey_levels(dpy(), c), c.w, c.h, x);
        return top == before;
    });
    return seen ? top : -1;
}

bool OnDisplay::wait_ready(std::chrono::milliseconds limit) {
    if (!program_running())
        return false;
    // Clicks the manager still holds reach the program only once it has handled them.
    if (with_manager())
        sync_window_manager(dpy(), limit);
    // The main window answers for the program; before it is known, or once it went, any window it shows.
    Window asked = 0;
    if (m_main != 0 && again(m_main))
        asked = m_main;
    else if (const std::vector<Top_window> shown = windows(); !shown.empty())
        asked = shown.front().id;
    return asked != 0 && ask_ready(dpy(), asked, limit);
}

std::set<Window> OnDisplay::known_windows() const {
    std::set<Window> known;
    for (const Top_window& w : windows())
        known.insert(w.id);
    return known;
}

std::optional<Top_window> OnDisplay::wait_new_window(const std::set<Window>& known) const {
    return wait_window([&](const Top_window& w) { return known.count(w.id) == 0; });
}

std::optional<Top_window> OnDisplay::wait_new_window_titled(const std::set<Window>& known,
                                                            const std::string& title) const {
    return wait_window([&](const Top_window& w) { return known.count(w.id) == 0 && w.title == title; });
}

std::optional<Top_window> OnDisplay::wait_new_dialog(const std::set<Window>& known) const {
    return wait_window([&](const Top_window& w) { return known.count(w.id) == 0 && !w.override_redirect; });
}

bool OnDisplay::wait_gone(Window id) const {
    return wait_until([&] { return !again(id).has_value(); });
}

void OnDisplay::shot(const std::string& step) {
    std::ostringstream name;
    name << std::setw(2) << std::setfill('0') << ++m_shot_number << "-" << step << ".png";
    EXPECT_TRUE(save_screen_png(dpy(), m_shots / name.str())) << "picture " << name.str();
}

int OnDisplay::text_line_count(const Box& band) const {
    const std::vector<int> grey = grey_levels(dpy(), band);
    return grey.empty() ? -1 : text_lines(grey, band.w, band.h);
}

std::vector<int> OnDisplay::text_lines_in(const Box& band) {
    std::vector<int> lines = text_line_middles(grey_levels(dpy(), band), band.w, band.h);
    for (int& y : lines)
        y += band.y;
    return lines;
}

std::optional<int> OnDisplay::sheet_row_middle(const Box& band, int row) {
    // The sheet may be painted a moment after the page shows: its header and a first row at least, the
    // same on both sides of a ready answer.
    std::vector<int> lines;
    if (!wait_until([&] {
            const std::vector<int> before = text_lines_in(band);
            if (before.size() < 2 || !wait_ready())
                return false;
            lines = text_lines_in(band);
            return lines == before;
        }))
        return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(row) + 1;
    if (at < lines.size())
        return lines[at];
    // Past the rows shown: where that row would be, in the sheet's empty space under them.
    const int pitch = lines[lines.size() - 1] - lines[lines.size() - 2];
    return lines.back() + pitch * static_cast<int>(at - (lines.size() - 1));
}

std::vector<int> OnDisplay::last_text_lines_in(const Box& band, int n) {
    std::vector<int> lines;
    // More than n lines, the same on both sides of a ready answer: a sheet may show rows before it is
    // done with them.
    if (!wait_until([&] {
            const std::vector<int> before = text_lines_in(band);
            if (before.size() <= static_cast<std::size_t>(n) || !wait_ready())
                return false;
            lines = text_lines_in(band);
            return lines == before;
        }))
        return {};
    lines.erase(lines.begin(), lines.end() - n);
    return lines;
}

void OnDisplay::to_gantt_column(const Box& c) {
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    input().key("End");
}

bool OnDisplay::gantt_column_bars(const Box& c, std::size_t bars, std::vector<std::pair<int, int>>& tops) {
    to_gantt_column(c);
    return bars_shown(c, bars, tops);
}

bool OnDisplay::bars_shown(const Box& box, std::size_t at_least, std::vector<std::pair<int, int>>& tops) {
    // A sheet gliding to its last column shows bars on its way there, and rows scrolled by whole pixels
    // are drawn afresh once the scrolling rests: the bars count where they stand on both sides of a
    // ready answer.
    return wait_until([&] {
        const std::vector<std::pair<int, int>> before = bar_tops(dpy(), box);
        if (before.size() < at_least || !wait_ready())
            return false;
        tops = bar_tops(dpy(), box);
        return tops == before;
    });
}

std::optional<Top_window> OnDisplay::context_menu_at(int x, int y) {
    // The click waits until the program is ready for it: a press it took while busy is not lost.
    const std::set<Window> known = known_windows();
    input().click(x, y, 3);
    return wait_new_window(known);
}

std::optional<Reported_window> OnDisplay::property_sheet_bar(const Top_window& main) const {
    constexpr int first_sheet_bar = 60000, last_sheet_bar = 60999;
    for (const Reported_window& r : reported(main))
        if (r.id >= first_sheet_bar && r.id <= last_sheet_bar && r.text == "Proprietà" && r.box.w > 20 &&
            r.box.h > 20)
            return r;
    return std::nullopt;
}

bool OnDisplay::saved_with_ctrl_s(const std::filesystem::path& project) {
    std::error_code ec;
    const auto before = std::filesystem::last_write_time(project, ec);
    input().key("ctrl+s");
    return wait_until([&] {
        std::error_code now_ec;
        return std::filesystem::last_write_time(project, now_ec) != before && !now_ec;
    });
}

std::string OnDisplay::sheet_codes() {
    input().key("ctrl+a");
    input().key("ctrl+c");
    std::optional<std::string> text;
    wait_until([&] { return (text = clipboard_text(dpy(), std::chrono::seconds(2))).has_value(); });
    std::string out;
    for (const std::vector<std::string>& row :
         text ? rows_of(*text) : std::vector<std::vector<std::string>>{})
        out += (out.empty() ? "" : " ") + (row.empty() ? std::string() : row[0]);
    return out;
}

std::string OnDisplay::export_from_context_menu(int x, int y, const std::string& name) {
    if (!context_menu_at(x, y)) {
        ADD_FAILURE() << "no menu at " << x << "," << y;
        return {};
    }
    const std::set<Window> before = known_windows();
    input().key("End");
    input().key("Return");
    const std::optional<Top_window> save = wait_new_window_titled(before, "Salva con nome");
    if (!save) {
        ADD_FAILURE() << "no save dialog for the export";
        return {};
    }
    point_at(*save);
    input().type(name);
    input().key("Return");
    std::filesystem::path file;
    const bool written = wait_until([&] {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_scratch, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename() == name + ".txt")
                file = it->path();
        return !file.empty() && !file_bytes(file).empty();
    });
    if (!written) {
        ADD_FAILURE() << "no export written";
        return {};
    }
    return file_bytes(file);
}

std::optional<Top_window> OnDisplay::operations_menu_on_second_row(const Box& band) {
    const std::optional<int> second = sheet_row_middle(band, 1);
    if (!second)
        return std::nullopt;
    input().click(band.x + band.w * 3 / 4, *second);
    // The row clicked is the menu's item at once, though its activation is still due.
    const std::set<Window> known = known_windows();
    input().key("alt+o");
    return wait_new_window(known);
}

bool OnDisplay::row_picture_shown(const Top_window& main) const {
    for (const Top_window& w : windows())
        if (w.id != main.id && w.override_redirect && w.client.w > main.client.w / 3)
            return true;
    return false;
}

std::optional<Top_window> OnDisplay::wait_title_with(Window id, const std::string& part) const {
    std::optional<Top_window> seen;
    wait_until([&] {
        seen = again(id);
        return seen && seen->title.find(part) != std::string::npos;
    });
    return seen;
}

std::optional<Top_window> OnDisplay::details_dialog_on_second_row(const Box& band,
                                                                  const std::string& shot_name) {
    const std::optional<Top_window> dialog = operation_window_on_second_row(band, 5, "Details", shot_name);
    if (!dialog) {
        ADD_FAILURE() << "the operations menu brought no \"Details\" dialog";
        return std::nullopt;
    }
    std::optional<Top_window> placed = wait_ready() ? again(dialog->id) : std::nullopt;
    if (!placed) {
        ADD_FAILURE() << "the \"Details\" dialog was not placed and drawn";
        return std::nullopt;
    }
    shot("details-dialog");
    return placed;
}

std::optional<Top_window> OnDisplay::operation_window_on_second_row(const Box& band, int downs,
                                                                    const std::string& title,
                                                                    const std::string& shot_name) {
    if (!operations_menu_on_second_row(band))
        return std::nullopt;
    if (!shot_name.empty())
        shot(shot_name);
    for (int i = 0; i < downs; ++i)
        input().key("Down");
    const std::set<Window> known = known_windows();
    input().key("Return");
    return wait_new_window_titled(known, title);
}

bool OnDisplay::choose_from_menu_end(const Top_window& menu, int ups, const std::string& step) {
    input().key("End");
    for (int i = 0; i < ups; ++i)
        input().key("Up");
    if (!step.empty())
        shot(step + "-chosen");
    input().key("Return");
    return wait_gone(menu.id);
}

bool OnDisplay::run_operation_from_end(const Box& band, int ups, const std::string& step) {
    const std::optional<Top_window> menu = operations_menu_on_second_row(band);
    return menu && choose_from_menu_end(*menu, ups, step);
}

bool OnDisplay::run_main_operation_from_end(const Top_window& main, int ups, const std::string& step) {
    point_at(main);
    const std::set<Window> known = known_windows();
    input().key("alt+o");
    const std::optional<Top_window> menu = wait_new_window(known);
    return menu && choose_from_menu_end(*menu, ups, step);
}

std::optional<Box> OnDisplay::control_box(const Top_window& w, const std::string& cls, int id,
                                          const std::string& text) const {
    for (const Reported_window& r : reported(w))
        if ((cls.empty() || r.cls == cls) && r.id == id && (text.empty() || r.text == text) && r.box.w > 0 &&
            r.box.h > 0 && r.box.inside(w.outer))
            return r.box;
    return std::nullopt;
}

std::string OnDisplay::describe_reported(const Top_window& w) const {
    std::string out;
    for (const Reported_window& r : reported(w))
        out += r.cls + " " + std::to_string(r.id) + " " + to_string(r.box) + " \"" + r.text + "\"\n";
    return out.empty() ? "the program reports no windows\n" : out;
}

Box OnDisplay::sheet_name_band(const Box& c) {
    // The explorer's bar is docked at the left of the project window; without a report of it, the two
    // fifths of the window it takes beside the sheet.
    int right = c.x + c.w * 2 / 5;
    if (const std::optional<Top_window> main = again(m_main))
        if (const std::optional<Box> bar = control_box(*main, {}, explorer_bar_id, "Property Explorer"))
            right = bar->right();
    return {right + c.w * 3 / 100, c.y + 10, c.w * 12 / 100, c.h * 3 / 4};
}

int OnDisplay::explorer_right(const Top_window& main) {
    std::optional<Box> bar;
    if (!wait_until([&] {
            return (bar = control_box(main, {}, explorer_bar_id, "Property Explorer")).has_value();
        })) {
        ADD_FAILURE() << "the project window shows no explorer";
        return main.client.x + main.client.w * 2 / 5;
    }
    return bar->right();
}

int OnDisplay::sheet_x(const Top_window& main, int percent) {
    const int left = explorer_right(main);
    return left + (main.client.right() - left) * (percent - 40) / 60;
}

int OnDisplay::page_left(const Top_window& main) {
    std::optional<Box> list;
    if (!wait_until([&] { return (list = control_box(main, "ListBox", page_list_id)).has_value(); })) {
        ADD_FAILURE() << "the project window shows no list of pages";
        return main.client.x;
    }
    return list->right();
}

std::optional<OnDisplay::Page_tree> OnDisplay::page_tree(const Top_window& main) {
    // Where the program shows the list of pages, whatever stands left of it.
    std::optional<Box> list;
    if (!wait_until([&] { return (list = control_box(main, "ListBox", page_list_id)).has_value(); }))
        return std::nullopt;
    Page_tree tree{*list};
    std::optional<std::pair<int, int>> first;
    // The tree may be drawn a moment after the rest of the window; its chosen entry is looked for right
    // of the entries' texts.
    const int x = std::max(0, list->w - 40);
    if (!wait_until([&] { return (first = highlighted_run(dpy(), tree.box, x)).has_value(); }))
        return std::nullopt;
    tree.top = first->first;
    tree.entry_h = first->second;
    return tree;
}

bool OnDisplay::show_page(const Top_window& main, int entry) {
    const std::optional<Page_tree> tree = page_tree(main);
    return tree && choose_page(*tree, entry);
}

bool OnDisplay::choose_page(const Page_tree& tree, int entry) {
    const int top = tree.top + entry * tree.entry_h;
    input().click(tree.box.x + 30, tree.box.y + top + tree.entry_h / 2);
    return wait_until([&] {
        const auto now = highlighted_run(dpy(), tree.box, std::max(0, tree.box.w - 40));
        return now && now->first == top;
    });
}

void OnDisplay::point_at(const Top_window& w) {
    input().move(w.client.x + w.client.w / 2, w.client.y + w.client.h / 2);
}

std::optional<Top_window> OnDisplay::show_debugger_by_keys(const Top_window& main) {
    point_at(main);
    input().key("alt+p");
    const std::set<Window> known = known_windows();
    input().key("d");
    return wait_new_window_titled(known, "Debugger window");
}

void OnDisplay::expect_keeps_geometry(Window id, std::chrono::milliseconds span, const std::string& what) {
    const std::optional<Top_window> first = again(id);
    ASSERT_TRUE(first.has_value()) << what << " is not shown";
    std::vector<std::string> changes;
    Box last = first->outer;
    bool shown = true;
    // The span starts once the program has done what it was given, however long a loaded machine takes
    // for it: a change it made meanwhile shows in the first look.
    wait_ready();
    const auto end = Clock::now() + span;
    while (Clock::now() < end && shown) {
        struct timespec ts {
            0, 100'000'000
        };
        nanosleep(&ts, nullptr);
        const std::optional<Top_window> now = again(id);
        shown = now.has_value();
        if (shown && !(now->outer == last)) {
            changes.push_back(to_string(last) + " -> " + to_string(now->outer));
            last = now->outer;
        }
    }
    EXPECT_TRUE(shown) << what << " disappeared while it was watched";
    EXPECT_TRUE(changes.empty()) << what << " changed by itself: " << ::testing::PrintToString(changes);
}

void OnDisplay::expect_painted_to_its_edges(const Top_window& w, const std::string& what) {
    // The corner strip: as wide as a status bar's last panes, as high as a row of buttons.
    const Box corner{w.client.right() - std::min(w.client.w, 200),
                     w.client.bottom() - std::min(w.client.h, 30), std::min(w.client.w, 200),
                     std::min(w.client.h, 30)};
    // Painting follows a resize on the program's own time: wait for it.
    const bool painted = wait_until([&] { return distinct_colours(dpy(), corner) >= 3; });
    if (!painted)
        shot("not-painted");
    EXPECT_TRUE(painted) << what << " shows one flat colour at its bottom right corner " << to_string(corner)
                         << ": not painted out to its edges; " << describe(w);
}

void OnDisplay::expect_enter_brings_a_file_dialog(const Top_window& sheet, const Top_window& owner,
                                                  const std::string& step, const std::string& what) {
    point_at(sheet);
    const std::set<Window> known = known_windows();
    input().key("Return");
    const std::optional<Top_window> dialog = wait_new_window_titled(known, "Apri");
    shot(step + "-dialog");
    ASSERT_TRUE(dialog) << "Enter on the start sheet did not bring " << what;
    expect_sound_dialog(*dialog, owner, file_dialog_min_w, file_dialog_min_h, what);
    point_at(*dialog);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(dialog->id)) << "Esc does not close " << what;
    shot(step + "-dialog-closed");
}

void OnDisplay::expect_sound_dialog(const Top_window& dialog, const Top_window& owner, int min_w, int min_h,
                                    const std::string& what) {
    SCOPED_TRACE(what + ": " + describe(dialog));
    EXPECT_FALSE(dialog.override_redirect) << what << " is a dialog, not a popup";
    EXPECT_GE(dialog.client.w, min_w) << what << " is too narrow";
    EXPECT_GE(dialog.client.h, min_h) << what << " is too low";
    EXPECT_TRUE(dialog.outer.inside(screen()))
        << what << " is not whole on the screen: " << to_string(dialog.outer);
    EXPECT_EQ(dialog.transient_for, owner.id) << what << " does not name its owner (WM_TRANSIENT_FOR)";
    // The manager restacks a window it has just taken in on its own time: the order is looked at until it
    // settles.
    std::string seen;
    const bool above = wait_until([&] {
        const std::optional<Top_window> d = again(dialog.id), o = again(owner.id);
        if (!d || !o)
            return false;
        seen = "stack " + std::to_string(d->stack) + " over " + std::to_string(o->stack);
        return d->stack > o->stack;
    });
    EXPECT_TRUE(above) << what << " is below its owner (" << seen << ")";
    if (with_manager()) {
        const auto pos = [](const std::vector<Window>& order, Window w) {
            return std::find(order.begin(), order.end(), w) - order.begin();
        };
        const bool managed_above =
            wait_until([&] {
                const std::vector<Window> order = manager_stacking(dpy());
                return pos(order, dialog.id) < static_cast<long>(order.size()) &&
                       pos(order, dialog.id) > pos(order, owner.id);
            });
        EXPECT_TRUE(managed_above) << what << " is below its owner in the manager's stacking";
    }
    expect_keeps_geometry(dialog.id, 1500ms, what);
    if (const std::optional<Top_window> now = again(dialog.id))
        expect_painted_to_its_edges(*now, what);
}

} // namespace x11test
