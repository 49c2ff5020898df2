// The project's charts on a real X server: the value charts' pages show their points where their values
// put them (the quantity done over time, the ground's height along the route), and the time-location
// chart's menu opens the column editors of its presentations (the small one over the chart's columns,
// the full one over its presentation) and collects the chart as the successors do, the chart showing
// its lines all along.
#include "x_fixture.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long red = 0xFF0000;
// The value charts' pins.
constexpr unsigned long pin_blue = 0x0000C0;

// The topmost pin-coloured pixel in a strip 9 pixels wide around x; -1 for none.
int top_pin_at(Display* d, const Box& page, int x) {
    const Box strip{x - 4, page.y, 9, page.h};
    const std::vector<unsigned long> pixels = screen_pixels(d, strip);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if ((pixels[i] & 0xFFFFFF) == pin_blue)
            return strip.y + static_cast<int>(i / static_cast<std::size_t>(strip.w));
    return -1;
}

// A project whose value charts have their points: eight weeks of 850 m each from 1 March 2027, and the
// heights of a hill at the seven kilometres (120 at the start, 156 at KM 3, 84 at KM 6).
constexpr const char* value_points_script = "dim w, k, s, f, pos\n"
                                            "self.Start = #2027-03-01#\n"
                                            "for k = 0 to 6\n"
                                            "  s = self.Locations.CreateNewElement()\n"
                                            "  s.Chainage = k * 1000\n"
                                            "next\n"
                                            "s = self.Activities.CreateNewElement()\n"
                                            "s.Start = #2027-03-01#\n"
                                            "s.End = #2027-04-30#\n"
                                            "for w = 0 to 7\n"
                                            "  s = self.QuantityCurve.CreateNewElement()\n"
                                            "  s.ShapeKind = 1\n"
                                            "  f = self.ChartFigures.CreateNewElement()\n"
                                            "  pos = self.ChartFigurePositions.CreateNewElement()\n"
                                            "  f.FigurePos = pos\n"
                                            "  s.Figure = f\n"
                                            "  pos.StartPinY = (#2027-03-01# + w * 7 * 1440) - #1900-01-01#\n"
                                            "  pos.StartPinX = w * 850\n"
                                            "next\n"
                                            "for k = 0 to 6\n"
                                            "  s = self.HeightProfile.CreateNewElement()\n"
                                            "  s.ShapeKind = 1\n"
                                            "  f = self.ChartFigures.CreateNewElement()\n"
                                            "  pos = self.ChartFigurePositions.CreateNewElement()\n"
                                            "  f.FigurePos = pos\n"
                                            "  s.Figure = f\n"
                                            "  pos.StartPinX = k * 1000\n"
                                            "  pos.StartPinY = 120 + 30 * k - 6 * k * k\n"
                                            "next\n";

// The chart's menu ends with: the chart's columns, the presentation's columns, collect again, the
// successors' columns, collect as the successors.
enum Chart_entry : int { chart_columns = 4, presentation_columns = 3, collect_again = 2, as_successors = 0 };

class ChartPagesOnDisplay : public OnDisplay {
protected:
    // The right button on the chart, then the entry counted up from the menu's last one.
    // The chart's empty part below the start of the red line, which runs down to the right.
    bool choose_chart_entry(const Box& page, int from_last) {
        Extent line;
        if (!wait_until([&] {
                line = colour_extent(dpy(), page, red);
                return line.count > 50 && wait_ready();
            }))
            return false;
        const std::optional<Top_window> menu = context_menu_at(line.left + 4, line.bottom - 10);
        shot("chart-menu");
        if (!menu)
            return false;
        input().key("End");
        for (int i = 0; i < from_last; ++i)
            input().key("Up");
        input().key("Return");
        return true;
    }
    std::optional<Top_window> open_editor(const Box& page, int from_last) {
        const std::set<Window> known = known_windows();
        if (!choose_chart_entry(page, from_last))
            return std::nullopt;
        return wait_new_window_titled(known, column_editor_title);
    }
};

TEST_P(ChartPagesOnDisplay, TheValueChartsShowTheirPointsWhereTheirValuesSay) {
    const std::filesystem::path project = make_project("value_charts.qvp", value_points_script);
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // The page's pane between the explorer and the activities sheet, and what stands beside it.
    const Box page{page_left(*main), c.y + 70, c.w / 2, c.h - 70};
    const std::optional<Page_tree> tree = page_tree(*main);
    ASSERT_TRUE(tree) << "no chosen entry in the tree";

    // The tops of n pins spread evenly from the first to the last, left to right.
    const auto pin_tops = [&](const Extent& pins, int n) {
        std::vector<int> tops;
        tops.reserve(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            tops.push_back(top_pin_at(dpy(), page, pins.left + 3 + (pins.width() - 6) * k / (n - 1)));
        return tops;
    };
    const auto settled_pins = [&](Extent& pins) {
        return wait_until([&] {
            pins = colour_extent(dpy(), page, pin_blue);
            return pins.count > 40 && wait_ready() &&
                   colour_extent(dpy(), page, pin_blue).count == pins.count;
        });
    };

    // "Profilo altimetrico", the eighteenth entry: a pin a kilometre along the route, as high as the
    // ground there; each stem runs down to the height 0 at the bottom of the pins.
    ASSERT_TRUE(choose_page(*tree, 17)) << "the height profile's entry was not chosen";
    Extent pins;
    ASSERT_TRUE(settled_pins(pins)) << "no pins on the height profile";
    shot("height-profile");
    EXPECT_GT(pins.width(), 200) << "the pins do not spread along the route";
    std::vector<int> tops = pin_tops(pins, 7);
    const double zero = pins.bottom;
    // A pin's square stands 3 pixels above its point.
    const double px_per_metre = (zero - (tops[0] + 3)) / 120.0;
    EXPECT_GT(px_per_metre, 0.5);
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE("KM " + std::to_string(k));
        EXPECT_NEAR(zero - (tops[static_cast<std::size_t>(k)] + 3), (120 + 30 * k - 6 * k * k) * px_per_metre,
                    2);
    }

    // "Quantità nel tempo", the seventeenth: a pin a week, 850 higher each week; the first stands at 0.
    ASSERT_TRUE(choose_page(*tree, 16)) << "the quantity chart's entry was not chosen";
    ASSERT_TRUE(settled_pins(pins)) << "no pins on the quantity chart";
    shot("quantity");
    tops = pin_tops(pins, 8);
    const double step = (tops[0] - tops[7]) / 7.0;
    EXPECT_GT(step, 5.0) << "the quantity does not rise";
    for (int w = 0; w < 8; ++w) {
        SCOPED_TRACE("week " + std::to_string(w));
        EXPECT_NEAR(tops[0] - tops[static_cast<std::size_t>(w)], w * step, 3);
    }
    // The first week's pin is the square alone, round the 0 at the stems' foot.
    EXPECT_NEAR(pins.bottom - tops[0], 6, 2);
    EXPECT_TRUE(program_running());
}

TEST_P(ChartPagesOnDisplay, TheTimeLocationChartsMenuOpensItsColumnEditors) {
    const std::filesystem::path project =
        make_project("chart_columns.qvp", "dim a, b, k, loc\n"
                                          "self.Start = #2027-03-01#\n"
                                          "for k = 0 to 1\n"
                                          "  loc = self.Locations.CreateNewElement()\n"
                                          "  loc.Name = \"KM\" & k\n"
                                          "  loc.Chainage = k * 500\n"
                                          "  if k = 0 then\n"
                                          "    a = loc\n"
                                          "  else\n"
                                          "    b = loc\n"
                                          "  end if\n"
                                          "next\n"
                                          "loc = self.Activities.CreateNewElement()\n"
                                          "loc.Name = \"Red\"\n"
                                          "loc.Start = #2027-03-02#\n"
                                          "loc.End = #2027-03-06#\n"
                                          "loc.StartLocation = a\n"
                                          "loc.EndLocation = b\n"
                                          "loc.Color = 255\n");
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const Box& c = main->client;
    // "Tempo-luogo" is the eighth entry of the tree.
    ASSERT_TRUE(show_page(*main, 7));
    const Box page{page_left(*main), c.y + 70, c.w / 2, c.h - 70};
    ASSERT_TRUE(wait_until([&] { return colour_extent(dpy(), page, red).count > 50; })) << "no red line";
    shot("chart");

    std::optional<Top_window> editor = open_editor(page, chart_columns);
    shot("chart-columns");
    ASSERT_TRUE(editor) << "the chart's columns opened no editor";
    EXPECT_LE(editor->client.w, 720) << "the chart's columns open the small editor";
    ask_to_close(dpy(), editor->id);
    ASSERT_TRUE(wait_gone(editor->id)) << "the small editor stayed open";

    editor = open_editor(page, presentation_columns);
    shot("presentation-columns");
    ASSERT_TRUE(editor) << "the presentation's columns opened no editor";
    EXPECT_GT(editor->client.w, 720) << "the presentation's columns open the full editor";
    ask_to_close(dpy(), editor->id);
    ASSERT_TRUE(wait_gone(editor->id)) << "the full editor stayed open";

    editor = open_editor(page, as_successors + 1);
    shot("successor-columns");
    ASSERT_TRUE(editor) << "the successors' columns opened no editor";
    ask_to_close(dpy(), editor->id);
    ASSERT_TRUE(wait_gone(editor->id));

    // Collected as the successors are, and collected again: the chart shows its line each time.
    ASSERT_TRUE(choose_chart_entry(page, as_successors));
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, red).count > 50; }));
    ASSERT_TRUE(choose_chart_entry(page, collect_again));
    ASSERT_TRUE(wait_ready());
    EXPECT_TRUE(wait_until([&] { return colour_extent(dpy(), page, red).count > 50; }));
    shot("collected-again");
    EXPECT_TRUE(program_running());
}

INSTANTIATE_TEST_SUITE_P(X, ChartPagesOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace
} // namespace x11test
