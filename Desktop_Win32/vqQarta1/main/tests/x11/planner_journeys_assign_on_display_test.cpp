// A planner's resources and calendars on a real X server, from a fresh start on a project of two
// activities: a resource made by typing its name and capacity into the resources page's empty row is
// assigned to an activity in its "Details..." with its units, the sheet's resources column names it and
// its load shows at once on the histograms page; a holiday typed into a calendar's page (opened with
// "Proprietà" on the calendars page) moves the end of the activity that spans it, which keeps its
// working days.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <fstream>
#include <iterator>

namespace x11test {
namespace {

// The load colours of the histograms page: beyond capacity, a full load, a light one.
constexpr unsigned long load_colours[] = {0xD02020, 0x1E821E, 0xAADCAA};

int load_pixels(Display* d, const Box& box) {
    int n = 0;
    for (unsigned long px : screen_pixels(d, box))
        for (unsigned long colour : load_colours)
            n += px == colour ? 1 : 0;
    return n;
}

// Two activities of a week each, Monday 4 to Friday 8 January 2027, on the project's calendar of
// Monday to Friday; no resource yet.
constexpr const char* two_week_activities = "dim a, c\n"
                                            "c = self.Calendars.CreateNewElement()\n"
                                            "c.Name = \"Cantiere\"\n"
                                            "c.WorkdayStart = 480\n"
                                            "c.WorkdayEnd = 1020\n"
                                            "c.WorkingDays = 62\n"
                                            "self.Calendar = c\n"
                                            "a = self.Activities.CreateNewElement()\n"
                                            "a.Code = \"A1\"\n"
                                            "a.Name = \"Scavo\"\n"
                                            "a.Start = #2027-01-04#\n"
                                            "a.End = #2027-01-08#\n"
                                            "a = self.Activities.CreateNewElement()\n"
                                            "a.Code = \"A2\"\n"
                                            "a.Name = \"Getto\"\n"
                                            "a.Start = #2027-01-04#\n"
                                            "a.End = #2027-01-08#\n";

class PlannerJourneysAssign : public OnDisplay {
protected:
    // The page's grid right of the explorer's tree: its first row's middle (client pixels), the empty
    // row on a page without rows; none while no row shows.
    std::optional<int> first_row_middle(const Box& c, int x) {
        const int top = settled_rows_top(c, x);
        if (top <= 0)
            return std::nullopt;
        return top + 8;
    }
    // Types a text into the cell under the point and commits it with Enter.
    void type_into(int x, int y, const std::string& text) {
        input().click(x, y);
        input().type(text);
        input().key("Return");
        wait_ready();
    }
    // The grid's current cell takes the text in place of what it shows: typing into a row's cell
    // searches the grid, F2 edits the cell.
    void edit_current_cell(const std::string& text) {
        input().key("F2");
        input().key("End");
        for (int i = 0; i < 8; ++i)
            input().key("BackSpace");
        input().type(text);
        input().key("Return");
        wait_ready();
    }
    // The activities sheet's rows as the clipboard gets them (the sheet shown, its first row clicked).
    std::vector<std::vector<std::string>> sheet_rows(const Box& c) {
        const Box band = sheet_name_band(c);
        const std::optional<int> row = sheet_row_middle(band, 0);
        if (!row)
            return {};
        input().click(band.x + band.w / 2, *row);
        input().key("ctrl+a");
        input().key("ctrl+c");
        std::optional<std::string> text;
        wait_until([&] { return (text = clipboard_text(dpy(), std::chrono::seconds(2))).has_value(); });
        return text ? rows_of(*text) : std::vector<std::vector<std::string>>{};
    }
    // The project opened, its page tree, and where the pages start right of the tree (client pixels);
    // none (with the failure told) when no window or tree came.
    struct Opened_project {
        Top_window main;
        Page_tree tree;
        int page_x = 0;
    };
    std::optional<Opened_project> open_with_page_tree(const std::filesystem::path& project) {
        const std::optional<Top_window> main = open_project_window(project);
        const std::optional<Page_tree> tree = main ? page_tree(*main) : std::nullopt;
        if (!tree) {
            ADD_FAILURE() << "no chosen entry in the explorer's tree";
            return std::nullopt;
        }
        return Opened_project{*main, *tree, tree->box.x - main->client.x + tree->box.w + 20};
    }
    // The End cell of an activity's row (by its code) as the sheet copies it.
    std::string end_of(const Box& c, const std::string& code) {
        for (const std::vector<std::string>& row : sheet_rows(c))
            if (!row.empty() && row[0] == code)
                return row.size() > 3 ? row[3] : std::string("(short row)");
        return "(no " + code + ")";
    }
};

} // namespace

TEST_P(PlannerJourneysAssign, AResourceTypedIntoTheEmptyRowIsAssignedWithUnitsAndLoadsTheHistogram) {
    const std::filesystem::path project = make_project("assign.qvp", two_week_activities);
    const std::optional<Opened_project> opened = open_with_page_tree(project);
    ASSERT_TRUE(opened);
    const auto& [main, tree, page_x] = *opened;
    const Box& c = main.client;

    // Before: the histograms page shows no load.
    ASSERT_TRUE(choose_page(tree, 8)) << "the histograms' entry was not chosen";
    const Box histograms{c.x + page_x, c.y + 40, c.w - page_x, c.h - 60};
    ASSERT_TRUE(wait_ready());
    shot("histograms-empty");
    EXPECT_EQ(load_pixels(dpy(), histograms), 0) << "a load before any assignment";

    // The resources page: the name typed into the empty row makes the resource (the roller, one of
    // those the histograms' presentation has a row for); its capacity is the third column of its row.
    ASSERT_TRUE(choose_page(tree, 2)) << "the resources' entry was not chosen";
    const std::optional<int> row = first_row_middle(c, page_x + 60);
    ASSERT_TRUE(row) << "the resources page shows no row";
    shot("resources-page");
    type_into(c.x + page_x + 40, c.y + *row, "Rullo");
    shot("resource-typed");
    input().key("Right");
    input().key("Right");
    edit_current_cell("1");
    shot("capacity-typed");

    // The second activity's "Details...": the resource's name typed into the empty row of its
    // resources, then the units beside it; OK keeps them.
    ASSERT_TRUE(choose_page(tree, 1)) << "the activities' entry was not chosen";
    const Box band = sheet_name_band(c);
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), band) > 2; }));
    // Mark as complete, Colour, Copy name, Remind me, Compare notes, Details...
    const std::optional<Top_window> dialog = details_dialog_on_second_row(band, "operations-menu");
    ASSERT_TRUE(dialog);
    const Box& d = dialog->client;
    // The resources' grid lies under the notes, right of its label: down the dialog, the white run
    // after the notes' tall white editor is the grid's empty row.
    std::optional<int> assignment_row;
    ASSERT_TRUE(wait_until([&] {
        const std::vector<int> grey = grey_levels(dpy(), d);
        if (grey.empty())
            return false;
        std::vector<std::pair<int, int>> runs; // white runs down column 160: top, length
        for (int y = 0; y < d.h; ++y) {
            const bool white = grey[static_cast<std::size_t>(y * d.w + 160)] > 250;
            if (white && (runs.empty() || runs.back().first + runs.back().second != y))
                runs.emplace_back(y, 0);
            if (white)
                ++runs.back().second;
        }
        bool notes = false;
        for (const auto& [top, length] : runs) {
            if (notes && length >= 8) {
                assignment_row = top + length / 2;
                return true;
            }
            notes = notes || length > 100;
        }
        return false;
    })) << "the dialog shows no resources' grid under the notes";
    const Box resources{d.x, d.y, d.w, d.h};
    type_into(resources.x + 150, resources.y + *assignment_row, "Rullo");
    input().key("Right");
    edit_current_cell("2");
    shot("assignment-typed");
    input().click(d.x + d.w - 10 - 70 - 10 - 35, d.y + d.h - 20);
    ASSERT_TRUE(wait_gone(dialog->id)) << "the dialog did not close with OK";

    // The sheet's resources column names the assignment; the histograms page shows the load at once.
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(wait_until([&] {
        rows = sheet_rows(c);
        for (const auto& r : rows)
            if (!r.empty() && r[0] == "A2")
                return r.size() > 9 && r[9] == "Rullo (2)";
        return false;
    })) << "the sheet's resources column does not show the assignment";
    ASSERT_TRUE(choose_page(tree, 8));
    EXPECT_TRUE(wait_until([&] { return load_pixels(dpy(), histograms) > 20; }))
        << "the histograms page shows no load of the assigned resource";
    shot("histograms-loaded");

    // Saved, the file holds the resource typed and its assignment.
    const auto written = std::filesystem::last_write_time(project);
    point_at(main);
    input().key("ctrl+s");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::last_write_time(project) != written; }))
        << "the project was not saved";
    EXPECT_NE(file_bytes(project).find("Rullo"), std::string::npos);
}

TEST_P(PlannerJourneysAssign, AHolidayTypedIntoACalendarsPageMovesTheEndOfTheActivityOverIt) {
    const std::filesystem::path project = make_project("holiday.qvp", two_week_activities);
    const std::optional<Opened_project> opened = open_with_page_tree(project);
    ASSERT_TRUE(opened);
    const auto& [main, tree, page_x] = *opened;
    const Box& c = main.client;
    ASSERT_TRUE(choose_page(tree, 1));
    std::string end;
    ASSERT_TRUE(wait_until([&] { return (end = end_of(c, "A1")).find("08") != std::string::npos; }))
        << "the first activity does not end on Friday 8: " << end;

    // The calendars page: "Proprietà" on the project's calendar opens its page.
    ASSERT_TRUE(choose_page(tree, 4)) << "the calendars' entry was not chosen";
    const std::optional<int> row = first_row_middle(c, page_x + 60);
    ASSERT_TRUE(row) << "the calendars page shows no row";
    shot("calendars-page");
    const std::optional<Top_window> menu = context_menu_at(c.x + page_x + 40, c.y + *row);
    ASSERT_TRUE(menu) << "no context menu on the calendar's row";
    shot("calendar-menu");
    input().key("Up");
    input().key("Return");
    ASSERT_TRUE(wait_ready());
    shot("calendar-page");

    // The calendar's page: the holidays' grid under the check boxes and the hours; Wednesday 6
    // January typed into its empty row.
    const std::vector<int> grey = grey_levels(dpy(), c);
    int holidays_top = -1;
    ASSERT_TRUE(wait_until([&] {
        holidays_top = sheet_rows_top(grey_levels(dpy(), c), c.w, c.h, opened->page_x + 60);
        return holidays_top > 0;
    })) << "the calendar's page shows no holidays' grid";
    type_into(c.x + page_x + 40, c.y + holidays_top + 8, "06/01/2027");
    shot("holiday-typed");

    // The activities sheet: the first activity keeps its five working days and ends on Monday 11.
    ASSERT_TRUE(choose_page(tree, 1));
    EXPECT_TRUE(wait_until([&] { return (end = end_of(c, "A1")).find("11") != std::string::npos; }))
        << "the end did not move over the holiday: " << end;
    shot("end-moved");
}

INSTANTIATE_TEST_SUITE_P(X, PlannerJourneysAssign, ::testing::Values(false, true), manager_name);

} // namespace x11test
