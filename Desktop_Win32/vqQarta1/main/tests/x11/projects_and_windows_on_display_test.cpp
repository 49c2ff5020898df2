// Several projects and several windows on a real X server, from a fresh home. An instance of the program
// holds one project: a second project, from the command line, a second start, the start sheet or Ctrl+N,
// opens in a program window of its own that shows that project's activities, and never as a damaged
// archive beside the first one. Window > New window gives a project a second window, named as its second.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace x11test {
namespace {

using namespace std::chrono_literals;

// Three activities whose names all begin with the word given.
std::string activities_named(const std::string& word) {
    return "dim i, a\n"
           "for i = 1 to 3\n"
           "  a = self.Activities.CreateNewElement()\n"
           "  a.Code = \"" +
           word.substr(0, 1) +
           "\" & i\n"
           "  a.Name = \"" +
           word +
           " \" & i\n"
           "next";
}

bool is_popup(const Top_window& w) {
    return w.override_redirect || w.has_type("POPUP_MENU") || w.has_type("DROPDOWN_MENU") ||
           w.has_type("MENU") || w.has_type("TOOLTIP");
}

class ProjectsAndWindows : public OnDisplay {
protected:
    void TearDown() override {
        // The instances the program started for further projects end with the test.
        for (const long pid : other_instances())
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        wait_until([&] { return other_instances().empty(); }, 10s);
        for (const long pid : other_instances())
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        OnDisplay::TearDown();
    }

    // The other running copies of the program with the test's home: the ones the first one started.
    std::vector<long> other_instances() const {
        std::vector<long> pids;
        const std::string wanted_home = "HOME=" + m_home.string();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
                continue;
            const long pid = std::stol(name);
            std::error_code ignored;
            if (pid == program_pid() ||
                std::filesystem::read_symlink(entry.path() / "exe", ignored).filename() != "vqQARTA1")
                continue;
            const std::string env = file_bytes(entry.path() / "environ");
            std::size_t at = 0;
            for (std::size_t end; (end = env.find('\0', at)) != std::string::npos; at = end + 1)
                if (env.compare(at, end - at, wanted_home) == 0) {
                    pids.push_back(pid);
                    break;
                }
        }
        return pids;
    }

    // The main window of another instance whose title holds the text, once it shows and is painted.
    std::optional<Top_window> other_main_window_titled(const std::string& part,
                                                       std::chrono::milliseconds limit = 60s) const {
        std::optional<Top_window> found;
        wait_until(
            [&] {
                for (const long pid : other_instances())
                    for (const Top_window& w : shown_windows(dpy(), pid))
                        if (!is_popup(w) && w.title.find(part) != std::string::npos &&
                            distinct_colours(dpy(), w.client) > 3) {
                            found = w;
                            return true;
                        }
                return false;
            },
            limit);
        return found;
    }

    // Any shown window of any instance whose title holds the text (a message box saying an archive is
    // damaged, say).
    std::optional<Top_window> any_window_titled(const std::string& part) const {
        std::vector<long> pids = other_instances();
        pids.push_back(program_pid());
        for (const long pid : pids)
            for (const Top_window& w : shown_windows(dpy(), pid))
                if (w.title.find(part) != std::string::npos)
                    return w;
        return std::nullopt;
    }

    // A new window of the first program that is not a popup (a message), within the span.
    std::optional<Top_window> message_within(const std::set<Window>& known, std::chrono::milliseconds span) {
        std::optional<Top_window> seen;
        wait_until(
            [&] {
                for (const Top_window& w : windows())
                    if (!known.count(w.id) && !is_popup(w)) {
                        seen = w;
                        return true;
                    }
                return false;
            },
            span);
        return seen;
    }

    // The names the sheet of the window shows, read as a person copies them: a click on a row of the
    // sheet, then every row selected and copied to the desktop's clipboard.
    std::string copied_names(const Top_window& w) {
        const Box& c = w.client;
        input().click(c.x + c.w * 3 / 4, c.y + c.h / 3);
        std::optional<std::string> text;
        wait_until([&] {
            input().key("ctrl+a");
            input().key("ctrl+c");
            text = clipboard_text(dpy(), 2s);
            return text.has_value() && !text->empty();
        });
        return text.value_or(std::string());
    }
};

// ---- Two projects named on the command line, and a second start with a third

TEST_P(ProjectsAndWindows, EachProjectOfTheCommandLineShowsItsOwnActivitiesInAWindowOfItsOwn) {
    const std::filesystem::path alfa = make_project("alfa.qvp", activities_named("Alfa"));
    const std::filesystem::path beta = make_project("beta.qvp", activities_named("Beta"));
    const std::filesystem::path gamma = make_project("gamma.qvp", activities_named("Gamma"));
    const std::optional<Top_window> first = [&] {
        start_program({alfa.string(), beta.string()});
        return wait_main_window();
    }();
    ASSERT_TRUE(first);
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(first->id);
        return now && now->title.find("alfa") != std::string::npos;
    })) << "the first window does not name the first project";
    const std::optional<Top_window> second = other_main_window_titled("beta");
    shot("two-projects");
    ASSERT_TRUE(second) << "the second project of the command line opened nowhere";
    EXPECT_FALSE(any_window_titled("damaged")) << "a project was refused as damaged";

    // The window on top is the second project's: it shows Beta's activities, none of Alfa's.
    point_at(*second);
    // The clipboard may still hold an earlier copy until the window has handled the keys.
    std::string beta_names;
    wait_until([&] { return (beta_names = copied_names(*second)).find("Beta 1") != std::string::npos; });
    shot("beta-rows");
    EXPECT_NE(beta_names.find("Beta 1"), std::string::npos) << beta_names;
    EXPECT_EQ(beta_names.find("Alfa"), std::string::npos) << beta_names;

    // A second start with a third project: one more window, with that project's activities.
    const std::unique_ptr<Child_process> third = start_another({gamma.string()});
    const std::optional<Top_window> third_window = other_main_window_titled("gamma");
    shot("third-project");
    ASSERT_TRUE(third_window) << "the second start showed no window for its project";
    point_at(*third_window);
    std::string gamma_names;
    wait_until(
        [&] { return (gamma_names = copied_names(*third_window)).find("Gamma 1") != std::string::npos; });
    EXPECT_NE(gamma_names.find("Gamma 1"), std::string::npos) << gamma_names;
    EXPECT_EQ(gamma_names.find("Beta"), std::string::npos) << gamma_names;

    // Closed, the other windows let the first one be seen: Alfa's activities, as its file holds them.
    ask_to_close(dpy(), third_window->id);
    ask_to_close(dpy(), second->id);
    EXPECT_TRUE(wait_until([&] { return other_instances().empty(); }, 30s))
        << "a closed project's program stayed";
    ASSERT_TRUE(again(first->id)) << "the first window went with the others";
    point_at(*first);
    std::string alfa_names;
    wait_until([&] { return (alfa_names = copied_names(*first)).find("Alfa 1") != std::string::npos; });
    shot("alfa-rows");
    EXPECT_NE(alfa_names.find("Alfa 1"), std::string::npos) << alfa_names;
    EXPECT_EQ(alfa_names.find("Beta"), std::string::npos) << alfa_names;
}

// ---- A blank project, then a second one from the start sheet, Ctrl+N or Ctrl+O

class BlankFirst : public ProjectsAndWindows {
protected:
    // A fresh start: the start sheet closed with Escape, then Ctrl+N and Enter take its new page's first
    // choice, the blank project. The main window, naming it.
    std::optional<Top_window> blank_project() {
        start_program();
        std::optional<Top_window> main = wait_main_window();
        if (!main)
            return main;
        std::optional<Top_window> sheet;
        wait_until([&] {
            for (const Top_window& w : windows())
                if (w.id != main->id && !is_popup(w))
                    sheet = w;
            return sheet.has_value();
        });
        EXPECT_TRUE(sheet) << "no start sheet";
        point_at(*main);
        input().key("Escape");
        if (sheet) {
            EXPECT_TRUE(wait_gone(sheet->id));
        }
        choose_on_start_sheet("ctrl+n");
        const bool named = wait_until([&] {
            const std::optional<Top_window> now = again(main->id);
            return now && now->title.find("Untitled") != std::string::npos && windows().size() == 1;
        });
        EXPECT_TRUE(named) << "the blank project did not open";
        return named ? again(main->id) : std::nullopt;
    }
    // The start sheet through its key, and Enter on the choice it offers first.
    void choose_on_start_sheet(const std::string& key) {
        const std::set<Window> before = known_windows();
        input().key(key);
        const std::optional<Top_window> sheet = message_within(before, 10s);
        ASSERT_TRUE(sheet) << key << " showed no start sheet";
        point_at(*sheet);
        input().key("Return");
        EXPECT_TRUE(wait_gone(sheet->id));
    }
};

TEST_P(BlankFirst, CtrlNMakesTheNextProjectInAWindowOfItsOwnAndTheFirstKeepsItsOwn) {
    const std::optional<Top_window> main = blank_project();
    ASSERT_TRUE(main);
    shot("blank-project");
    point_at(*main);
    choose_on_start_sheet("ctrl+n");
    const std::optional<Top_window> second = other_main_window_titled("Untitled");
    shot("second-blank-project");
    EXPECT_TRUE(second) << "the second project opened in no window of its own";
    EXPECT_FALSE(any_window_titled("damaged")) << "the second project was refused as damaged";
    EXPECT_TRUE(wait_until([&] { return windows().size() == 1; }, 5s))
        << "a message came in the first window";
    EXPECT_TRUE(again(main->id)) << "the first project's window went";
}

TEST_P(BlankFirst, TheExampleRoadAfterABlankProjectOpensWithItsActivitiesInAWindowOfItsOwn) {
    const std::optional<Top_window> main = blank_project();
    ASSERT_TRUE(main);
    // Ctrl+N, then past the blank project and the search for more templates to the example.
    point_at(*main);
    const std::set<Window> before = known_windows();
    input().key("ctrl+n");
    const std::optional<Top_window> sheet = message_within(before, 10s);
    ASSERT_TRUE(sheet) << "Ctrl+N showed no start sheet";
    point_at(*sheet);
    input().key("Down");
    input().key("Down");
    input().key("Return");
    EXPECT_TRUE(wait_gone(sheet->id));
    const std::optional<Top_window> road = other_main_window_titled("Untitled");
    shot("example-beside-blank");
    ASSERT_TRUE(road) << "the project made from the example opened in no window of its own";
    EXPECT_FALSE(any_window_titled("damaged")) << "the example was refused as damaged";
    point_at(*road);
    std::string names;
    wait_until([&] {
        names = copied_names(*road);
        return names.find("40.6") != std::string::npos;
    });
    EXPECT_NE(names.find("10.1"), std::string::npos) << names;
    EXPECT_NE(names.find("40.6"), std::string::npos) << names;
    EXPECT_TRUE(again(main->id)) << "the blank project's window went";
}

TEST_P(BlankFirst, CtrlOOfARecentProjectOpensItWithItsActivitiesBesideTheBlankOne) {
    // The project joins the recent list by being opened once.
    const std::filesystem::path project = make_project("recente.qvp", activities_named("Epsilon"));
    ASSERT_TRUE(open_project_window(project));
    ASSERT_EQ(close_program(), 0);

    const std::optional<Top_window> main = blank_project();
    ASSERT_TRUE(main);
    // Ctrl+O shows the recent projects first, the last one opened chosen: Enter opens it.
    point_at(*main);
    choose_on_start_sheet("ctrl+o");
    const std::optional<Top_window> opened = other_main_window_titled("recente");
    shot("recent-beside-blank");
    ASSERT_TRUE(opened) << "the recent project opened in no window of its own";
    EXPECT_FALSE(any_window_titled("damaged"));
    point_at(*opened);
    const std::string names = copied_names(*opened);
    shot("recent-rows");
    EXPECT_NE(names.find("Epsilon 1"), std::string::npos) << names;
    // The blank project's window still names the blank project, not the file.
    const std::optional<Top_window> first = again(main->id);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title.find("recente"), std::string::npos) << first->title;
    EXPECT_NE(first->title.find("Untitled"), std::string::npos) << first->title;
}

// ---- The windows of one project

TEST_P(ProjectsAndWindows, WindowNewWindowGivesTheProjectASecondWindowNumberedInTheTitle) {
    const std::filesystem::path project = make_project("finestre.qvp", activities_named("Delta"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    point_at(*main);
    // Window > New window from the keyboard: the menu bar, five menus to the right, the first entry.
    input().key("F10");
    for (int i = 0; i < 5; ++i)
        input().key("Right");
    input().key("Down");
    input().key("Return");
    EXPECT_TRUE(wait_until([&] {
        const std::optional<Top_window> now = again(main->id);
        return now && now->title.find("finestre.qvp:2") != std::string::npos;
    })) << "the second window is not named as the project's second";
    shot("second-window");
    // The new window shows the same project.
    const std::string names = copied_names(*main);
    EXPECT_NE(names.find("Delta 1"), std::string::npos) << names;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(X, ProjectsAndWindows, ::testing::Values(false, true), manager_name);
INSTANTIATE_TEST_SUITE_P(X, BlankFirst, ::testing::Values(false, true), manager_name);

} // namespace x11test
