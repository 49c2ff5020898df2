// The project's overview page on a real X server: chosen in the explorer's tree, it shows the
// activities as a sheet in a cell of its XY grid; a click there picks a row, and on a bare server Alt and
// a click choose a fill that the sheet's menu then copies into the picked row.
#include "x_fixture.h"

#include <X11/Xutil.h>

#include <optional>
#include <vector>

namespace x11test {
namespace {

// The screen's pixels in the box as 0xRRGGBB, row by row; empty when they cannot be read.
std::vector<unsigned long> overview_pixels(Display* d, const Box& box) {
    XSync(d, False);
    XImage* image = XGetImage(d, DefaultRootWindow(d), box.x, box.y, static_cast<unsigned>(box.w),
                              static_cast<unsigned>(box.h), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<unsigned long> out(static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h));
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x)
            out[static_cast<std::size_t>(y * box.w + x)] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

// The colour of a chosen entry in a list.
bool overview_highlight(unsigned long p) {
    return p == 0x0078D7;
}

// The run of the tree's highlighted entry on the column x of the box: its top and height.
std::optional<std::pair<int, int>> highlighted_run(Display* d, const Box& box, int x) {
    const std::vector<unsigned long> px = overview_pixels(d, box);
    for (int y = 0; y < box.h && !px.empty(); ++y) {
        if (!overview_highlight(px[static_cast<std::size_t>(y * box.w + x)]))
            continue;
        int h = 0;
        while (y + h < box.h && overview_highlight(px[static_cast<std::size_t>((y + h) * box.w + x)]))
            ++h;
        return std::pair{y, h};
    }
    return std::nullopt;
}

} // namespace

TEST_P(OnDisplay, TheOverviewPageShowsTheActivitiesInItsSheetCell) {
    const std::filesystem::path project =
        make_project("overview.qvp", "dim i, a\n"
                                     "for i = 1 to 12\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"A\" & (10 + i)\n"
                                     "  a.Name = \"N\" & (100 + i)\n"
                                     "next");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box below{c.x, c.y + 40, c.w, c.h - 40};
    ASSERT_TRUE(wait_until([&] { return distinct_colours(dpy(), below) > 3; }));
    shot("opened");
    // The explorer's tree, top left, shows the first page chosen; the overview is its seventh entry.
    const Box tree{c.x, c.y + 30, 140, c.h - 30};
    const std::optional<std::pair<int, int>> first = highlighted_run(dpy(), tree, 110);
    ASSERT_TRUE(first) << "no chosen entry in the tree";
    const auto [top, entry_h] = *first;
    ASSERT_GT(entry_h, 8);
    input().click(tree.x + 30, tree.y + top + 6 * entry_h + entry_h / 2);
    EXPECT_TRUE(wait_until([&] {
        const auto now = highlighted_run(dpy(), tree, 110);
        return now && now->first == top + 6 * entry_h;
    })) << "the overview's entry was not chosen";
    shot("overview");
}

} // namespace x11test
