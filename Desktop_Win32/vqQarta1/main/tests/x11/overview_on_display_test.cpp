// The project's overview page on a real X server: chosen in the explorer's tree, it shows the
// activities as a sheet in a cell of its XY grid; a click there picks a row, and on a bare server Alt and
// a click choose a fill that the sheet's menu then copies into the picked row.
#include "walk_support.h"
#include "x_fixture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

// The tops of the rows the sheet's grid lines draw across the box's columns x0..x1: lines of one colour
// that is neither the sheet's white nor the page's grey.
std::vector<int> overview_grid_lines(Display* d, const Box& box, int x0, int x1) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    std::vector<int> lines;
    for (int y = 0; y < box.h && !px.empty(); ++y) {
        const unsigned long first = px[static_cast<std::size_t>(y * box.w + x0)];
        if (first == 0xFFFFFF || first == 0xF0F0F0)
            continue;
        bool same = true;
        for (int x = x0; x <= x1 && same; ++x)
            same = px[static_cast<std::size_t>(y * box.w + x)] == first;
        if (same)
            lines.push_back(y);
    }
    return lines;
}

} // namespace

TEST_P(OnDisplay, TheOverviewPageShowsTheActivitiesInASheetCellThatTakesClicksAndAFill) {
    const std::filesystem::path project =
        make_project("overview.qvp", "dim i, a\n"
                                     "for i = 1 to 12\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"A\" & (10 + i)\n"
                                     "  a.Name = \"N\" & (100 + i)\n"
                                     "next");
    // The explorer's tree, top left, shows the first page chosen; the overview is its seventh entry.
    const std::optional<Top_window> main = open_drawn_on_page(project, 6);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    shot("overview");
    // The page right of the tree shows the sheet: a line under each of the twelve activities, the first
    // row marked as the current one.
    const Box page{page_left(*main) + 15, c.y + 60, 190, c.h - 120};
    std::vector<int> lines;
    ASSERT_TRUE(wait_until([&] {
        lines = overview_grid_lines(dpy(), page, 5, 150);
        return lines.size() >= 12;
    })) << "the cell shows "
        << lines.size() << " lines";
    // Where they stand once the program has drawn all of the page.
    ASSERT_TRUE(wait_ready());
    lines = overview_grid_lines(dpy(), page, 5, 150);
    ASSERT_GE(lines.size(), 12u);
    // The middle of row i, and the colour of its name cell away from the text.
    const auto row_y = [&](std::size_t i) { return page.y + lines[lines.size() - 12 + i] - 6; };
    const auto name_cell = [&](std::size_t i) {
        return screen_pixels(dpy(), Box{page.x + 100, row_y(i), 1, 1}).at(0);
    };
    constexpr unsigned long current_row = 0xEFEFEF;
    EXPECT_EQ(name_cell(0), current_row);
    EXPECT_EQ(name_cell(2), 0xFFFFFFu);
    // A click on the third row makes it the current one.
    input().click(page.x + 100, row_y(2));
    EXPECT_TRUE(wait_until([&] { return name_cell(2) == current_row && name_cell(0) == 0xFFFFFF; }))
        << "the clicked row is not the current one";
    shot("row-clicked");
    if (with_manager())
        return; // a window manager may take Alt and a press for itself
    // Alt and a click on the sixth row's name make it the source of a fill of the name; the sheet's menu
    // then offers only the fill, which copies the name into the third row.
    const KeyCode alt = XKeysymToKeycode(dpy(), XK_Alt_L);
    XTestFakeKeyEvent(dpy(), alt, True, 0);
    XFlush(dpy());
    input().click(page.x + 60, row_y(5));
    XTestFakeKeyEvent(dpy(), alt, False, 0);
    XFlush(dpy());
    shot("fill-chosen");
    const std::set<Window> known = known_windows();
    input().click(page.x + 60, row_y(2), 3);
    const std::optional<Top_window> menu = wait_new_window(known);
    ASSERT_TRUE(menu) << "the right button brought no menu";
    shot("fill-menu");
    EXPECT_LT(menu->client.h, 40) << "the menu holds more than the fill";
    input().click(menu->client.x + menu->client.w / 2, menu->client.y + menu->client.h / 2);
    EXPECT_TRUE(wait_gone(menu->id));
    shot("filled");
    EXPECT_TRUE(saved_with_ctrl_s(project)) << "Ctrl+S did not write " << project;
    EXPECT_TRUE(wait_until([&] {
        const std::string bytes = file_bytes(project);
        return bytes.find("N103") == std::string::npos && bytes.find("N106") != std::string::npos;
    })) << "the third row's name was not filled from the sixth's";
    shot("saved");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
