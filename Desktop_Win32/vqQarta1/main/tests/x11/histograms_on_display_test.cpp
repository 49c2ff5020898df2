// The project's histograms page on a real X server: chosen in the explorer's tree, it shows each
// resource's load as coloured bars along the project's days, red where a resource is loaded beyond its
// capacity; the time-location chart shows the same loads on a line beneath its locations; the resources
// page lists what each resource is allocated today.
#include "walk_support.h"
#include "x_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

// The band colours the page paints: beyond capacity, a full load of capacity 1, one unit of four.
constexpr unsigned long overloaded = 0xD02020;
constexpr unsigned long full_load = 0x1E821E;
constexpr unsigned long light_load = 0xAADCAA;
// The costs' planned bars and their running sum.
constexpr unsigned long planned_cost = 0x4080C0;
constexpr unsigned long cumulated_cost = 0xC06020;
// The corner marks of a selected histogram's tracker.
constexpr unsigned long tracker_mark = 0x6464FF;

// The rows of the box holding a pixel of the colour: first and last, and how many pixels in all.
struct Colour_rows {
    int first = -1, last = -1, count = 0;
};
Colour_rows rows_of(Display* d, const Box& box, unsigned long colour) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    Colour_rows out;
    for (int y = 0; y < box.h && !px.empty(); ++y)
        for (int x = 0; x < box.w; ++x)
            if (px[static_cast<std::size_t>(y * box.w + x)] == colour) {
                if (out.first < 0)
                    out.first = y;
                out.last = y;
                ++out.count;
            }
    return out;
}

} // namespace

TEST_P(OnDisplay, TheHistogramsPageShowsEachResourcesLoadAndTheResourcesTheirAllocation) {
    // Twelve weekly activities of eleven days over three months: each overlaps the next by a week.
    // The roller works on all of them (two at once is beyond its capacity of 1), the crew on every
    // other one, the paver round the clock on the first, and so does the crane; the idle resource on
    // none. The histograms show the three resources their presentation names, in its order: the crew,
    // the roller, the paver.
    const std::filesystem::path project =
        make_project("histograms.qvp",
                     "dim i, a, x, cal, crew, crane, pump, idle, paver\n"
                     "cal = self.Calendars.CreateNewElement()\n"
                     "cal.Name = \"Round the clock\"\n"
                     "cal.WorkdayStart = 0\n"
                     "cal.WorkdayEnd = 1440\n"
                     "cal.WorkingDays = 127\n"
                     "crew = self.Resources.CreateNewElement()\n"
                     "crew.Name = \"Rullo\"\n"
                     "crew.Capacity = 1\n"
                     "crane = self.Resources.CreateNewElement()\n"
                     "crane.Name = \"Crane\"\n"
                     "crane.Capacity = 12\n"
                     "crane.Calendar = cal\n"
                     "crane.CostPerHour = 5\n"
                     "crew.CostPerHour = 30\n"
                     "pump = self.Resources.CreateNewElement()\n"
                     "pump.Name = \"Squadra movimento terra\"\n"
                     "pump.Capacity = 2\n"
                     "paver = self.Resources.CreateNewElement()\n"
                     "paver.Name = \"Vibrofinitrice\"\n"
                     "paver.Capacity = 1\n"
                     "paver.Calendar = cal\n"
                     "idle = self.Resources.CreateNewElement()\n"
                     "idle.Name = \"Idle\"\n"
                     "idle.Capacity = 2\n"
                     "for i = 0 to 11\n"
                     "  a = self.Activities.CreateNewElement()\n"
                     "  a.Code = \"H\" & (10 + i)\n"
                     "  a.Name = \"Step \" & i\n"
                     "  a.Start = #2027-01-04# + i * 7 * 1440\n"
                     "  a.End = a.Start + 11 * 1440\n"
                     "  x = a.Assignments.CreateNewElement()\n"
                     "  x.Resource = crew\n"
                     "  x.Units = 1\n"
                     "  if i mod 2 = 0 then\n"
                     "    x = a.Assignments.CreateNewElement()\n"
                     "    x.Resource = pump\n"
                     "    x.Units = 1\n"
                     "  end if\n"
                     "  if i = 0 then\n"
                     "    x = a.Assignments.CreateNewElement()\n"
                     "    x.Resource = crane\n"
                     "    x.Units = 12\n"
                     "    x = a.Assignments.CreateNewElement()\n"
                     "    x.Resource = paver\n"
                     "    x.Units = 1\n"
                     "  end if\n"
                     "next\n"
                     // As the resources page shows them: the crane's 12 units on each of its days, 1 unit
                     // of the roller from each of the two activities on 11 January, nothing on a Saturday.
                     // As shares: the crane's 12 units over twelve whole days are 1 a day; the roller's two
                     // weeks of ten working days give 0.1 a day from each activity.
                     "if crane.AllocatedOn(#2027-01-05#) = 12 and crew.AllocatedOn(#2027-01-11#) = 2 and "
                     "crew.AllocatedOn(#2027-01-09#) = 0 and crane.AllocatedShareOn(#2027-01-05#) = 1 and "
                     "crew.AllocatedShareOn(#2027-01-11#) = 0.2 then\n"
                     "  idle.Kind = \"allocation-ok\"\n"
                     "else\n"
                     "  idle.Kind = \"allocation-bad \" & crane.AllocatedOn(#2027-01-05#) & \" \" & "
                     "crew.AllocatedOn(#2027-01-11#)\n"
                     "end if");
    const std::string bytes = file_bytes(project);
    EXPECT_NE(bytes.find("allocation-ok"), std::string::npos)
        << "allocations: "
        << bytes.substr(bytes.find("allocation-bad") == std::string::npos ? 0 : bytes.find("allocation-bad"),
                        40);

    const std::optional<Top_window> main = open_drawn_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    shot("opened");
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    ASSERT_GT(tree->entry_h, 8);
    // The histograms are the tree's ninth entry, after "Time-location".
    EXPECT_TRUE(choose_page(*tree, 8)) << "the histograms' entry was not chosen";
    const Box page{page_left(*main), c.y + 40, c.right() - page_left(*main), c.h - 60};
    Colour_rows red, full, light;
    ASSERT_TRUE(wait_until([&] {
        red = rows_of(dpy(), page, overloaded);
        return red.count > 0;
    })) << "no resource is shown beyond its capacity";
    // The page as the program shows it once it has drawn all of it: no row may be missed.
    ASSERT_TRUE(wait_ready());
    red = rows_of(dpy(), page, overloaded);
    shot("histograms");
    full = rows_of(dpy(), page, full_load);
    light = rows_of(dpy(), page, light_load);
    ASSERT_GT(full.count, 0) << "no full load";
    ASSERT_GT(light.count, 0) << "no light load";
    // Rows from the top: the crew (light green), the roller (red and full green), the paver (full
    // green, on its round-the-clock calendar's weekend too).
    const int row_h = red.first - light.first;
    EXPECT_GT(row_h, 10);
    EXPECT_LT(light.last, red.first) << "the crew's row lies above the roller's overload";
    EXPECT_EQ(full.first, red.first) << "the roller's first and last weeks are fully loaded";
    EXPECT_GT(full.last, red.last) << "the paver's row below the roller's is fully loaded";
    // The roller's bars break over weekends: the red run is not one block.
    const std::vector<unsigned long> line =
        screen_pixels(dpy(), Box{page.x, page.y + (red.first + red.last) / 2, page.w, 1});
    int runs = 0;
    for (std::size_t x = 0; x < line.size(); ++x)
        if (line[x] == overloaded && (x == 0 || line[x - 1] != overloaded))
            ++runs;
    // The page shows the first two months or so beside the activities' window.
    EXPECT_GE(runs, 6) << "one red bar a working week";
    // The paver's one activity of eleven days runs through its weekend in one bar, longer than any of
    // the roller's working weeks.
    const auto longest_run = [&](int y, unsigned long colour) {
        const std::vector<unsigned long> px = screen_pixels(dpy(), Box{page.x, page.y + y, page.w, 1});
        int longest = 0;
        for (std::size_t x = 0, run = 0; x < px.size(); ++x) {
            run = px[x] == colour ? run + 1 : 0;
            longest = std::max(longest, static_cast<int>(run));
        }
        return longest;
    };
    EXPECT_GT(longest_run(full.last - row_h / 2, full_load),
              longest_run((red.first + red.last) / 2, overloaded) * 3 / 2)
        << "the paver works through the weekend";
    // Below the loads, the costs: a bar a week and their running sum rising to the right.
    const Colour_rows planned = rows_of(dpy(), page, planned_cost),
                      cumulated = rows_of(dpy(), page, cumulated_cost);
    ASSERT_GT(planned.count, 0) << "no planned costs";
    ASSERT_GT(cumulated.count, 0) << "no running sum";
    EXPECT_GT(planned.first, full.last) << "the costs lie below the loads";
    // The bars' foot: the last row of the longest run of rows with planned colour (the legend's swatch
    // above and the summary strip's values below are in the series' colour too).
    int foot = planned.last;
    {
        const std::vector<unsigned long> px = screen_pixels(dpy(), page);
        const auto has_planned = [&](int y) {
            for (int x = 0; x < page.w; ++x)
                if (px[static_cast<std::size_t>(y) * static_cast<std::size_t>(page.w) +
                       static_cast<std::size_t>(x)] == planned_cost)
                    return true;
            return false;
        };
        int longest = 0;
        for (int y = planned.first, run = 0; !px.empty() && y <= planned.last; ++y) {
            run = has_planned(y) ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                foot = y;
            }
        }
    }
    const std::vector<unsigned long> base = screen_pixels(dpy(), Box{page.x, page.y + foot, page.w, 1});
    int weeks = 0;
    for (std::size_t x = 0; x < base.size(); ++x)
        if (base[x] == planned_cost && (x == 0 || base[x - 1] != planned_cost))
            ++weeks;
    EXPECT_GE(weeks, 6) << "a planned bar a week";

    // A histogram's context menu: "Table", "Setup" edits its presentation; "Esporta come testo"
    // writes its values.
    const auto open_menu = [&](int x, int y) { return context_menu_at(x, y); };
    const int cost_x = page.x + 160, cost_y = page.y + planned.last - 2;
    ASSERT_TRUE(open_menu(cost_x, cost_y)) << "no menu on the costs";
    shot("costs-menu");
    std::set<Window> known = known_windows();
    input().key("Down");
    input().key("Right");
    input().key("Return");
    const std::optional<Top_window> editor = wait_new_window_titled(known, column_editor_title);
    ASSERT_TRUE(editor) << "\"Setup\" opened no column editor";
    shot("costs-setup");
    {
        // "Anuluj", as the column editor's own test finds it: below the caption the program draws
        // when no window manager does.
        const Top_window& w = *editor;
        const int caption = w.client.h > 390 ? w.client.h - 373 : 0;
        const Box c{w.client.x, w.client.y + caption, w.client.w, w.client.h - caption};
        input().click(c.right() - (700 - 455), c.bottom() - (373 - 340 - 8));
    }
    EXPECT_TRUE(wait_gone(editor->id)) << "the editor stayed open";
    ASSERT_TRUE(wait_ready());

    const auto export_from = [&](int x, int y, const std::string& name) {
        std::string text;
        if (!open_menu(x, y))
            return text;
        const std::set<Window> before = known_windows();
        input().key("End");
        input().key("Return");
        const std::optional<Top_window> save = wait_new_window_titled(before, "Salva con nome");
        if (!save)
            return text;
        shot("export-" + name);
        point_at(*save);
        input().type(name);
        input().key("Return");
        std::filesystem::path file;
        wait_until([&] {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(m_scratch, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->path().filename() == name + ".txt")
                    file = it->path();
            return !file.empty();
        });
        text = file_bytes(file);
        return text;
    };
    const std::string loads = export_from(page.x + 160, page.y + red.first + 2, "loads");
    EXPECT_EQ(loads.rfind("Date\tSquadra movimento terra\tRullo\tVibrofinitrice\t\n", 0), 0u) << loads;
    // The first Tuesday: the crew, the roller and the paver on the first step; the first Saturday
    // only the paver, whose calendar works every day.
    EXPECT_NE(loads.find("\n05/01/2027\t1\t1\t1\t\n"), std::string::npos) << loads;
    EXPECT_NE(loads.find("\n09/01/2027\t0\t0\t1\t\n"), std::string::npos) << loads;
    const std::string costs = export_from(cost_x, cost_y, "costs");
    EXPECT_EQ(costs.rfind("Date\tPlanned\tEarned\tPlanned, cumulated\tAttività critiche\t\n", 0), 0u)
        << costs;
    EXPECT_NE(costs.find("\n04/01/2027\t"), std::string::npos) << costs;

    // The time-location chart's line beneath its locations shows the same loads at the chart's own
    // dates: the roller's overload begins with the second week, a week's width after the first bar.
    EXPECT_TRUE(choose_page(*tree, 7)) << "the time-location entry was not chosen";
    const Box chart{page_left(*main), c.y + 40, std::min(c.right() - page_left(*main), 300), c.h - 60};
    Colour_rows band;
    ASSERT_TRUE(wait_until([&] {
        band = rows_of(dpy(), chart, overloaded);
        return band.count > 0;
    })) << "no load on the chart's histogram line";
    ASSERT_TRUE(wait_ready());
    band = rows_of(dpy(), chart, overloaded);
    shot("time-location");
    const Colour_rows paver = rows_of(dpy(), chart, full_load), crew = rows_of(dpy(), chart, light_load);
    EXPECT_GT(paver.last, band.last) << "the paver's row lies below the roller's";
    EXPECT_LT(crew.first, band.first) << "the crew's row lies above the roller's";
    const std::vector<unsigned long> crew_row =
        screen_pixels(dpy(), Box{chart.x, chart.y + (band.first + band.last) / 2, chart.w, 1});
    int first_full = -1, first_red = -1;
    for (std::size_t x = 0; x < crew_row.size(); ++x) {
        if (first_full < 0 && crew_row[x] == full_load)
            first_full = static_cast<int>(x);
        if (first_red < 0 && crew_row[x] == overloaded)
            first_red = static_cast<int>(x);
    }
    ASSERT_GE(first_full, 0);
    ASSERT_GT(first_red, first_full);
    // The chart shows a day a centimetre at 96 dpi: a week is about 265 pixels.
    EXPECT_NEAR(first_red - first_full, 7 * 96 / 2.54, 8) << "the loads are not at the chart's dates";

    // A click selects the line's histogram: corner marks and a "Refresh" button at its top-left corner;
    // a click on the button computes it again, and it stays selected and unchanged.
    const Box chart_all{page_left(*main), c.y + 40, c.right() - page_left(*main), c.h - 60};
    input().click(chart.x + first_full + 3, chart.y + (band.first + band.last) / 2);
    Extent marks;
    ASSERT_TRUE(wait_until([&] {
        marks = colour_extent(dpy(), chart_all, tracker_mark);
        return marks.count > 20;
    })) << "the selected histogram shows no tracker";
    ASSERT_TRUE(wait_ready());
    marks = colour_extent(dpy(), chart_all, tracker_mark);
    EXPECT_GT(marks.bottom, chart.y + band.last) << "the marks surround the bars";
    EXPECT_LT(marks.top, chart.y + band.first);
    const Box button{marks.left + 2, marks.top + 2, 76, 16};
    EXPECT_GT(distinct_colours(dpy(), button), 2) << "no button where the tracker draws it";
    shot("histogram-selected");
    input().click(marks.left + 40, marks.top + 10);
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] {
        const Colour_rows again = rows_of(dpy(), chart, overloaded);
        return again.first == band.first && again.last == band.last &&
               colour_extent(dpy(), chart_all, tracker_mark).count == marks.count;
    })) << "after Refresh the histogram moved or lost its tracker";
    shot("histogram-refreshed");

    // The resources page has the day's allocation beside each resource.
    EXPECT_TRUE(choose_page(*tree, 2)) << "the resources' entry was not chosen";
    ASSERT_TRUE(wait_ready());
    shot("resources");
}

TEST_P(OnDisplay, TheSiteHistogramsPageShowsLoadsAndCostsAlongTheLocations) {
    // Four places 100 m apart. The first activity works the first stretch, the other two the next two
    // together: the roller is fully loaded on the first period and overloaded from the second on.
    const std::filesystem::path project =
        make_project("site.qvp", "dim i, a, x, crew, l0, l1, l2, l3\n"
                                 "l0 = self.Locations.CreateNewElement()\n"
                                 "l0.Chainage = 0\n"
                                 "l1 = self.Locations.CreateNewElement()\n"
                                 "l1.Chainage = 100\n"
                                 "l2 = self.Locations.CreateNewElement()\n"
                                 "l2.Chainage = 200\n"
                                 "l3 = self.Locations.CreateNewElement()\n"
                                 "l3.Chainage = 300\n"
                                 "crew = self.Resources.CreateNewElement()\n"
                                 "crew.Name = \"Rullo\"\n"
                                 "crew.Capacity = 1\n"
                                 "crew.CostPerHour = 30\n"
                                 "for i = 0 to 2\n"
                                 "  a = self.Activities.CreateNewElement()\n"
                                 "  a.Code = \"S\" & i\n"
                                 "  a.Start = #2027-01-04# + i * 1440\n"
                                 "  a.End = a.Start + 5 * 1440\n"
                                 "  if i = 0 then\n"
                                 "    a.StartLocation = l0\n"
                                 "    a.EndLocation = l1\n"
                                 "  else\n"
                                 "    a.StartLocation = l1\n"
                                 "    a.EndLocation = l3\n"
                                 "  end if\n"
                                 "  x = a.Assignments.CreateNewElement()\n"
                                 "  x.Resource = crew\n"
                                 "  x.Units = 1\n"
                                 "next\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";
    // "Site histograms" is the eleventh entry, after "Labels".
    ASSERT_TRUE(choose_page(*tree, 10)) << "the site histograms' entry was not chosen";
    const Box page{page_left(*main), c.y + 40, c.right() - page_left(*main), c.h - 60};
    Colour_rows red;
    ASSERT_TRUE(wait_until([&] {
        red = rows_of(dpy(), page, overloaded);
        return red.count > 0;
    })) << "no overload along the site";
    Colour_rows costs;
    ASSERT_TRUE(wait_until([&] {
        costs = rows_of(dpy(), page, planned_cost);
        return costs.count > 0;
    })) << "no planned costs along the site";
    ASSERT_TRUE(wait_ready());
    red = rows_of(dpy(), page, overloaded);
    costs = rows_of(dpy(), page, planned_cost);
    shot("site-histograms");
    EXPECT_GT(costs.first, red.last) << "the costs lie below the loads";
    // Along the roller's row: its full load over the first period, then red from the second on (the page
    // may show no more than the first two).
    const std::vector<unsigned long> row =
        screen_pixels(dpy(), Box{page.x, page.y + (red.first + red.last) / 2, page.w, 1});
    int full_from = -1, full_to = -1, red_from = -1;
    for (std::size_t x = 0; x < row.size(); ++x) {
        if (row[x] == full_load) {
            full_from = full_from < 0 ? static_cast<int>(x) : full_from;
            full_to = static_cast<int>(x);
        }
        if (row[x] == overloaded && red_from < 0)
            red_from = static_cast<int>(x);
    }
    ASSERT_GE(full_from, 0) << "no full load on the first stretch";
    ASSERT_GE(red_from, 0);
    EXPECT_LT(full_to, red_from) << "the overload lies beyond the first stretch";
    EXPECT_GT(full_to - full_from, 40) << "the first period is a whole stretch wide";
}

} // namespace x11test
