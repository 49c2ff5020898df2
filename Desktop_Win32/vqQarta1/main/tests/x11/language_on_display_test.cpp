// The program in one language on a real X server, from a fresh home: where the desktop has no opener
// for pages, "?" > "Sommario" shows the help in the program's own window with the sections of a
// planner's day; the project window's page tree, its toolbar's buttons and the activities sheet's
// headers read in Italian. What the program shows is read as it tells it (_VQ_TEXTS: every text it
// has drawn), not from pictures of the screen.
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace x11test {
namespace {

using namespace std::chrono_literals;

// The texts the program has drawn, asked through one of its windows; empty when it did not answer.
std::vector<std::string> drawn_texts(Display* d, Window w, std::chrono::milliseconds limit = 10s) {
    return ask_program_lines(d, w, "_VQ_TEXTS_ASK", "_VQ_TEXTS", limit).value_or(std::vector<std::string>{});
}

bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

class Language : public OnDisplay {};

TEST_P(Language, WithoutAnOpenerTheHelpShowsInTheProgramsOwnWindowWithItsSections) {
    // A PATH with no program in it: the desktop has no opener for pages.
    const std::filesystem::path tools = m_scratch / "no-tools";
    std::filesystem::create_directories(tools);
    const std::filesystem::path project = make_project("guida.qvp");
    const Scoped_env no_opener("PATH", tools.string());

    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), main->client) > 3; }));
    point_at(*main);
    // "?" > "Sommario": the seventh menu, its first entry.
    const std::set<Window> known = known_windows();
    open_help_menu();
    input().key("s");
    const std::optional<Top_window> help = wait_new_window_titled(known, "Vorel - Guida");
    shot("help-window");
    ASSERT_TRUE(help) << "no help window came";
    EXPECT_GE(help->client.w, 400);
    EXPECT_GE(help->client.h, 300);
    EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), help->client) > 3; }))
        << "the help window is blank";
    EXPECT_TRUE(wait_ready());
    for (const Top_window& w : windows()) {
        EXPECT_TRUE(known.count(w.id) || w.id == help->id || w.override_redirect)
            << "a window came beside the help window: " << describe(w);
    }

    const std::vector<std::string> shown = drawn_texts(dpy(), main->id);
    ASSERT_FALSE(shown.empty()) << "the program did not say what it shows";
    for (const char* section :
         {"Progetti", "Attività", "Collegamenti", "Risorse", "Calendari", "Il diagramma di Gantt",
          "Il diagramma tempo-luogo", "Istogrammi", "Stampa", "Script"}) {
        EXPECT_TRUE(holds(shown, section)) << "the help shows no section \"" << section << "\"";
    }

    // Asked again, the one help window comes back rather than a second.
    open_help_menu();
    input().key("s");
    EXPECT_TRUE(wait_ready());
    const auto helps = [&] {
        const std::vector<Top_window> now = windows();
        return std::count_if(now.begin(), now.end(),
                             [](const Top_window& w) { return w.title == "Vorel - Guida"; });
    };
    EXPECT_EQ(helps(), 1);
    ask_to_close(dpy(), help->id);
    EXPECT_TRUE(wait_gone(help->id)) << "the help window did not close";
    EXPECT_TRUE(program_running());
}

TEST_P(Language, TheProjectWindowsTreeButtonsAndSheetHeadersAreItalian) {
    const std::optional<Top_window> main =
        open_project_window(make_project("lingua.qvp", two_place_activities));
    ASSERT_TRUE(main);
    // The activities page: the tree's second entry.
    ASSERT_TRUE(show_page(*main, 1)) << "the activities page could not be chosen";
    ASSERT_TRUE(wait_ready());
    shot("activities-page");
    const std::vector<std::string> shown = drawn_texts(dpy(), main->id);
    ASSERT_FALSE(shown.empty()) << "the program did not say what it shows";
    struct Case {
        const char* where;
        std::vector<const char*> italian;
        std::vector<const char*> english;
    };
    const Case cases[] = {
        {"page tree",
         {"Progetto", "Attività", "Risorse", "Luoghi", "Calendari", "Collegamenti"},
         {"Project", "Activities", "Resources", "Locations", "Calendars", "Links"}},
        {"the project's toolbar", {"Aggiungi attività"}, {"Add activity"}},
        {"activities sheet headers",
         {"Codice", "Nome", "Inizio", "Fine", "Durata", "Predecessori"},
         {"Code", "Name", "Start", "End", "Duration", "Predecessors"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        for (const char* text : c.italian) {
            EXPECT_TRUE(holds(shown, text)) << "\"" << text << "\" is not shown";
        }
        for (const char* text : c.english) {
            EXPECT_FALSE(holds(shown, text)) << "\"" << text << "\" is shown in English";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(X, Language, ::testing::Values(false, true), manager_name);

} // namespace x11test
