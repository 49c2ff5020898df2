// A planner's day on a real X server, as a person at the display goes through it with keys and clicks
// only, starting from a fresh home: a new blank project, activities typed into the sheet and shown at
// once, durations over the working calendar, links picked from a drop-down (and refused where they
// would close a loop), undo one action at a time, save, quit and reopen from the recent list. What the
// sheet shows is read back by copying its rows to the desktop's clipboard.
#include "gantt_bars.h"
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace x11test {
namespace {

class PlannerJourney : public OnDisplay {
protected:
    // Ctrl+S on a project without a name: the save dialog asks for one, the name typed is taken and the
    // project is written under it in the scratch folder. The file written; empty when any step failed.
    std::filesystem::path save_under_new_name(const Top_window& main, const std::string& name) {
        point_at(main);
        const std::set<Window> known = known_windows();
        input().key("ctrl+s");
        const std::optional<Top_window> save = wait_new_window_titled(known, "Salva con nome");
        shot("save-as");
        EXPECT_TRUE(save) << "Ctrl+S on a new project did not ask for a file name";
        if (!save)
            return {};
        point_at(*save);
        input().type(name);
        input().key("Return");
        std::filesystem::path saved;
        EXPECT_TRUE(wait_until([&] {
            saved = find_file(m_scratch, name + ".qvp");
            return !saved.empty() && std::filesystem::file_size(saved) > 0;
        })) << "no " << name << ".qvp was written";
        EXPECT_TRUE(wait_gone(save->id));
        return saved;
    }

    // The project window's sheet: right of the explorer, in the middle of the window.
    struct Point {
        int x, y;
    };
    Point sheet_point(const Top_window& main) const {
        return {main.client.x + main.client.w * 3 / 4, main.client.y + main.client.h / 2};
    }

    // Columns of the activities sheet as the standard preset lists them.
    enum : std::size_t { c_code, c_name, c_start, c_end, c_duration, c_predecessors };
};

} // namespace

// Journeys 1 and 2 together, with the durations of 3 and the links of 4.
TEST_P(PlannerJourney, ANewBlankProjectTakesActivitiesLinksAndDurationsAndOpensAgainFromTheRecentList) {
    start_program();
    std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main) << "no main window appeared";
    const std::optional<Top_window> start_sheet = wait_new_window({main->id});
    ASSERT_TRUE(start_sheet) << "the start sheet did not appear";
    shot("start-sheet");
    point_at(*start_sheet);
    input().key("Escape");
    ASSERT_TRUE(wait_gone(start_sheet->id));

    // Ctrl+N: the new-project page with the blank project chosen; Enter makes it.
    point_at(*main);
    input().key("ctrl+n");
    const std::optional<Top_window> new_sheet = wait_new_window({main->id});
    ASSERT_TRUE(new_sheet) << "Ctrl+N did not bring the start sheet";
    shot("new-project-page");
    point_at(*new_sheet);
    input().key("Return");
    ASSERT_TRUE(wait_gone(new_sheet->id)) << "Enter on the blank project left the sheet open";
    for (const Top_window& w : windows())
        EXPECT_NE(w.title, "Apri") << "the blank project asked for a template file";
    // The project window fills the main window: its sheet is painted in the right half.
    main = again(main->id);
    ASSERT_TRUE(main);
    const Point at = sheet_point(*main);
    ASSERT_TRUE(wait_until([&] {
        return distinct_colours(dpy(), Box{at.x - 100, main->client.y + 40, 200, 60}) > 2;
    })) << "no project window appeared";
    shot("new-project");

    // F3 in the sheet adds a row, shown at once; the keys fill it in.
    input().click(at.x, at.y);
    for (std::size_t i = 0; i < journey_activities.size(); ++i) {
        const Journey_activity& a = journey_activities[i];
        ASSERT_TRUE(add_journey_row(i, true));
        const auto rows =
            rows_when([&](const auto& r) { return r.size() == i + 1 && cell(r, i, c_name) == a.name; });
        shot(std::string("added-") + a.name);
        ASSERT_EQ(rows.size(), i + 1) << "the sheet does not show activity " << a.name << " at once";
        EXPECT_EQ(cell(rows, i, c_code), a.code);
        EXPECT_EQ(cell(rows, i, c_duration), a.duration) << "the duration typed for " << a.name;
        EXPECT_TRUE(shows_date(cell(rows, i, c_start), a.start_day, a.start_day))
            << a.name << " starts " << cell(rows, i, c_start);
        EXPECT_TRUE(shows_date(cell(rows, i, c_end), a.end_day, a.end_month))
            << "the end of " << a.name << " over Monday to Friday: " << cell(rows, i, c_end);
        if (i > 0) {
            EXPECT_EQ(cell(rows, i, c_predecessors), journey_activities[i - 1].name);
        }
    }

    // A link back from the first to the last would close a loop: refused with a message, not made.
    {
        // The cursor stands in the predecessors column: the first row's cell.
        input().key("ctrl+Home");
        const std::set<Window> known = known_windows();
        input().type("e");
        const std::optional<Top_window> list = wait_new_window(known);
        ASSERT_TRUE(list) << "the predecessors cell of Alpha opened no list";
        std::set<Window> with_list = known_windows();
        with_list.insert(list->id);
        input().key("Return");
        const std::optional<Top_window> message = wait_new_dialog(with_list);
        shot("loop-refused");
        ASSERT_TRUE(message) << "a link that closes a loop was taken without a word";
        point_at(*message);
        input().key("Return");
        EXPECT_TRUE(wait_gone(message->id));
        const auto rows = copied_rows();
        ASSERT_FALSE(rows.empty()) << "copying the sheet's rows put nothing on the desktop's clipboard";
        EXPECT_EQ(cell(rows, 0, c_predecessors), "") << "the refused link was made";
    }

    // Ctrl+S on the new project asks for a name.
    const std::filesystem::path saved = save_under_new_name(*main, "journey");
    ASSERT_FALSE(saved.empty());
    shot("saved");
    EXPECT_EQ(close_program(), 0) << "the program did not end when its window was closed";

    // Again from a fresh start: the recent list names the project and Enter opens it.
    start_program();
    main = wait_main_window();
    ASSERT_TRUE(main);
    const std::optional<Top_window> recent = wait_new_window({main->id});
    ASSERT_TRUE(recent) << "the start sheet did not appear";
    shot("recent-list");
    point_at(*recent);
    input().key("Return");
    ASSERT_TRUE(wait_gone(recent->id));
    main = again(main->id);
    ASSERT_TRUE(main);
    const Point again_at = sheet_point(*main);
    ASSERT_TRUE(wait_until([&] {
        return distinct_colours(dpy(), Box{again_at.x - 100, main->client.y + 40, 200, 60}) > 2;
    })) << "the project did not open";
    input().click(again_at.x, again_at.y);
    const auto rows = rows_when([&](const auto& r) { return r.size() == journey_activities.size(); });
    shot("reopened");
    ASSERT_EQ(rows.size(), journey_activities.size()) << "the reopened project lost activities";
    for (std::size_t i = 0; i < journey_activities.size(); ++i) {
        const Journey_activity& a = journey_activities[i];
        EXPECT_EQ(cell(rows, i, c_name), a.name);
        EXPECT_EQ(cell(rows, i, c_duration), a.duration) << a.name;
        EXPECT_TRUE(shows_date(cell(rows, i, c_end), a.end_day, a.end_month)) << cell(rows, i, c_end);
        EXPECT_EQ(cell(rows, i, c_predecessors), i > 0 ? journey_activities[i - 1].name : "") << a.name;
    }
    EXPECT_TRUE(program_running());
}

// Journey 10: one Ctrl+Z takes back one user action, newest first, and the sheet follows each.
TEST_P(PlannerJourney, UndoTakesBackOneRenameOrOneAddedRowAtATime) {
    const std::filesystem::path project = make_project("undo.qvp", "dim a\n"
                                                                   "a = self.Activities.CreateNewElement()\n"
                                                                   "a.Code = \"U1\"\n"
                                                                   "a.Name = \"First\"");
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Point at = sheet_point(*main);
    input().click(at.x, at.y);
    auto rows = rows_when([&](const auto& r) { return r.size() == 1; });
    ASSERT_EQ(rows.size(), 1u);
    shot("one-activity");

    // Two renames and an added row, each its own action.
    // Letters on the code and name columns search the sheet: F2 edits them.
    input().key("Home");
    input().key("Right");
    type_into_current_cell("Renamed");
    type_into_current_cell("Again");
    input().key("F3");
    input().key("Home");
    type_into_current_cell("U2");
    rows = rows_when([&](const auto& r) { return r.size() == 2 && cell(r, 1, c_code) == "U2"; });
    shot("renamed-twice-and-added");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(cell(rows, 0, c_name), "Again");

    // The rows keep their sort order (start, then code): the row whose code is taken back goes first.
    input().key("ctrl+z");
    rows = rows_when([&](const auto& r) { return r.size() == 2 && cell(r, 0, c_code).empty(); });
    shot("undo-code");
    EXPECT_EQ(rows.size(), 2u) << "one Ctrl+Z took back more than the new row's code";
    EXPECT_EQ(cell(rows, 0, c_code), "");
    EXPECT_EQ(cell(rows, 1, c_code), "U1");
    EXPECT_EQ(cell(rows, 1, c_name), "Again");
    input().key("ctrl+z");
    rows = rows_when([&](const auto& r) { return r.size() == 1; });
    shot("undo-added-row");
    EXPECT_EQ(rows.size(), 1u) << "the added row stayed in the sheet after its undo";
    EXPECT_EQ(cell(rows, 0, c_name), "Again") << "one Ctrl+Z took back more than the added row";
    input().key("ctrl+z");
    rows = rows_when([&](const auto& r) { return cell(r, 0, c_name) == "Renamed"; });
    shot("undo-second-rename");
    EXPECT_EQ(cell(rows, 0, c_name), "Renamed");
    input().key("ctrl+z");
    rows = rows_when([&](const auto& r) { return cell(r, 0, c_name) == "First"; });
    shot("undo-first-rename");
    EXPECT_EQ(cell(rows, 0, c_name), "First");
    EXPECT_TRUE(program_running());
}

// Journey 2's keys and menu: F3 adds a row, the row menu deletes one, and Ctrl+Z brings it back.
TEST_P(PlannerJourney, F3AddsARowTheRowMenuDeletesOneAndUndoBringsItBack) {
    const std::filesystem::path project = make_project("rows.qvp", "dim a\n"
                                                                   "a = self.Activities.CreateNewElement()\n"
                                                                   "a.Code = \"R1\"\n"
                                                                   "a.Name = \"Kept\"\n"
                                                                   "a = self.Activities.CreateNewElement()\n"
                                                                   "a.Code = \"R2\"\n"
                                                                   "a.Name = \"Doomed\"");
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Point at = sheet_point(*main);
    input().click(at.x, at.y);
    auto rows = rows_when([&](const auto& r) { return r.size() == 2; });
    ASSERT_EQ(rows.size(), 2u);

    input().key("ctrl+Home");
    input().key("F3");
    rows = rows_when([&](const auto& r) { return r.size() == 3; });
    shot("f3-added-a-row");
    ASSERT_EQ(rows.size(), 3u) << "F3 added no row";
    EXPECT_EQ(cell(rows, 0, c_name), "Kept");
    EXPECT_EQ(cell(rows, 1, c_name), "") << "the new row follows the current one";

    // The menu key on the last row ("Doomed") opens its menu; the second entry deletes it.
    input().key("ctrl+End");
    const std::set<Window> known = known_windows();
    input().key("Menu");
    const std::optional<Top_window> menu = wait_new_window(known);
    ASSERT_TRUE(menu) << "the menu key on a row brought no menu";
    input().key("Down");
    input().key("Down");
    shot("row-menu-delete");
    input().key("Return");
    EXPECT_TRUE(wait_gone(menu->id));
    rows = rows_when([&](const auto& r) { return r.size() == 2; });
    shot("row-deleted");
    ASSERT_EQ(rows.size(), 2u) << "the row menu's delete left the row";
    for (const auto& r : rows)
        EXPECT_NE(r.size() > c_name ? r[c_name] : std::string(), "Doomed");

    input().key("ctrl+z");
    rows = rows_when([&](const auto& r) { return r.size() == 3; });
    shot("delete-undone");
    ASSERT_EQ(rows.size(), 3u) << "Ctrl+Z did not bring the deleted row back";
    bool back = false;
    for (const auto& r : rows)
        back = back || (r.size() > c_name && r[c_name] == "Doomed");
    EXPECT_TRUE(back) << "the row that came back is not the deleted one";
    EXPECT_TRUE(program_running());
}

// The example project shipped beside the program is the third entry of the new-project page: it opens as
// a new project whose sheet shows its 24 activities by their codes: phase by phase, each section by
// section, and copies them as a project does.
TEST_P(PlannerJourney, TheExampleRoadOpensFromTheNewProjectPageWithItsActivitiesInCodeOrder) {
    std::optional<Top_window> main = start_past_the_start_sheet();
    ASSERT_TRUE(main);
    // A new untitled project: the template's own name never shows in the title.
    main = new_example_road_project(*main);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->title.find("Strada di esempio"), std::string::npos) << main->title;
    ASSERT_TRUE(wait_ready());
    const Point at = sheet_point(*main);
    shot("example-project");

    input().click(at.x, at.y);
    const auto rows = rows_when([](const auto& r) { return r.size() >= 24; });
    ASSERT_EQ(rows.size(), 24u) << "the example's activities are not all in the sheet";
    EXPECT_EQ(cell(rows, 0, c_code), "10.1");
    EXPECT_EQ(cell(rows, 23, c_code), "40.6");
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(cell(rows, i - 1, c_code), cell(rows, i, c_code)) << "row " << i << " is out of code order";

    // Ctrl+S asks once for the new project's name and writes it there; the next Ctrl+S asks nothing.
    ASSERT_FALSE(save_under_new_name(*main, "road").empty());
    const std::set<Window> known = known_windows();
    // Watched from when the program has taken the keys: a question it would ask shows by then or soon.
    const auto asks_again = [&] {
        wait_ready();
        return wait_window(
                   [&](const Top_window& w) { return known.count(w.id) == 0 && w.title == "Salva con nome"; },
                   std::chrono::seconds(2))
            .has_value();
    };
    EXPECT_FALSE(asks_again()) << "the project was named, yet its save asked for a name again";
    shot("saved");
    point_at(*main);
    input().key("ctrl+s");
    EXPECT_FALSE(asks_again()) << "a second Ctrl+S asked for a name";
    EXPECT_TRUE(program_running());
}

// A planner's second day: the example road's bars cover their days in the sheet's Gantt
// column, and a bar dragged three days keeps its working days (its end follows over the weekend).
TEST_P(PlannerJourney, TheExampleRoadsBarsCoverTheirDaysAndABarDraggedThreeDaysKeepsItsDuration) {
    std::optional<Top_window> main = start_on_example_road();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    const Box& c = main->client;

    // The sheet in code order: 10.1 to 10.6 (earthworks, nine days from 1 March, five days apart), the
    // sub-bases, pavings and markings; the Gantt column brought into view.
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(gantt_column_bars(c, 24, tops)) << tops.size() << " bars";
    shot("road-gantt");
    ASSERT_GE(tops.size(), 24u);
    // A day's width: 10.3 starts on Thursday 11 March, 40.6 on Friday 16 April, 36 days later; neither
    // carries step marks.
    const auto run_of = [&](std::size_t row) {
        return bar_run_at(dpy(), c, tops[row].first + 1, tops[row].second + 2);
    };
    const std::pair<int, int> earthworks = run_of(2);
    const double day = (run_of(23).first - earthworks.first) / 36.0;
    ASSERT_GT(day, 3.0);
    // 10.3 runs to Friday 19 March: nine days. (The fill inside the bar's frame: a pixel more at either
    // end.)
    EXPECT_NEAR((earthworks.second - earthworks.first + 3) / day, 9.0, 0.3)
        << "10.3 covers its nine days, to the end of its End day";

    // 40.1, Tuesday 6 to Thursday 8 April (three working days), dragged three days on: Friday 9 to
    // Tuesday 13, over the weekend, while the bar follows the pointer.
    const std::size_t markings = 18;
    const std::pair<int, int> bar = run_of(markings);
    ASSERT_GT(bar.second - bar.first, 8);
    EXPECT_NEAR((bar.second - bar.first + 3) / day, 3.0, 0.3);
    const int y = tops[markings].second, mid = (bar.first + bar.second) / 2;
    // The square handles of the selected bar on its top row: the span from the first to the last.
    const auto handles = [&] { return square_handles_span(dpy(), c, bar, y, 80); };
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // no double click with the earlier one
    input().click(c.x + mid, c.y + y + 2);
    std::pair<int, int> rest;
    ASSERT_TRUE(wait_until([&] { return (rest = handles()).first >= 0; }))
        << "the clicked bar shows no handles";
    const auto handles_at = [&](int left, int right) {
        std::pair<int, int> now;
        const bool ok = wait_until([&] {
            now = handles();
            return std::abs(now.first - left) <= 2 && std::abs(now.second - right) <= 2;
        });
        EXPECT_TRUE(ok) << "handles at " << now.first << ".." << now.second << ", not " << left << ".."
                        << right;
        return ok;
    };
    const int three_days = static_cast<int>(std::lround(3 * day));
    const int five_days = static_cast<int>(std::lround(5 * day));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + mid, c.y + y + 2);
    input().move(c.x + mid + 1, c.y + y + 2);
    input().move(c.x + mid + three_days, c.y + y + 2);
    // Three days on, two days longer: Friday to Tuesday, while the button is held.
    EXPECT_TRUE(handles_at(rest.first + three_days, rest.second + five_days)) << "while the button is held";
    shot("markings-dragging");
    input().release();
    EXPECT_TRUE(handles_at(rest.first + three_days, rest.second + five_days)) << "let go";
    shot("markings-dragged");

    // The sheet tells the same: 9 to 13 April, three working days.
    input().click(sheet_x(*main, 46), c.y + tops[markings].second + 2); // its Name cell
    const auto rows = rows_when([&](const auto& r) {
        return r.size() > markings && cell(r, markings, c_code) == "40.1" &&
               cell(r, markings, c_duration) == "3";
    });
    ASSERT_GT(rows.size(), markings);
    EXPECT_EQ(cell(rows, markings, c_code), "40.1");
    EXPECT_EQ(cell(rows, markings, c_duration), "3") << "the drag kept the working days";
    // A date of 2027 with its day and month in either order.
    const auto on = [](const std::string& text, int d, int m) {
        const std::vector<int> n = numbers_in(text);
        return n.size() >= 3 && (n[2] == 2027 || n[2] == 27) &&
               ((n[0] == d && n[1] == m) || (n[0] == m && n[1] == d));
    };
    EXPECT_TRUE(on(cell(rows, markings, c_start), 9, 4)) << cell(rows, markings, c_start);
    EXPECT_TRUE(on(cell(rows, markings, c_end), 13, 4)) << cell(rows, markings, c_end);
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, PlannerJourney, ::testing::Values(false, true), manager_name);

} // namespace x11test
