// A planner who uses only the keyboard, from a fresh start: a new blank project, three activities added
// (the first through the Operations menu, the others with F3), their names, durations and start dates
// typed into the sheet, the second linked to the first through its predecessors cell, and Ctrl+S. The
// keys reach the sheet without a click, F6 and Shift+F6 move them between the sheet and the explorer's
// panes, and what they did shows in the sheet's rows (copied to the desktop's clipboard) and in the
// saved project opened again.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <cctype>
#include <cstdlib>

namespace x11test {
namespace {

// A date cell of 2026 on a day whose day and month are the same number.
bool shows_day(const std::string& cell, int day) {
    const std::vector<int> n = numbers_in(cell);
    return n.size() >= 3 && (n[2] == 2026 || n[2] == 26) && n[0] == day && n[1] == day;
}

// A window the program places itself over the others (a list, a calendar), tips aside.
bool is_drop_down(const Top_window& w) {
    return (w.override_redirect || w.has_type("DROPDOWN_MENU") || w.has_type("POPUP_MENU")) &&
           !w.has_type("TOOLTIP");
}

using Rows = std::vector<std::vector<std::string>>;

struct Typed {
    const char* code;
    const char* name;
    const char* start; // typed into the date cell, ended with Enter
    int day;           // its day and month
    const char* duration;
};
const Typed typed[] = {
    {"A1", "Alpha", "02/02/2026", 2, "5"},
    {"A2", "Bravo", "03/03/2026", 3, "3"},
    {"A3", "Charlie", "05/05/2026", 5, "4"},
};

class KeyboardJourney : public OnDisplay {
protected:
    // The project window: the main window once its sheet is painted right of the explorer.
    std::optional<Top_window> wait_project_window(Window main_id) {
        std::optional<Top_window> main = again(main_id);
        if (!main)
            return main;
        const Box band{main->client.x + main->client.w / 2, main->client.y + 40, 200, 60};
        if (!wait_until([&] { return distinct_colours(dpy(), band) > 2; }))
            return std::nullopt;
        return again(main_id);
    }

    // Columns of the activities sheet as its standard preset lists them.
    enum : std::size_t { c_code, c_name, c_start, c_end, c_duration, c_predecessors };
};

} // namespace

TEST_P(KeyboardJourney, ANewProjectsActivitiesAreAddedTypedLinkedAndSavedWithTheKeysAlone) {
    // The pointer rests where the keys go, as a typing hand leaves it; it clicks nothing.
    std::optional<Top_window> main = start_past_the_start_sheet();
    ASSERT_TRUE(main);
    const std::optional<Top_window> new_sheet = open_new_project_page(*main);
    ASSERT_TRUE(new_sheet);
    input().key("Return");
    ASSERT_TRUE(wait_gone(new_sheet->id));
    main = wait_project_window(main->id);
    ASSERT_TRUE(main) << "no project window appeared";
    point_at(*main);
    shot("new-project");

    // Alt+O, Enter: the Operations menu's first entry adds an activity, and the keys are the sheet's.
    {
        const std::set<Window> known = known_windows();
        input().key("alt+o");
        const std::optional<Top_window> menu = wait_new_window(known);
        ASSERT_TRUE(menu) << "Alt+O opened no menu";
        shot("operations-menu");
        input().key("Return");
        EXPECT_TRUE(wait_gone(menu->id));
    }
    Rows rows = rows_when([](const Rows& r) { return r.size() == 1; });
    shot("activity-added");
    ASSERT_EQ(rows.size(), 1u) << "after a new project and Add activity the keys do not reach the sheet";
    EXPECT_EQ(cell(rows, 0, c_name), "Nuova attività");

    // F6 takes the keys to the explorer's pages, where F3 adds no row; Shift+F6 brings them back.
    input().key("F6");
    input().key("F3");
    input().key("shift+F6");
    rows = copied_rows();
    shot("panes-and-back");
    EXPECT_EQ(rows.size(), 1u) << "F3 after F6 still reached the sheet, or Shift+F6 did not come back to it";

    for (std::size_t i = 0; i < std::size(typed); ++i) {
        const Typed& a = typed[i];
        if (i > 0)
            input().key("F3");
        // The new row is the last; its first cell.
        input().key("ctrl+End");
        input().key("Home");
        // Letters on the code and name search the sheet: F2 edits them.
        input().key("F2");
        input().type(a.code);
        input().key("Tab");
        input().key("F2");
        input().type(a.name);
        input().key("Tab");
        // A date typed and ended with Enter; nothing of the date's drop-down stays to catch what follows.
        input().type(a.start);
        input().key("Return");
        input().key("Tab");
        input().key("Right");
        input().type(a.duration);
        input().key("Return");
        rows = rows_when([&](const Rows& r) {
            return r.size() == i + 1 && cell(r, i, c_name) == a.name && cell(r, i, c_duration) == a.duration;
        });
        shot(std::string("typed-") + a.name);
        for (const Top_window& w : windows())
            EXPECT_FALSE(is_drop_down(w))
                << "a drop-down stayed open after the edits of " << a.name << ": " << describe(w);
        ASSERT_EQ(rows.size(), i + 1) << "the sheet does not show activity " << a.name;
        EXPECT_EQ(cell(rows, i, c_code), a.code);
        EXPECT_EQ(cell(rows, i, c_name), a.name);
        EXPECT_EQ(cell(rows, i, c_duration), a.duration) << a.name;
        EXPECT_TRUE(shows_day(cell(rows, i, c_start), a.day))
            << a.name << " starts " << cell(rows, i, c_start);
    }

    // B after A: on B's predecessors cell the first letter of Alpha opens the list there, Enter takes it.
    input().key("ctrl+Home");
    input().key("Down");
    input().key("End");
    input().key("Home");
    for (std::size_t k = 0; k < c_predecessors; ++k)
        input().key("Tab");
    {
        const std::set<Window> known = known_windows();
        input().type("a");
        const std::optional<Top_window> list = wait_new_window(known);
        shot("predecessors-list");
        ASSERT_TRUE(list) << "the predecessors cell of Bravo opened no list";
        input().key("Return");
        EXPECT_TRUE(wait_gone(list->id));
    }
    rows = rows_when([](const Rows& r) { return cell(r, 1, c_predecessors) == "Alpha"; });
    shot("linked");
    EXPECT_EQ(cell(rows, 1, c_predecessors), "Alpha");
    EXPECT_EQ(cell(rows, 0, c_predecessors), "");
    EXPECT_EQ(cell(rows, 2, c_predecessors), "");

    // Ctrl+S asks a new project for its name; the name typed and Enter write it.
    {
        const std::set<Window> known = known_windows();
        input().key("ctrl+s");
        const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
        shot("save-as");
        ASSERT_TRUE(save) << "Ctrl+S on a new project did not ask for a file name";
        point_at(*save);
        input().type("keys");
        input().key("Return");
        EXPECT_TRUE(wait_gone(save->id));
    }
    std::filesystem::path saved;
    ASSERT_TRUE(wait_until([&] {
        saved = find_file(m_scratch, "keys.qvp");
        return !saved.empty() && std::filesystem::file_size(saved) > 0;
    })) << "no keys.qvp was written";
    EXPECT_EQ(close_program(), 0);

    // Opened again, the keys reach its sheet at once, which shows what was typed.
    start_program({saved.string()});
    main = wait_main_window();
    ASSERT_TRUE(main);
    main = wait_project_window(main->id);
    ASSERT_TRUE(main) << "the saved project did not open";
    point_at(*main);
    rows = rows_when([](const Rows& r) { return r.size() == std::size(typed); });
    shot("reopened");
    ASSERT_EQ(rows.size(), std::size(typed))
        << "the reopened project lost activities, or its sheet has no keys";
    for (std::size_t i = 0; i < std::size(typed); ++i) {
        EXPECT_EQ(cell(rows, i, c_code), typed[i].code);
        EXPECT_EQ(cell(rows, i, c_name), typed[i].name);
        EXPECT_EQ(cell(rows, i, c_duration), typed[i].duration);
        EXPECT_TRUE(shows_day(cell(rows, i, c_start), typed[i].day)) << cell(rows, i, c_start);
        EXPECT_EQ(cell(rows, i, c_predecessors), i == 1 ? "Alpha" : "") << typed[i].name;
    }
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, KeyboardJourney, ::testing::Values(false, true), manager_name);

} // namespace x11test
