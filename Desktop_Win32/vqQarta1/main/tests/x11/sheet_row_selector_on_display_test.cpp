// The row numbers of the activity samples' sheet ("Grafica delle righe", the lower sheet) on a real X
// server: over a number the pointer shows the program's
// row selector (32 x 32, its hot spot at the arrow's tip), over a row's lower edge among the numbers the
// sizing arrows, and a drag on that edge makes the row taller: the rows below it move down.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace x11test {
namespace {

// The row selector: 32 x 32, pointing right with its tip at (20, 15), its shaft black at (8, 15).
bool is_row_selector(const Shown_cursor& c) {
    return c.width == 32 && c.height == 32 && c.hot_x == 20 && c.hot_y == 15 &&
           (c.pixels[15 * 32 + 8] & 0xFFFFFFFF) == 0xFF000000;
}

const char* const four_activities = "dim i, a\n"
                                    "for i = 1 to 4\n"
                                    "  a = self.Activities.CreateNewElement()\n"
                                    "  a.Code = \"A\" & i\n"
                                    "  a.Name = \"Activity \" & i\n"
                                    "next\n";

} // namespace

TEST_P(OnDisplay, TheActivitySamplesRowNumbersShowTheirCursorsAndSizeTheirRows) {
    int event_base = 0, error_base = 0;
    ASSERT_TRUE(XFixesQueryExtension(dpy(), &event_base, &error_base)) << "the X server has no XFixes";
    const std::filesystem::path project = make_project("row_selector.qvp", four_activities);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the explorer's tree";
    ASSERT_TRUE(choose_page(*tree, 18)) << "the row graphics entry was not chosen";
    const Box page = page_sheet_band(*tree);
    const Box band{page.x, page.y + page.h / 2 + 10, page.w, page.h / 2 - 10};
    // The band's lines of text, the last four the activities' rows.
    const auto rows_in = [&](std::size_t n) {
        std::vector<int> all = text_lines_in(band);
        return all.size() < n ? std::vector<int>{}
                              : std::vector<int>(all.end() - static_cast<long>(n), all.end());
    };
    std::vector<int> lines;
    const bool shown = wait_until([&] { return (lines = rows_in(4)).size() == 4; });
    shot("activity-samples");
    ASSERT_TRUE(shown) << "the activity samples' sheet does not show the four activities";
    // The numbers stand before the codes, in the sheet's first 20 pixels, between the tree and the
    // band over the codes.
    const int tree_right = tree->box.x + tree->box.w;
    const int edge_y = (lines[0] + lines[1]) / 2;

    // Over the name the display's arrow; over a number the row selector.
    input().move(band.x + 10, lines[1]);
    ASSERT_TRUE(wait_ready());
    const std::optional<Shown_cursor> arrow = shown_cursor(dpy());
    ASSERT_TRUE(arrow && !is_row_selector(*arrow));
    int selector_x = -1;
    for (int x = tree_right + 4; x < band.x && selector_x < 0; x += 4) {
        input().move(x, lines[1]);
        std::optional<Shown_cursor> over;
        if (wait_until([&] { return (over = shown_cursor(dpy())) && is_row_selector(*over); },
                       std::chrono::milliseconds(1500)))
            selector_x = x;
    }
    ASSERT_GE(selector_x, 0) << "no row selector over the row numbers";
    shot("row-selector");

    // Over the first row's lower edge among the numbers: the sizing arrows, neither the arrow nor the
    // row selector.
    input().move(selector_x, edge_y);
    std::optional<Shown_cursor> sizing;
    ASSERT_TRUE(wait_until([&] {
        sizing = shown_cursor(dpy());
        return sizing && sizing != arrow && !is_row_selector(*sizing);
    })) << "no sizing arrows over the first row's lower edge";

    // Dragged 24 pixels down, the first row grows by as much: the rows under it move down with it.
    input().drag(selector_x, edge_y, selector_x, edge_y + 24);
    ASSERT_TRUE(wait_ready());
    shot("row-sized");
    std::vector<int> after;
    EXPECT_TRUE(wait_until([&] {
        after = rows_in(3);
        return after.size() == 3 && std::abs(after[0] - lines[1] - 24) <= 3 &&
               std::abs(after[2] - lines[3] - 24) <= 3;
    })) << "the second row stands at "
        << (after.empty() ? -1 : after[0]) << ", it stood at " << lines[1];
    EXPECT_TRUE(program_running());
}

} // namespace x11test
