// The histograms page's cost histogram on a real X server: its script gives the costs of the critical
// activities as a series of its own, which the histogram draws and its text export lists.
#include "walk_support.h"
#include "x_fixture.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

// The planned bars, and the critical activities' bars (the presentation's 0x3030FF as BGR).
constexpr unsigned long planned_cost = 0x4080C0;
constexpr unsigned long critical_cost = 0xFF3030;

int pixels_of(Display* d, const Box& box, unsigned long colour) {
    int n = 0;
    for (unsigned long p : screen_pixels(d, box))
        n += p == colour ? 1 : 0;
    return n;
}

} // namespace

TEST_P(OnDisplay, TheCostHistogramShowsTheCriticalActivitiesCostsItsScriptGives) {
    // A scheduled project: a long activity on the critical path and a short one with float beside it,
    // each with one unit of a crew at 30 an hour.
    const std::filesystem::path project =
        make_project("critical.qvp", "dim a, b, x, crew\n"
                                     "self.AutoSchedule = true\n"
                                     "crew = self.Resources.CreateNewElement()\n"
                                     "crew.Name = \"Crew\"\n"
                                     "crew.Capacity = 2\n"
                                     "crew.CostPerHour = 30\n"
                                     "a = self.Activities.CreateNewElement()\n"
                                     "a.Name = \"Long\"\n"
                                     "a.Start = #2027-01-04#\n"
                                     "a.End = #2027-01-15#\n"
                                     "x = a.Assignments.CreateNewElement()\n"
                                     "x.Resource = crew\n"
                                     "x.Units = 1\n"
                                     "b = self.Activities.CreateNewElement()\n"
                                     "b.Name = \"Short\"\n"
                                     "b.Start = #2027-01-04#\n"
                                     "b.End = #2027-01-05#\n"
                                     "x = b.Assignments.CreateNewElement()\n"
                                     "x.Resource = crew\n"
                                     "x.Units = 1\n");
    const std::optional<Box> histograms = open_histograms_page(project);
    ASSERT_TRUE(histograms) << "the project's histograms did not show";
    const Box page = *histograms;
    ASSERT_TRUE(wait_until([&] { return pixels_of(dpy(), page, planned_cost) > 0; })) << "no planned costs";
    ASSERT_TRUE(wait_ready());
    shot("critical-costs");
    EXPECT_GT(pixels_of(dpy(), page, critical_cost), 0) << "no bar of the critical activities' costs";

    // Its text export: the critical costs are the long activity's alone, 12 days of 8 hours at 30.
    int cost_y = -1;
    const std::vector<unsigned long> px = screen_pixels(dpy(), page);
    for (int y = page.h - 1; y >= 0 && cost_y < 0 && !px.empty(); --y)
        for (int x = 0; x < page.w; ++x)
            if (px[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.w) +
                   static_cast<std::size_t>(x)] == planned_cost) {
                cost_y = y;
                break;
            }
    ASSERT_GE(cost_y, 0);
    const std::string text = export_from_context_menu(page.x + 160, page.y + cost_y - 2, "critical");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind("Date\tPlanned\tEarned\tPlanned, cumulated\tAttività critiche\t\n", 0), 0u) << text;
    double critical = 0;
    std::size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string line = text.substr(at + 1, end - at - 1);
        std::vector<std::string> fields;
        for (std::size_t from = 0, tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        if (fields.size() >= 5)
            critical += std::stod(fields[4]);
        at = end;
    }
    EXPECT_NEAR(critical, 12 * 8 * 30, 0.02) << text;
}

} // namespace x11test
