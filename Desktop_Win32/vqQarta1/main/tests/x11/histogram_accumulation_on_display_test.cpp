// The histograms page's cost histogram on a real X server: its weeks and values are what its
// presentation accumulates over the project's activities, each activity's cost spread over the weeks
// its days fall in, and its text export lists them week by week.
#include "walk_support.h"
#include "x_fixture.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long planned_cost = 0x4080C0;

// The lowest row of the page that holds a pixel of the colour; -1 for none.
int lowest_row_of(Display* d, const Box& box, unsigned long colour) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    for (int y = box.h - 1; y >= 0 && !px.empty(); --y)
        for (int x = 0; x < box.w; ++x)
            if (px[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) +
                   static_cast<std::size_t>(x)] == colour)
                return y;
    return -1;
}

} // namespace

TEST_P(OnDisplay, TheCostHistogramShowsWhatItsPresentationAccumulatesPerWeek) {
    // One unit of a crew at 30 an hour on an activity from Monday 4 January to Friday 15 January, half
    // done (12 days of 8 hours: 2880), and two units on one from 11 to 12 January (960).
    const std::filesystem::path project =
        make_project("accumulated.qvp", "dim a, b, x, crew\n"
                                        "crew = self.Resources.CreateNewElement()\n"
                                        "crew.Name = \"Crew\"\n"
                                        "crew.Capacity = 3\n"
                                        "crew.CostPerHour = 30\n"
                                        "a = self.Activities.CreateNewElement()\n"
                                        "a.Name = \"Long\"\n"
                                        "a.Start = #2027-01-04#\n"
                                        "a.End = #2027-01-15#\n"
                                        "a.Progress = 50\n"
                                        "x = a.Assignments.CreateNewElement()\n"
                                        "x.Resource = crew\n"
                                        "x.Units = 1\n"
                                        "b = self.Activities.CreateNewElement()\n"
                                        "b.Name = \"Short\"\n"
                                        "b.Start = #2027-01-11#\n"
                                        "b.End = #2027-01-12#\n"
                                        "x = b.Assignments.CreateNewElement()\n"
                                        "x.Resource = crew\n"
                                        "x.Units = 2\n");
    const std::optional<Box> histograms = open_histograms_page(project);
    ASSERT_TRUE(histograms) << "the project's histograms did not show";
    const Box page = *histograms;
    ASSERT_TRUE(wait_until([&] { return lowest_row_of(dpy(), page, planned_cost) >= 0; }))
        << "no planned costs";
    ASSERT_TRUE(wait_ready());
    shot("accumulated-costs");

    const int cost_y = lowest_row_of(dpy(), page, planned_cost);
    ASSERT_GE(cost_y, 0);
    const std::string text = export_from_context_menu(page.x + 160, page.y + cost_y - 2, "accumulated");
    ASSERT_FALSE(text.empty());
    // Two weeks from the first Monday. The long activity's 2880 lies 7 of its 11 days in the first
    // week and 4 in the second, the short one's 960 all in the second; earned is half the long one's;
    // the running sum ends at the whole 3840.
    EXPECT_EQ(text.rfind("Date\tPlanned\tEarned\tPlanned, cumulated\tAttività critiche\t\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n04/01/2027\t1832.73\t916.36\t1832.73\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\n11/01/2027\t2007.27\t523.64\t3840\t"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n18/01/2027\t"), std::string::npos) << "a week no activity reaches: " << text;
}

} // namespace x11test
