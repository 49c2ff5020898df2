// A bar's tip on the project's Gantt page, from a fresh start: the example road project's page shows its
// activities' bars, and the mouse resting still on one brings the activity's tip (its name, dates and
// working days), or on a step's mark the step's name; the tip goes when the mouse leaves the bar.
#include "x_fixture.h"

#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long bar_colour = 0x4678C8; // the Gantt page's bars

} // namespace

TEST_P(OnDisplay, ABarOfTheExampleRoadsGanttPageShowsItsTipWhileTheMouseRestsOnIt) {
    std::optional<Top_window> main = start_on_example_road();
    ASSERT_TRUE(main);
    ASSERT_TRUE(wait_ready());
    // "Gantt" is the thirteenth entry of the explorer's tree.
    ASSERT_TRUE(show_page(*main, 12)) << "the Gantt entry was not chosen";
    const Box& c = main->client;
    const Box body{c.x, c.y + 60, c.w, c.h - 100};
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), body, bar_colour).count > 100; }))
        << "no bars on the page";
    ASSERT_TRUE(wait_ready());
    // The bars' rows: runs of lines that show bar colour. The first is the first group's summary bar,
    // the second the first activity's bar, which carries its steps' marks; the third is an activity's
    // bar of its own.
    const Extent bars = colour_extent(dpy(), body, bar_colour);
    const Box bars_box{bars.left, bars.top, bars.right - bars.left + 1, bars.bottom - bars.top + 1};
    std::vector<std::pair<int, int>> runs; // first and last line of each
    for (int y = 0; y < bars_box.h; ++y) {
        const bool on =
            colour_extent(dpy(), Box{bars_box.x, bars_box.y + y, bars_box.w, 1}, bar_colour).count > 3;
        if (on && (runs.empty() || runs.back().second != bars_box.y + y - 1))
            runs.emplace_back(bars_box.y + y, bars_box.y + y);
        else if (on)
            runs.back().second = bars_box.y + y;
    }
    ASSERT_GE(runs.size(), 3u) << "fewer than three rows of bars";
    shot("gantt-page");
    // The pointer rests still, so no message comes while the tip's delay runs: the tip shows all the same.
    const struct {
        std::size_t run;
        const char* tip;
    } cases[] = {
        {2, "giorni lavorativi"}, // an activity's bar: its name, dates and working days
        {1, "Sgombero fatto"},    // the first activity's step mark in the middle of its bar: the step's name
    };
    for (const auto& k : cases) {
        const int y = (runs[k.run].first + runs[k.run].second) / 2;
        const Extent bar = colour_extent(dpy(), Box{bars_box.x, y, bars_box.w, 1}, bar_colour);
        const int x = (bar.left + bar.right) / 2;
        SCOPED_TRACE(std::string(k.tip) + " at " + std::to_string(x) + "," + std::to_string(y));
        const auto tip_shown = [&] { return window_titled(k.tip); };
        EXPECT_FALSE(tip_shown());
        input().move(x - 2, y);
        input().move(x, y);
        EXPECT_TRUE(wait_until(tip_shown)) << "no tip while the mouse rests on the bar";
        if (k.run == 2) {
            // The whole tip in the program's language: "Name: start - end, n giorni lavorativi".
            std::string title;
            for (const Top_window& w : windows())
                if (w.title.find(k.tip) != std::string::npos)
                    title = w.title;
            EXPECT_TRUE(std::regex_match(title, std::regex(R"(.+: .+ - .+, \d+ giorni lavorativi)")))
                << title;
            EXPECT_EQ(title.find("working"), std::string::npos) << title;
        }
        shot("gantt-page-tip");
        input().move(x, c.y + c.h - 30);
        EXPECT_TRUE(wait_until([&] { return !tip_shown(); })) << "the tip stayed when the mouse left the bar";
    }
    EXPECT_TRUE(program_running());
}

} // namespace x11test
