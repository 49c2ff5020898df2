// The activities sheet's row keys on a real X server: Ctrl+Shift+End selects from the clicked row down
// to the last activity (Shift+End alone goes to the row's last column), and the selection shows on the
// rows.
#include "walk_support.h"
#include "x_fixture.h"

#include <string>
#include <vector>

namespace x11test {
namespace {

// Lines of the box at column x painted with one flat grey over 20 pixels: the selection's fill (and
// the grid's lines, the same before and after).
int filled_lines(const std::vector<int>& grey, int width, int height, int x) {
    int n = 0;
    for (int y = 0; y < height; ++y) {
        const int g = grey[static_cast<std::size_t>(y * width + x)];
        if (g > 250 || g < 170)
            continue;
        bool flat = true;
        for (int dx = 1; dx < 20 && flat; ++dx)
            flat = grey[static_cast<std::size_t>(y * width + x + dx)] == g;
        n += flat ? 1 : 0;
    }
    return n;
}

} // namespace

TEST_P(OnDisplay, CtrlShiftEndSelectsTheActivitiesFromTheCurrentRowToTheLast) {
    const std::filesystem::path project = make_project("keys.qvp", numbered_activities(60));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // A row in the sheet's lower half, in the empty End column.
    const int x = c.w * 3 / 4 - 20;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    // The row as the program shows it current once it has taken the click.
    ASSERT_TRUE(wait_ready());
    shot("row-clicked");
    int before = 0;
    ASSERT_TRUE(wait_until([&] {
        const std::vector<int> grey = grey_levels(dpy(), c);
        return !grey.empty() && (before = filled_lines(grey, c.w, c.h, x)) > 0;
    })) << "the sheet shows no rows";
    input().key("ctrl+shift+End");
    shot("selected-to-the-end");
    int after = 0;
    // Each selected row is filled over its whole height, a dozen lines and more.
    EXPECT_TRUE(wait_until([&] {
        after = filled_lines(grey_levels(dpy(), c), c.w, c.h, x);
        return after > before + 3 * 12;
    })) << "Ctrl+Shift+End selected no further rows: "
        << before << " filled lines before, " << after << " after";
    // Ctrl+Home goes to the first row without Shift: the selection goes back to one row.
    input().key("ctrl+Home");
    shot("first-row");
    EXPECT_TRUE(wait_until([&] { return filled_lines(grey_levels(dpy(), c), c.w, c.h, x) < after - 3 * 12; }))
        << "Ctrl+Home kept the selection";
    EXPECT_TRUE(program_running());
}

} // namespace x11test
