// The histograms page's load histogram on a real X server draws its grid as its presentation's
// settings give it: the lines between the resources' rows in the presentation's grid colour.
#include "x_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

// The "Resource load" presentation's grid line colour, 0x00BBGGRR 11837580, as the screen holds it.
constexpr unsigned long load_grid_line = 0x8CA0B4;

// The rows of the box where at least `least` pixels have the colour, top first.
std::vector<int> rows_with_at_least(Display* d, const Box& box, unsigned long colour, int least) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    std::vector<int> rows;
    for (int y = 0; y < box.h && !px.empty(); ++y) {
        int n = 0;
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w);
        for (int x = 0; x < box.w; ++x)
            n += px[first + static_cast<std::size_t>(x)] == colour ? 1 : 0;
        if (n >= least)
            rows.push_back(y);
    }
    return rows;
}

} // namespace

TEST_P(OnDisplay, TheLoadHistogramDrawsItsRowLinesInThePresentationsGridColour) {
    // Three resources, one of them at work for a week.
    const std::filesystem::path project =
        make_project("grid_lines.qvp", "dim a, x, r, i\n"
                                       "for i = 1 to 3\n"
                                       "  r = self.Resources.CreateNewElement()\n"
                                       "  r.Name = \"Crew \" & i\n"
                                       "  r.Capacity = 2\n"
                                       "next\n"
                                       "a = self.Activities.CreateNewElement()\n"
                                       "a.Name = \"Work\"\n"
                                       "a.Start = #2027-01-04#\n"
                                       "a.End = #2027-01-08#\n"
                                       "x = a.Assignments.CreateNewElement()\n"
                                       "x.Resource = r\n"
                                       "x.Units = 1\n");
    const std::optional<Box> histograms = open_histograms_page(project);
    ASSERT_TRUE(histograms) << "the project's histograms did not show";
    const Box page = *histograms;
    std::vector<int> lines;
    ASSERT_TRUE(wait_until([&] {
        lines = rows_with_at_least(dpy(), page, load_grid_line, page.w / 3);
        return lines.size() >= 2;
    })) << "no grid lines in the presentation's colour";
    ASSERT_TRUE(wait_ready());
    lines = rows_with_at_least(dpy(), page, load_grid_line, page.w / 3);
    shot("grid-lines");
    // The histogram takes its whole cell: its top and bottom edges lie under the grid's own frame of the
    // chosen cell and its line under the row, so the lines between the three rows are what shows, one
    // row's thickness apart.
    ASSERT_EQ(lines.size(), 2u);
    const int row = lines[1] - lines[0];
    EXPECT_GT(row, 10);
}

} // namespace x11test
