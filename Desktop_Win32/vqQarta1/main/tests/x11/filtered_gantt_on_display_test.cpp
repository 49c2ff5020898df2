// The project window's "Gantt filtrato" page on a real X server: its sheet's filter holds, so the Gantt
// column's drawing carries the filter's mark (the funnel of icon 50011) in its top-left corner; the
// same presentation on the "Gantt per luogo" page, with no filter, and the activities sheet beside the
// explorer show no mark.
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace x11test {
namespace {

// The funnel's face (230, 120, 0) as the server's 24-bit visual gives it.
constexpr unsigned long funnel_pixel = 0xE67800;

// The box of the funnel's face pixels in the box (x, y relative to it); none when none shows.
std::optional<Box> funnel_in(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    if (px.size() != static_cast<std::size_t>(box.w) * static_cast<std::size_t>(box.h))
        return std::nullopt;
    int left = box.w, top = box.h, right = -1, bottom = -1;
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x)
            if ((px[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) +
                    static_cast<std::size_t>(x)] &
                 0xFFFFFF) == funnel_pixel) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

} // namespace

TEST_P(OnDisplay, TheFilteredGanttPageMarksItsChartAndTheSheetsWithoutAFilterShowNoMark) {
    const std::filesystem::path project = make_project("filtered_gantt.qvp", dated_activities(4));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    // Right of the page tree: the page.
    const Box page{tree->box.x + tree->box.w, c.y, c.x + c.w - (tree->box.x + tree->box.w), c.h};
    EXPECT_FALSE(funnel_in(dpy(), c)) << "a mark without a filter";

    // "Gantt filtrato", the twenty-third entry: the mark stands in the drawing's corner, whole.
    ASSERT_TRUE(choose_page(*tree, 22)) << "the filtered Gantt entry was not chosen";
    ASSERT_TRUE(wait_ready());
    std::optional<Box> mark;
    EXPECT_TRUE(wait_until([&] { return (mark = funnel_in(dpy(), page)).has_value(); }))
        << "the filtered sheet's drawing shows no mark";
    shot("filtered-gantt");
    ASSERT_TRUE(mark);
    // The funnel's face is 14 pixels wide at its rim and 13 high to its spout.
    EXPECT_EQ(mark->w, 14) << mark->x << "," << mark->y;
    EXPECT_EQ(mark->h, 13) << mark->x << "," << mark->y;
    // Inside the page, past the sheet's text columns and below its header.
    EXPECT_GT(mark->x, 150);
    EXPECT_GT(mark->y, 10);
    // It stays on a page shown again.
    ASSERT_TRUE(choose_page(*tree, 0));
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(choose_page(*tree, 22));
    ASSERT_TRUE(wait_ready());
    std::optional<Box> again;
    EXPECT_TRUE(wait_until([&] {
        again = funnel_in(dpy(), page);
        return again && again->x == mark->x && again->y == mark->y && again->w == mark->w;
    })) << "the mark is not back where it stood";

    // "Gantt per luogo", the sixteenth: the same presentation with no filter shows no mark.
    ASSERT_TRUE(choose_page(*tree, 15)) << "the Gantt by location entry was not chosen";
    ASSERT_TRUE(wait_ready());
    shot("gantt-by-location");
    EXPECT_TRUE(wait_until([&] { return last_text_lines_in(page_sheet_band(*tree), 4).size() == 4; }))
        << "the Gantt by location sheet does not show the four activities";
    EXPECT_FALSE(funnel_in(dpy(), page)) << "a mark on the sheet without a filter";
}

} // namespace x11test
