// The project's "Gantt by location" page on a real X server: chosen in the explorer's tree, it shows the
// activities with their start and end locations beside a Gantt column over the project's locations,
// each bar from its activity's start chainage to its end chainage. A bar dragged along the site moves
// its activity to the locations nearest to where its ends come (its location cells change), Escape
// during a drag puts it back and Ctrl+Z undoes a drag.
#include "gantt_bars.h"
#include "x_fixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace x11test {
namespace {

// Six locations 200 apart along a kilometre; A1 from 0 to 400, A2 from 400 to 1000, A3 back from 1000
// to 600, A4 a milestone at 800; A1 comes before A2.
const char* const along_the_site =
    "dim k, l, a1, a2, a\n"
    "for k = 0 to 5\n"
    "  l = self.Locations.CreateNewElement()\n"
    "  l.Name = \"KM\" & k\n"
    "  l.Chainage = k * 200\n"
    "next\n"
    "a1 = self.Activities.CreateNewElement()\n"
    "a1.Code = \"A1\"\n"
    "a1.Name = \"Earthworks\"\n"
    "a1.StartLocation = self.Locations.select(element.Chainage = 0).first\n"
    "a1.EndLocation = self.Locations.select(element.Chainage = 400).first\n"
    "a2 = self.Activities.CreateNewElement()\n"
    "a2.Code = \"A2\"\n"
    "a2.Name = \"Drainage\"\n"
    "a2.StartLocation = self.Locations.select(element.Chainage = 400).first\n"
    "a2.EndLocation = self.Locations.select(element.Chainage = 1000).first\n"
    "a = self.Activities.CreateNewElement()\n"
    "a.Code = \"A3\"\n"
    "a.Name = \"Paving\"\n"
    "a.StartLocation = self.Locations.select(element.Chainage = 1000).first\n"
    "a.EndLocation = self.Locations.select(element.Chainage = 600).first\n"
    "a = self.Activities.CreateNewElement()\n"
    "a.Code = \"A4\"\n"
    "a.Name = \"Bridge deck\"\n"
    "a.StartLocation = self.Locations.select(element.Chainage = 800).first\n"
    "a.EndLocation = self.Locations.select(element.Chainage = 800).first\n"
    "l = self.Links.CreateNewElement()\n"
    "l.Predecessor = a1\n"
    "l.Successor = a2\n"
    "l.Kind = \"FS\"\n";

} // namespace

TEST_P(OnDisplay, TheGanttByLocationRunsTheBarsAlongTheSiteAndADragMovesTheirLocations) {
    const std::filesystem::path project = make_project("gantt_by_location.qvp", along_the_site);
    std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // "Gantt by location" is the sixteenth entry, after "Report".
    ASSERT_TRUE(show_page(*main, 15)) << "the Gantt by location entry was not chosen";
    ASSERT_TRUE(wait_ready());
    shot("page");
    std::vector<std::pair<int, int>> tops;
    ASSERT_TRUE(bars_shown(c, 3, tops)) << tops.size() << " bars";
    shot("opened");
    ASSERT_GE(tops.size(), 3u);
    // Each bar spans its stretch of the site: A1 400, A2 600 and A3 400 long, A1 ending where A2
    // starts (both at KM2), A3 over the last 400 though it runs down the chainage.
    std::vector<std::pair<int, int>> runs;
    for (std::size_t i = 0; i < 3; ++i)
        runs.push_back(bar_run_at(dpy(), c, tops[i].first + 1, tops[i].second + 2));
    for (const auto& r : runs)
        ASSERT_GT(r.second - r.first, 10) << r.first << ".." << r.second;
    const double metre = (runs[1].second - runs[1].first + 2) / 600.0; // pixels a metre
    EXPECT_NEAR(runs[0].second - runs[0].first + 2, 400 * metre, 3) << "A1's length";
    EXPECT_NEAR(runs[2].second - runs[2].first + 2, 400 * metre, 3) << "A3's length";
    EXPECT_NEAR(runs[0].second + 1, runs[1].first - 1, 3) << "A1 ends at KM2, where A2 starts";
    EXPECT_NEAR(runs[2].second, runs[1].second, 2) << "A3 reaches KM5 as A2 does";
    EXPECT_NEAR(runs[2].first - runs[0].first, 600 * metre, 3) << "A3 from KM3";

    // The row of A1 left of the chart: its code, name and location cells.
    const int y = tops[0].second + 2;
    const Box cells{c.x, c.y + y - 5, std::max(10, runs[0].first - 12), 10};
    const std::vector<unsigned long> cells_before = screen_pixels(dpy(), cells);
    const int mid = (runs[0].first + runs[0].second) / 2;
    const int two_hundred = static_cast<int>(std::lround(200 * metre));
    // Where A1's bar starts on its row: the first pixel of bar colour (a selected bar's handles stand
    // on its ends, the same way wherever it is).
    const auto a1_left = [&] {
        const std::vector<unsigned long> px = screen_pixels(dpy(), Box{c.x, c.y + y, c.w, 1});
        const auto it = std::find(px.begin(), px.end(), gantt_bar_pixel);
        return it == px.end() ? -1 : static_cast<int>(it - px.begin());
    };
    const auto a1_at = [&](int left, const char* what) {
        int now = -1;
        const bool ok = wait_until([&] {
            now = a1_left();
            return std::abs(now - left) <= 3;
        });
        EXPECT_TRUE(ok) << what << ": A1 from " << now << ", not from " << left;
        return ok;
    };

    // A click selects the bar; Escape during a drag puts it back.
    input().click(c.x + mid, c.y + y);
    // No double click with the press that follows; the bar as it stands selected.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(wait_ready());
    const int at_rest = a1_left();
    ASSERT_GE(at_rest, 0) << "no bar on A1's row";
    input().press(c.x + mid, c.y + y);
    input().move(c.x + mid + 1, c.y + y);
    input().move(c.x + mid + two_hundred, c.y + y);
    a1_at(at_rest + two_hundred, "the bar follows the mouse to KM1-KM3");
    shot("dragging");
    input().key("Escape");
    a1_at(at_rest, "Escape puts the bar back");
    input().release();
    // The bar stood there before the release: it is looked at once the program has taken it.
    ASSERT_TRUE(wait_ready()) << "the program did not take the release";
    a1_at(at_rest, "the release after Escape");
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), cells) == cells_before; }))
        << "Escape left the location cells changed";

    // Dragged 200 metres along the site, A1 runs from KM1 to KM3: the bar stays there and its location
    // cells change; Ctrl+Z takes the drag back as one step.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    input().press(c.x + mid, c.y + y);
    input().move(c.x + mid + 1, c.y + y);
    input().move(c.x + mid + two_hundred / 2, c.y + y);
    input().move(c.x + mid + two_hundred, c.y + y);
    input().release();
    a1_at(at_rest + two_hundred, "dragged to KM1-KM3");
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), cells) != cells_before; }))
        << "the location cells did not change";
    shot("dragged");
    input().key("ctrl+z");
    a1_at(at_rest, "Ctrl+Z undoes the drag");
    EXPECT_TRUE(wait_until([&] { return screen_pixels(dpy(), cells) == cells_before; }))
        << "Ctrl+Z left the location cells changed";
    shot("undone");
    EXPECT_TRUE(program_running());
}

} // namespace x11test
