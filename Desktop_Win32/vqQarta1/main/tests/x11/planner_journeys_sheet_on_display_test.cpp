// A planner's day with the activities sheet and the project page on a real X server: each cell's text
// stays inside its cell and columns scrolled under the frozen ones never show over them; the project's
// calendar is picked from a drop-down of names; rows follow their sort key when it changes; the links
// page picks each end of a link from a drop-down grid of the project's activities.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

// The grey levels of a part of a larger picture.
std::vector<int> part_of(const std::vector<int>& grey, int width, const Box& part) {
    std::vector<int> out;
    out.reserve(static_cast<std::size_t>(part.w * part.h));
    for (int y = part.y; y < part.y + part.h; ++y)
        for (int x = part.x; x < part.x + part.w; ++x)
            out.push_back(grey[static_cast<std::size_t>(y * width + x)]);
    return out;
}

// How many pixels differ between two pictures of the same part.
int differing(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.size() != b.size())
        return static_cast<int>(std::max(a.size(), b.size()));
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

// How many pixels of the part are darker than a grid line: text.
int dark_pixels(const std::vector<int>& grey, int width, const Box& part) {
    int n = 0;
    for (int v : part_of(grey, width, part))
        n += v < 140 ? 1 : 0;
    return n;
}

class PlannerJourneysSheet : public OnDisplay {
protected:
    // The sheet of the project window once it shows: where its rows start and its column lines along
    // the first row, looked at around x.
    struct Sheet_look {
        std::vector<int> grey;
        int rows_top = -1;
        std::vector<int> edges;
    };
    // Only lines right of the explorer, where the program reports its edge, are the sheet's: a white
    // part of the pages beside it would lengthen the run.
    Sheet_look look_at_sheet(const Top_window& main, int x) {
        const Box& c = main.client;
        const int sheet_left = explorer_right(main) - c.x;
        Sheet_look look;
        wait_until([&] {
            look.grey = grey_levels(dpy(), c);
            if (look.grey.empty())
                return false;
            look.rows_top = sheet_rows_top(look.grey, c.w, c.h, x);
            look.edges.clear();
            // The first row's top lines: the one a tall letter of another column does not cut holds
            // every column line.
            for (int dy = 1; dy <= 4 && look.rows_top > 14; ++dy) {
                std::vector<int> edges = sheet_column_edges(look.grey, c.w, look.rows_top + dy, x);
                std::erase_if(edges, [&](int edge) { return edge < sheet_left - 3; });
                if (edges.size() > look.edges.size())
                    look.edges = std::move(edges);
            }
            return look.edges.size() > 4;
        });
        return look;
    }
};

} // namespace

TEST_P(PlannerJourneysSheet, EachCellsTextStaysInItsCellAndScrolledColumnsStayOffTheFrozenOnes) {
    const std::filesystem::path project = make_project(
        "clip.qvp", dated_activities(40, "\"A\" & i & \" with a code far too long for its column\""));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    // A row in the middle becomes the current one; the rows above it are plain.
    input().click(c.x + x, c.y + c.h / 2);
    ASSERT_TRUE(wait_ready());
    const Sheet_look before = look_at_sheet(*main, x);
    shot("sheet");
    ASSERT_GT(before.edges.size(), 4u) << "no sheet columns found";
    const int code_end = before.edges[1], name_end = before.edges[2];
    const int rows_h = c.h / 3;
    // The code column is narrow: its long codes end at its line, the name cells start blank.
    const Box name_lead{code_end + 2, before.rows_top, 10, rows_h};
    EXPECT_EQ(dark_pixels(before.grey, c.w, name_lead), 0) << "a code runs into the name column";
    EXPECT_GT(dark_pixels(before.grey, c.w,
                          Box{before.edges[0] + 2, before.rows_top, code_end - before.edges[0] - 4, rows_h}),
              50)
        << "the codes do not show";

    // The frozen code and name columns, and the scrolled columns beside them.
    const Box frozen{before.edges[0], before.rows_top, name_end - before.edges[0] + 1, rows_h};
    const Box beside{name_end + 1, before.rows_top, std::min(200, c.w - name_end - 40), rows_h};
    const std::vector<int> frozen_before = part_of(before.grey, c.w, frozen);
    // End scrolls to the last column: the dated columns go under the frozen ones, which stay as they were.
    input().key("End");
    ASSERT_TRUE(wait_ready());
    std::vector<int> after = grey_levels(dpy(), c);
    shot("scrolled-to-the-end");
    ASSERT_FALSE(after.empty());
    EXPECT_NE(part_of(after, c.w, beside), part_of(before.grey, c.w, beside))
        << "End did not scroll the sheet";
    EXPECT_EQ(differing(part_of(after, c.w, frozen), frozen_before), 0)
        << "scrolled columns show over the frozen ones";
    // The wheel with Shift over the names scrolls back by steps: columns partly under the frozen ones are
    // cut at their edge.
    for (int notch = 0; notch < 3; ++notch) {
        const std::vector<int> beside_then = part_of(after, c.w, beside);
        input().shift_wheel(c.x + (code_end + name_end) / 2, c.y + before.rows_top + 20, false);
        ASSERT_TRUE(wait_ready());
        after = grey_levels(dpy(), c);
        shot("scrolled-back-" + std::to_string(notch + 1));
        ASSERT_FALSE(after.empty());
        EXPECT_NE(part_of(after, c.w, beside), beside_then) << "the wheel did not scroll the sheet";
        EXPECT_EQ(differing(part_of(after, c.w, frozen), frozen_before), 0)
            << "scrolled columns show over the frozen ones after " << notch + 1 << " notches";
    }
    EXPECT_TRUE(program_running());
}

// The project page's Calendar is a drop-down of the project's calendars: it shows the project's
// calendar, a pick sets it, Ctrl+Z takes the pick back, and the saved pick shows when the project opens
// again.
TEST_P(PlannerJourneysSheet, TheProjectsCalendarIsPickedFromItsCalendarsAndUndone) {
    const std::filesystem::path project =
        make_project("calendar.qvp", "dim c\n"
                                     "c = self.Calendars.CreateNewElement()\n"
                                     "c.Name = \"Standard\"\n"
                                     "self.Calendar = c\n"
                                     "c = self.Calendars.CreateNewElement()\n"
                                     "c.Name = \"Round the clock\"\n");
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    Box c = main->client;
    // The calendar's box lies 60 pixels below the name's, as wide as 200. Its face is looked at while the
    // tree's first entry, clicked, has the focus.
    Screen_spot first;
    const auto find_face = [&](const Box& client) {
        Screen_spot name;
        wait_until([&] {
            first = chosen_entry(grey_levels(dpy(), client), client.w, client.h);
            return first.y >= 0;
        });
        const int tree_right = first.x + first.w;
        wait_until([&] {
            name = first_edit_box(grey_levels(dpy(), client), client.w, client.h, tree_right + 4,
                                  tree_right + 200);
            return name.y > first.y;
        });
        return name.y > first.y ? Box{client.x + name.x + 2, client.y + name.y + 60 + 2, 150, 14} : Box{};
    };
    const Box face = find_face(c);
    const auto unfocus = [&] {
        input().click(c.x + first.x + 20, c.y + first.y + 5);
        EXPECT_TRUE(wait_ready());
    };
    unfocus();
    shot("project-page");
    ASSERT_GT(face.w, 0) << "the project page shows no name box";
    const std::vector<int> standard = grey_levels(dpy(), face);
    EXPECT_GT(dark_pixels(standard, face.w, Box{0, 0, face.w, face.h}), 20)
        << "the calendar's name does not show";

    // A click opens the drop-down of the project's calendars, by name; Up and Enter pick the one before.
    std::set<Window> known = known_windows();
    input().click(face.x + face.w / 2, face.y + face.h / 2);
    std::optional<Top_window> list = wait_new_window(known);
    shot("calendars-listed");
    ASSERT_TRUE(list) << "the calendar box opened no list";
    // Looked at once painted: a list still white shows no lines either.
    ASSERT_TRUE(wait_ready());
    // The list shows the calendars by name alone: no column line runs down its rows inside its frame.
    int column_lines = 0;
    {
        const Box& l = list->client;
        const std::vector<int> grey = grey_levels(dpy(), l);
        for (int x = 14; !grey.empty() && x < l.w - 14; ++x) {
            bool line = true;
            for (int y = l.h * 45 / 100; y < l.h * 85 / 100 && line; ++y)
                line = grey[static_cast<std::size_t>(y * l.w + x)] < 240;
            column_lines += line ? 1 : 0;
        }
    }
    EXPECT_EQ(column_lines, 0) << "the calendars' list shows other columns than the name";
    input().key("Up");
    input().key("Return");
    EXPECT_TRUE(wait_gone(list->id)) << "the list stayed open";
    unfocus();
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), face) != standard; })) << "the pick does not show";
    const std::vector<int> picked = grey_levels(dpy(), face);
    shot("calendar-picked");
    EXPECT_GT(dark_pixels(picked, face.w, Box{0, 0, face.w, face.h}), 20);

    // Ctrl+Z takes the pick back, Ctrl+Y makes it again.
    input().key("ctrl+z");
    unfocus();
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), face) == standard; })) << "Ctrl+Z left the pick";
    shot("pick-undone");
    input().key("ctrl+y");
    unfocus();
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), face) == picked; }))
        << "Ctrl+Y did not pick again";
    shot("pick-redone");

    // Saved and opened again, the project shows the picked calendar.
    EXPECT_TRUE(saved_with_ctrl_s(project)) << "Ctrl+S did not save";
    EXPECT_EQ(close_program(), 0);
    main = open_project_window(project);
    ASSERT_TRUE(main);
    c = main->client;
    const Box again = find_face(c);
    ASSERT_GT(again.w, 0);
    unfocus();
    EXPECT_TRUE(wait_until([&] { return grey_levels(dpy(), again) == picked; }))
        << "the reopened project does not show the picked calendar";
    shot("opened-again");
}

// Rows follow their sort key (the code) wherever it changes: a code typed over moves its row among the
// others, and Ctrl+Z moves it back, without the sheet being opened again.
TEST_P(PlannerJourneysSheet, ARowMovesWhenItsSortKeyChangesAndMovesBackOnUndo) {
    const std::filesystem::path project = make_project("sorted.qvp", numbered_activities(6, "B"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    const Sheet_look look = look_at_sheet(*main, x);
    ASSERT_GT(look.rows_top, 14) << "no sheet rows found";
    // A click gives the sheet the keys; Ctrl+Home goes to the first row's code.
    input().click(c.x + x, c.y + look.rows_top + 8);
    input().key("ctrl+Home");
    std::string order;
    EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == "B1 B2 B3 B4 B5 B6"; })) << order;
    // The first row's code typed over: the row goes after the others.
    input().click(c.x + x, c.y + look.rows_top + 8);
    input().key("ctrl+Home");
    input().key("Home");
    type_into_current_cell("Z1");
    ASSERT_TRUE(wait_ready());
    shot("code-typed");
    EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == "B2 B3 B4 B5 B6 Z1"; }))
        << "the row did not move to its code's place: " << order;
    shot("row-moved");
    // Ctrl+Z gives the code back and the row its place.
    input().key("ctrl+z");
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == "B1 B2 B3 B4 B5 B6"; }))
        << "undo did not move the row back: " << order;
    shot("row-back");
}

// Sorted by its End, the sheet moves a row whose end a typed duration changed (the duration's column
// writes the end through the activity's calendar).
TEST_P(PlannerJourneysSheet, ARowSortedByItsEndMovesWhenADurationChangesIt) {
    const std::filesystem::path project =
        make_project("by-end.qvp", numbered_activities(3, "B",
                                                       "  a.Start = #2027-03-01#\n"
                                                       "  a.End = a.Start + i * 1440\n"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    const Sheet_look look = look_at_sheet(*main, x);
    ASSERT_GT(look.edges.size(), 6u) << "no sheet columns found";
    // Columns: code, name, start, end, duration. The header stands at the top of the project window's
    // view, where the program reports it: a click on the End header sorts by it.
    const int end_x = (look.edges[3] + look.edges[4]) / 2, duration_x = (look.edges[4] + look.edges[5]) / 2;
    constexpr int view_id = 0xE900;
    const std::optional<Box> view = control_box(*main, "AfxFrameOrView", view_id);
    ASSERT_TRUE(view) << "no view in the project window; the program shows:\n" << describe_reported(*main);
    input().click(c.x + end_x, view->y + 8);
    ASSERT_TRUE(wait_ready());
    shot("sorted-by-end");
    input().click(c.x + duration_x, c.y + look.rows_top + 8);
    std::string order;
    EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == "B1 B2 B3"; })) << order;
    // Ten working days for the first row: its end goes past the others', and so does the row. The click
    // above put the cursor in the Duration column on the first or second row, whichever was painted
    // there: going up twice reaches the first row from either. (A second click on the cursor's own cell
    // would start an edit after a delay, which would take the keys.)
    input().key("Up");
    input().key("Up");
    type_into_current_cell("10");
    ASSERT_TRUE(wait_ready());
    shot("duration-typed");
    EXPECT_TRUE(wait_until([&] { return (order = sheet_codes()) == "B2 B3 B1"; }))
        << "the row did not move to its end's place: " << order;
    shot("row-moved");
}

// The links page's grid: each end of a link is picked from a drop-down grid of the project's activities
// (code and name), by the mouse or the keys; an end that would link an activity to itself is refused with
// a message that says why, and the link stays as it was.
TEST_P(PlannerJourneysSheet, TheLinksPagePicksEachEndOfALinkFromTheActivitiesAndSaysWhyItRefusesOne) {
    const std::filesystem::path project = make_project("links.qvp", "dim a\n"
                                                                    "a = self.Activities.CreateNewElement()\n"
                                                                    "a.Code = \"A1\"\n"
                                                                    "a.Name = \"Alpha\"\n"
                                                                    "a = self.Activities.CreateNewElement()\n"
                                                                    "a.Code = \"A2\"\n"
                                                                    "a.Name = \"Bravo\"\n"
                                                                    "a = self.Activities.CreateNewElement()\n"
                                                                    "a.Code = \"A3\"\n"
                                                                    "a.Name = \"Charlie\"\n"
                                                                    "a = self.Links.CreateNewElement()\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box c = main->client;
    // The links are the sixth entry of the explorer's list of pages, which the program reports.
    ASSERT_TRUE(show_page(*main, 5)) << "the explorer's list of pages did not choose the links";
    ASSERT_TRUE(wait_ready());
    shot("links-page");
    // The grid lies right of the list under the page's title and bars: its first row's first cell is the
    // predecessor, the one beside it the successor. The row is the first white one down the successor's
    // column (the title, the bars and the header are not white).
    const int page_x = page_left(*main) - c.x + 4;
    const int row_top = settled_rows_top(c, page_x + 200);
    ASSERT_GT(row_top, 0) << "the links page shows no grid row";
    const int row_y = row_top + 8;
    const auto pick = [&](int cell_x, const std::string& step,
                          const std::function<void(const Top_window&)>& choose) {
        input().click(c.x + cell_x, c.y + row_y);
        const std::set<Window> known = known_windows();
        input().key("F4");
        const std::optional<Top_window> list = wait_new_window(known);
        shot(step + "-listed");
        if (!list)
            return false;
        choose(*list);
        const bool gone = wait_gone(list->id);
        shot(step + "-picked");
        return gone;
    };
    // The mouse picks the first activity as the predecessor.
    ASSERT_TRUE(pick(page_x + 60, "predecessor", [&](const Top_window& list) {
        EXPECT_GT(list.client.w, 120) << "the list is too narrow for codes and names";
        input().click(list.client.x + list.client.w / 3, list.client.y + 12);
    })) << "the predecessor's cell opened no list, or it stayed open";
    // The keys pick the second as the successor.
    ASSERT_TRUE(pick(page_x + 200, "successor", [&](const Top_window&) {
        input().key("Home");
        input().key("Down");
        input().key("Return");
    })) << "the successor's cell opened no list, or it stayed open";
    // The activities sheet shows the link: Bravo follows Alpha.
    const int x = c.w * 3 / 4;
    const Sheet_look look = look_at_sheet(*main, x);
    ASSERT_GT(look.edges.size(), 6u);
    // The sheet draws it at once: Bravo's predecessors cell (the second row, the first white one) shows
    // a name.
    const Box bravo_predecessors{c.x + look.edges[5] + 2, c.y + look.rows_top + 2,
                                 look.edges[6] - look.edges[5] - 4, 12};
    EXPECT_TRUE(wait_until([&] {
        const std::vector<int> grey = grey_levels(dpy(), bravo_predecessors);
        return dark_pixels(grey, bravo_predecessors.w,
                           Box{0, 0, bravo_predecessors.w, bravo_predecessors.h}) > 10;
    })) << "the sheet's predecessors cell did not follow the pick";
    shot("sheet-follows");
    const int code_x = (look.edges[0] + look.edges[1]) / 2;
    input().click(c.x + code_x, c.y + look.rows_top + 8);
    const auto predecessors_of_a2 = [&] {
        input().key("ctrl+a");
        input().key("ctrl+c");
        std::optional<std::string> text;
        wait_until([&] { return (text = clipboard_text(dpy(), std::chrono::seconds(2))).has_value(); });
        for (const std::vector<std::string>& row :
             text ? rows_of(*text) : std::vector<std::vector<std::string>>{})
            if (!row.empty() && row[0] == "A2")
                return row.size() > 5 ? row[5] : std::string("(short row)");
        return std::string("(no A2)");
    };
    std::string shown;
    EXPECT_TRUE(wait_until([&] { return (shown = predecessors_of_a2()) == "Alpha"; }))
        << "the sheet does not show the picked link: " << shown;

    // Bravo as its own predecessor is refused with a message; the link keeps Alpha.
    const std::set<Window> before = known_windows();
    ASSERT_TRUE(pick(page_x + 60, "self-link", [&](const Top_window&) {
        input().key("Home");
        input().key("Down");
        input().key("Return");
    }));
    const std::optional<Top_window> message = wait_new_dialog(before);
    shot("self-link-refused");
    ASSERT_TRUE(message) << "a link of an activity to itself was taken without a word";
    input().key("Return");
    EXPECT_TRUE(wait_gone(message->id));
    input().click(c.x + code_x, c.y + look.rows_top + 8);
    EXPECT_TRUE(wait_until([&] { return (shown = predecessors_of_a2()) == "Alpha"; }))
        << "the refused pick changed the link: " << shown;
    shot("link-kept");
}

INSTANTIATE_TEST_SUITE_P(X, PlannerJourneysSheet, ::testing::Values(false, true), manager_name);

} // namespace x11test
