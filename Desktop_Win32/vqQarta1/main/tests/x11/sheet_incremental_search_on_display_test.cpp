// Letters typed on the name column of the activities sheet on a real X server: the sheet goes to the
// first row whose name starts with them, Down to the next one (round the end of the rows), Up to the one
// before (round the start). The row found is read from what the sheet copies to the clipboard.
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
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const int x = c.w * 3 / 4;
    int rows_top = -1;
    const std::vector<int> edges = sheet_column_lines(*main, x, rows_top);
    ASSERT_GT(edges.size(), 4u) << "no sheet columns found";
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

} // namespace x11test
