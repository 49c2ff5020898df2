// Picture descriptions on the Gantt page, on a real X server: a completed activity shows the
// repository's "completed" picture just before its bar, 3 mm high; the others show none, until one is
// marked completed in the sheet beside the page.
#include "x_fixture.h"

#include <string>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8;
constexpr unsigned long picture_green = 0x40A040; // the picture's ground
constexpr int row_h = 19;

const char* const three_one_done = "dim i, loc, a\n"
                                   "loc = self.Locations.CreateNewElement()\n"
                                   "loc.Name = \"KM0\"\n"
                                   "for i = 1 to 3\n"
                                   "  a = self.Activities.CreateNewElement()\n"
                                   "  a.Code = \"A\" & i\n"
                                   "  a.Name = \"Work \" & i\n"
                                   "  a.Start = #2027-03-01# + (i - 1) * 10 * 1440\n"
                                   "  a.End = a.Start + 3 * 1440\n"
                                   "  a.StartLocation = loc\n"
                                   "  if i = 2 then\n"
                                   "    a.Progress = 100\n"
                                   "  end if\n"
                                   "next\n";

} // namespace

TEST_P(OnDisplay, ACompletedActivityShowsTheCompletedPictureBeforeItsBarOnTheGanttPage) {
    std::optional<Top_window> main = open_gantt_page(make_project("pictures.qvp", three_one_done), true);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The page's own chart only (the sheet beside it has a Gantt column too).
    const Box page{c.x, c.y, explorer_right(*main) - c.x, c.h};
    shot("page");
    const Extent picture = colour_extent(dpy(), page, picture_green);
    ASSERT_GT(picture.count, 50) << "no picture on the page";
    // 3 mm high: 11 pixels, twice as long as high; in one row, the second activity's.
    EXPECT_EQ(picture.height() + 1, 11);
    EXPECT_EQ(picture.width() + 1, 22);
    // Its bar starts a millimetre after the picture, in the same row.
    const Extent bar =
        colour_extent(dpy(), Box{picture.right + 1, picture.top, 20, picture.height() + 1}, bar_colour);
    ASSERT_GT(bar.count, 5) << "no bar right after the picture";
    EXPECT_NEAR(bar.left - picture.right - 1, 4, 1) << "a millimetre between picture and bar (its outline)";
    // The other activities' rows show none.
    EXPECT_EQ(colour_extent(dpy(), Box{page.x, picture.top - row_h, page.w, row_h - 2}, picture_green).count,
              0);
    EXPECT_EQ(colour_extent(dpy(), Box{page.x, picture.bottom + 3, page.w, row_h}, picture_green).count, 0);
}

} // namespace x11test
