// The project window's last two pages on a real X server: "Grafica delle righe" shows the activities in
// two sheets, one above the other, and "Profilo di velocità" shows them in the sheet whose columns the
// project sets up; each sheet has a row an activity.
#include "walk_support.h"
#include "x_fixture.h"

#include <optional>
#include <vector>

namespace x11test {
namespace {

const std::string three_activities = numbered_activities(3);

} // namespace

TEST_P(OnDisplay, TheRowGraphicsAndSpeedProfilePagesShowTheActivitiesInTheirSheets) {
    const std::filesystem::path project = make_project("row_graphics.qvp", three_activities);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    const Box band = page_sheet_band(*tree);

    // "Grafica delle righe", the nineteenth entry: the upper sheet's header and three rows, and the
    // lower sheet's three rows.
    ASSERT_TRUE(choose_page(*tree, 18)) << "the row graphics entry was not chosen";
    ASSERT_TRUE(wait_ready());
    shot("row-graphics");
    const Box upper{band.x, band.y, band.w, band.h / 2 - 10};
    const Box lower{band.x, band.y + band.h / 2 + 10, band.w, band.h / 2 - 10};
    EXPECT_TRUE(wait_until([&] { return last_text_lines_in(upper, 3).size() == 3; }))
        << "the upper sheet does not show the three activities";
    std::vector<int> lines;
    EXPECT_TRUE(wait_until([&] { return (lines = text_lines_in(lower)).size() >= 3; }))
        << lines.size() << " lines in the lower sheet";

    // "Profilo di velocità", the twentieth: one sheet, a row an activity.
    ASSERT_TRUE(choose_page(*tree, 19)) << "the speed profile entry was not chosen";
    ASSERT_TRUE(wait_ready());
    shot("speed-profile");
    EXPECT_TRUE(wait_until([&] { return last_text_lines_in(band, 3).size() == 3; }))
        << "the speed profile's sheet does not show the three activities";
}

} // namespace x11test
