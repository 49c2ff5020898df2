// The Gantt page's row styles on a real X server: an activity marked completed in the activities sheet
// beside the page takes the "Completed" row style in the page's tree (its band), and the rows of the
// others keep the default look.
#include "x_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long group_band = 0xE8ECF4;
constexpr unsigned long completed_band = 0xE2EFDA; // the "Completed" row style's band
constexpr int row_h = 19;

const char* const six_at_one_place = "dim i, loc, a\n"
                                     "loc = self.Locations.CreateNewElement()\n"
                                     "loc.Name = \"KM0\"\n"
                                     "for i = 1 to 6\n"
                                     "  a = self.Activities.CreateNewElement()\n"
                                     "  a.Code = \"A\" & i\n"
                                     "  a.Name = \"Work \" & i\n"
                                     "  a.Start = #2027-03-01# + i * 1440\n"
                                     "  a.End = a.Start + 4 * 1440\n"
                                     "  a.StartLocation = loc\n"
                                     "next\n";

} // namespace

TEST_P(OnDisplay, AnActivityMarkedCompletedInTheSheetTakesTheCompletedRowStyleOnTheGanttPage) {
    std::optional<Top_window> main = open_gantt_page(make_project("row_styles.qvp", six_at_one_place));
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The tree band: the group's row runs from the tree's left edge.
    const Extent band = colour_extent(dpy(), c, group_band);
    ASSERT_GT(band.count, 100) << "no group row";
    const int first_top = band.top;
    const Box tree_rows{band.left, first_top + row_h, 60, 6 * row_h};
    ASSERT_EQ(colour_extent(dpy(), tree_rows, completed_band).count, 0) << "a completed row before any";
    shot("page");

    // In the sheet beside the page, the second activity's progress (the ninth column) becomes 100.
    const Box sheet = sheet_name_band(c);
    const std::optional<int> second = sheet_row_middle(sheet, 1);
    ASSERT_TRUE(second) << "no sheet rows beside the page";
    input().click(sheet.x + sheet.w / 2, *second);
    input().key("Home");
    for (int i = 0; i < 8; ++i)
        input().key("Right");
    type_into_current_cell("100");
    shot("progress-typed");

    // Its row in the tree, the third under the group's, takes the style's band; the rows of the others
    // keep theirs.
    const Box second_row{band.left, first_top + 2 * row_h + 2, 60, row_h - 4};
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), second_row, completed_band).count > 100; }))
        << "the completed activity's row did not take the Completed style";
    ASSERT_TRUE(wait_ready());
    // Rows lie in hundredths of a millimetre, 500 each under the header's 600: a row's pixel top is its
    // top in those units rounded, so row k starts that far below the group's.
    const auto below_group = [](long k) {
        const auto px = [](long himetric) { return static_cast<int>((himetric * 96 + 1270) / 2540); };
        return px(600 + 500 * k) - px(600);
    };
    const Extent styled = colour_extent(dpy(), tree_rows, completed_band);
    EXPECT_GE(styled.top, first_top + below_group(2));
    EXPECT_LE(styled.bottom, first_top + below_group(3));
    shot("completed-row");
}

} // namespace x11test
