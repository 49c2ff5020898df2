// The Gantt page's tree columns and group rows on a real X server: the columns stand as their
// definition items say (captions left, centred or right in their columns, the hidden one taking no
// room, so that the column borders fall where the visible widths add up), and every group row shows a
// summary bar in the chart beside it, from its first activity's start to its last one's end.
#include "x_fixture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace x11test {
namespace {

constexpr unsigned long group_band = 0xE8ECF4;
constexpr unsigned long bar_colour = 0x4678C8;
constexpr unsigned long splitter_grey = 0x707070;
constexpr unsigned long border_grey = 0xA0A0A0; // the tree style's lines between columns
constexpr int row_h = 19;
constexpr int header_h = 22;

const char* const two_places = "dim k, i, loc, a\n"
                               "for k = 0 to 1\n"
                               "  loc = self.Locations.CreateNewElement()\n"
                               "  loc.Name = \"KM\" & k\n"
                               "  for i = 1 to 3\n"
                               "    a = self.Activities.CreateNewElement()\n"
                               "    a.Code = \"A\" & (k * 3 + i)\n"
                               "    a.Name = \"Work \" & k & \"-\" & i\n"
                               "    a.Start = #2027-03-01# + (k * 12 + i * 3) * 1440\n"
                               "    a.End = a.Start + 4 * 1440\n"
                               "    a.StartLocation = loc\n"
                               "  next\n"
                               "next\n";

// A column's border in pixels from the tree's left edge: the hundredths of a millimetre at 96 dpi.
int px(long himetric) {
    return static_cast<int>((himetric * 96 + 1270) / 2540);
}

std::optional<int> splitter_x(Display* d, const Box& strip) {
    const std::vector<unsigned long> p = screen_pixels(d, strip);
    for (int x = 0; x < strip.w; ++x) {
        int grey = 0;
        for (int y = 0; y < strip.h; ++y)
            grey += p[static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.w) +
                      static_cast<std::size_t>(x)] == splitter_grey;
        if (grey == strip.h)
            return strip.x + x;
    }
    return std::nullopt;
}

// The columns of the box that are the border grey from its top to its bottom, from its left edge.
std::vector<int> vertical_lines(Display* d, const Box& box) {
    const std::vector<unsigned long> p = screen_pixels(d, box);
    std::vector<int> xs;
    for (int x = 0; x < box.w; ++x) {
        bool all = true;
        for (int y = 0; y < box.h && all; ++y)
            all = p[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) +
                    static_cast<std::size_t>(x)] == border_grey;
        if (all)
            xs.push_back(x);
    }
    return xs;
}

// The horizontal extent of a caption's dark pixels in the box: its first and last columns.
std::optional<std::pair<int, int>> dark_run(Display* d, const Box& box) {
    const std::vector<unsigned long> p = screen_pixels(d, box);
    int first = -1, last = -1;
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x) {
            const unsigned long v = p[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) +
                                      static_cast<std::size_t>(x)];
            const unsigned long r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            if (r + g + b < 3 * 110) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    if (first < 0)
        return std::nullopt;
    return std::make_pair(box.x + first, box.x + last);
}

} // namespace

TEST_P(OnDisplay, TheGanttPageShowsItsColumnsAsDefinedAndASummaryBarOnEveryGroupRow) {
    std::optional<Top_window> main = open_gantt_page(make_project("tree_columns.qvp", two_places));
    ASSERT_TRUE(main);
    const Box& c = main->client;
    const Box middle{c.x, c.y + c.h / 2 - 20, c.w, 40};
    const std::optional<int> split = splitter_x(dpy(), middle);
    ASSERT_TRUE(split) << "no splitter";
    const Extent band = colour_extent(dpy(), Box{c.x, c.y, *split - c.x, c.h}, group_band);
    ASSERT_GT(band.count, 100) << "no group row";
    const int first_top = band.top;
    // The row-number column (700) stands before the tree's column.
    const int tree_left = band.left - px(700);

    // Each group's summary bar in the chart spans its activities' bars: from the first one's start to
    // the third one's end.
    const int chart_left = *split + 2;
    const Box chart{chart_left, first_top, c.x + c.w - chart_left - 20, 8 * row_h};
    const auto bar_in_row = [&](int row) {
        return colour_extent(dpy(), Box{chart.x, first_top + row * row_h + 2, chart.w, row_h - 4},
                             bar_colour);
    };
    for (const int group : {0, 4}) {
        const Extent summary = bar_in_row(group);
        ASSERT_GT(summary.count, 10) << "no summary bar on the group row " << group;
        const Extent first = bar_in_row(group + 1), third = bar_in_row(group + 3);
        ASSERT_GT(first.count, 10);
        ASSERT_GT(third.count, 10);
        EXPECT_NEAR(summary.left, first.left, 1) << "group " << group;
        EXPECT_NEAR(summary.right, third.right, 1) << "group " << group;
    }

    // Wider: the splitter, grabbed along the header, goes 120 pixels to the right.
    input().drag(*split, first_top - header_h / 2, *split + 120, first_top - header_h / 2);
    ASSERT_TRUE(wait_until([&] { return splitter_x(dpy(), middle) == *split + 120; }))
        << "the splitter stayed";
    ASSERT_TRUE(wait_ready());
    const int band_right = *split + 120 - 2;
    shot("wide");

    // Borders after the row numbers, "Nome" (4200) and "Codice" (1500) in view.
    const int ends[] = {px(700), px(4900), px(6400)};
    const Box header_mid{tree_left, first_top - header_h + 5, band_right - tree_left, header_h - 10};
    EXPECT_EQ(vertical_lines(dpy(), header_mid), (std::vector<int>{ends[0] - 1, ends[1] - 1, ends[2] - 1}));
    // Captions: "Nome", the tree's own column (no icons), 1.7 icon steps of 19 pixels in from its left
    // edge, past the tree's lines; "Codice" in the middle.
    const auto caption = [&](int from, int to) {
        return dark_run(dpy(),
                        Box{tree_left + from + 1, first_top - header_h + 3, to - from - 2, header_h - 6});
    };
    const auto name = caption(ends[0], ends[1]);
    ASSERT_TRUE(name) << "no caption over the tree's column";
    const int tree_indent = 32; // 1.7 steps of 19 pixels, truncated
    EXPECT_NEAR(name->first, tree_left + ends[0] + tree_indent, 2);
    const auto code = caption(ends[1], ends[2]);
    ASSERT_TRUE(code) << "no caption over the code";
    EXPECT_NEAR((code->first + code->second) / 2.0, tree_left + (ends[1] + ends[2]) / 2.0, 2.5)
        << "not centred";

    // Turned sideways to their end, the columns show "Inizio" (2300) right after "Codice": the hidden
    // "Avanzamento" (1200) between them takes no room. Its caption ends 3 pixels before its right edge.
    for (int i = 0; i < 20; ++i)
        input().shift_wheel(tree_left + 60, first_top + 3 * row_h, true);
    ASSERT_TRUE(wait_ready());
    shot("turned");
    const std::vector<int> lines = vertical_lines(dpy(), header_mid);
    ASSERT_GE(lines.size(), 3u) << "the columns' ends are not in view";
    const std::size_t n = lines.size();
    EXPECT_EQ(lines[n - 1] - lines[n - 2], px(8700) - px(6400)) << "Inizio right after Codice";
    EXPECT_EQ(lines[n - 2] - lines[n - 3], px(6400) - px(4900)) << "Codice before it";
    const auto right = dark_run(dpy(), Box{tree_left + lines[n - 2] + 2, first_top - header_h + 3,
                                           lines[n - 1] - lines[n - 2] - 2, header_h - 6});
    ASSERT_TRUE(right) << "no caption over Inizio";
    EXPECT_NEAR(right->second, tree_left + lines[n - 1] + 1 - 3, 2)
        << "Inizio's caption is not right aligned";
}

} // namespace x11test
