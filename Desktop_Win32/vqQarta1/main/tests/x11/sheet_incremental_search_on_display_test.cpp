// Letters typed on the name column of the activities sheet on a real X server: the sheet goes to the
// first row whose name starts with them, Down to the next one (round the end of the rows), Up to the one
// before (round the start). The row found is read from what the sheet copies to the clipboard. While the
// search runs, the name searched for stays where the row shows it, after the tree's indent, and shows
// when the search text is emptied; F2 ends the search and edits the name.
#include "planner_journey.h"
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

class SheetIncrementalSearch : public OnDisplay {};

INSTANTIATE_TEST_SUITE_P(X, SheetIncrementalSearch, ::testing::Values(false, true), manager_name);

} // namespace

TEST_P(SheetIncrementalSearch, LettersFindANameDownGoesToTheNextAndUpToThePrevious) {
    std::string make = "dim a\n";
    const char* names[] = {"Alfa", "Beta", "Gamma", "Bravo"};
    for (int i = 0; i < 4; ++i)
        make += std::string("a = self.Activities.CreateNewElement()\n") + "a.Code = \"B" +
                std::to_string(i + 1) + "\"\n" + "a.Name = \"" + names[i] + "\"\n";
    const std::filesystem::path project = make_project("search.qvp", make);
    const std::optional<Sheet_columns> sheet = open_sheet_columns(project, 4);
    ASSERT_TRUE(sheet);
    const Box& c = sheet->main.client;
    const std::vector<int>& edges = sheet->edges;
    const int rows_top = sheet->rows_top;
    // Columns: code, name, ...: the first row's name cell becomes the current one.
    input().click(c.x + (edges[1] + edges[2]) / 2, c.y + rows_top + 8);
    ASSERT_TRUE(wait_ready());
    // The code of the row the sheet copies: the current one, once the search has ended.
    const auto current_code = [&] {
        std::optional<std::string> text;
        wait_until([&] { return (text = clipboard_text(dpy(), std::chrono::seconds(2))).has_value(); });
        const std::vector<std::vector<std::string>> rows =
            text ? rows_of(*text) : std::vector<std::vector<std::string>>{};
        return rows.size() == 1 && !rows[0].empty() ? rows[0][0] : std::string("?");
    };
    const struct {
        const char* what;
        const char* key; // pressed after the letter; null for none
        const char* code;
    } steps[] = {
        {"b finds the first name with b", nullptr, "B2"},
        {"Down goes to the next", "Down", "B4"},
        {"Down again goes round the end", "Down", "B2"},
        {"Up goes round the start", "Up", "B4"},
    };
    std::string code;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Each step searches afresh from the current row: the search ends with Escape before the copy.
        input().type("b");
        if (s.key)
            input().key(s.key);
        ASSERT_TRUE(wait_ready());
        input().key("Escape");
        input().key("ctrl+c");
        EXPECT_TRUE(wait_until([&] { return (code = current_code()) == s.code; })) << code;
        shot(s.what);
    }
}

TEST_P(SheetIncrementalSearch, TheSearchedNameStaysInPlaceAndF2EditsIt) {
    const std::filesystem::path project =
        make_project("search-place.qvp", "dim a\n"
                                         "a = self.Activities.CreateNewElement()\n"
                                         "a.Code = \"B1\"\n"
                                         "a.Name = \"Alfa\"\n"
                                         "a = self.Activities.CreateNewElement()\n"
                                         "a.Code = \"B2\"\n"
                                         "a.Name = \"Beta\"\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    int rows_top = -1;
    const std::vector<int> edges = sheet_column_lines(*main, c.w * 3 / 4, rows_top);
    ASSERT_GT(edges.size(), 4u) << "no sheet columns found";
    // The first white row (the second: the first is the current one) has its name cell made the current
    // one from the keys (a click on it could start an edit).
    input().click(c.x + (edges[0] + edges[1]) / 2, c.y + rows_top + 8);
    input().key("Right");
    ASSERT_TRUE(wait_ready());
    // The indent of the name cell, before the text.
    const Box indent{c.x + edges[1] + 2, c.y + rows_top + 2, 20, 12};
    // "b" finds the current row itself: the search marks the "B" of its name, where the name stands.
    input().type("b");
    ASSERT_TRUE(wait_ready());
    shot("searching");
    // Nothing is drawn in the indent of a row without children: the searched name and its mark start
    // after it.
    const std::vector<int> searching = grey_levels(dpy(), indent);
    EXPECT_EQ(std::count_if(searching.begin(), searching.end(), [](int g) { return g < 200; }), 0)
        << "the searched name moved over the tree's indent";
    // Backspace takes the "b" back: the search runs on with nothing typed, and the name still shows.
    input().key("BackSpace");
    ASSERT_TRUE(wait_ready());
    shot("searching-for-nothing");
    const Box name_text{c.x + edges[1] + 24, c.y + rows_top + 2, std::max(edges[2] - edges[1] - 28, 4), 12};
    const std::vector<int> emptied = grey_levels(dpy(), name_text);
    EXPECT_GT(std::count_if(emptied.begin(), emptied.end(), [](int g) { return g < 128; }), 10)
        << "the current name went blank when the search text was emptied";
    // F2 edits the name: what is typed replaces it.
    type_into_current_cell("Bora");
    ASSERT_TRUE(wait_ready());
    const Sheet_rows rows = rows_when([](const Sheet_rows& r) { return cell(r, 1, 1) == "Bora"; });
    EXPECT_EQ(cell(rows, 1, 1), "Bora") << "F2 during the search did not edit the name";
    shot("edited");
}

} // namespace x11test
