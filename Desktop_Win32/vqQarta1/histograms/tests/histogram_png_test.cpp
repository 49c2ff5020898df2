// Histograms painted offscreen and saved as PNG; the saved picture is checked where the painters' own
// records put things: each bar in its band or series colour and ending at its length, each line's
// corners at their heights, the grid values beside their lines, and the summary cells' texts ("#"
// where a value does not fit, negative balances in red). The resource histogram in two orientations,
// and the cost histogram in each bar and line mode, with time to the right and time downwards.
#include "histograms/Cost_histogram.h"
#include "histograms/Cost_histogram_painter.h"
#include "histograms/Cost_histogram_values.h"
#include "histograms/Resource_histogram.h"
#include "histograms/Resource_histogram_painter.h"
#include "histograms/tests/daily_loads.h"
#include "histograms/tests/series_values.h"

#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace histograms;
using histograms::testing::array_of;

namespace histogram_pictures {

constexpr int width = 640, height = 300;

// The chart area leaves room for the legends before and after time: left and right, or above and below
// when time runs down.
class Picture_holder : public Histogram_holder {
public:
    explicit Picture_holder(std::int32_t orientation = 0) : downwards_(orientation == 1) {}
    Histogram_rect get_rect() const override { return {0, 0, width, height}; }
    Histogram_rect get_area_rect() const override {
        return downwards_ ? Histogram_rect{0, 40, width, height - 40}
                          : Histogram_rect{90, 0, width - 60, height};
    }

private:
    bool downwards_;
};

// Paints on a white surface, saves the picture and reads it back.
template <class Paint> std::unique_ptr<ctltest::Picture> paint_picture(const std::string& name, Paint paint) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), width, height};
    CDC dc;
    dc.Attach(page.dc());
    const RECT all{0, 0, width, height};
    dc.FillSolidRect(&all, 0xFFFFFF);
    paint(dc);
    const std::string produced = ::testing::TempDir() + name + ".png";
    const bool saved = win32::detail::save_dc_png(dc.GetSafeHdc(), produced.c_str());
    if (!saved)
        return nullptr;
    return std::make_unique<ctltest::Picture>(produced);
}

bool near(COLORREF p, std::uint32_t c, int tolerance = 12) {
    return std::abs(static_cast<int>(GetRValue(p)) - static_cast<int>(GetRValue(c))) <= tolerance &&
           std::abs(static_cast<int>(GetGValue(p)) - static_cast<int>(GetGValue(c))) <= tolerance &&
           std::abs(static_cast<int>(GetBValue(p)) - static_cast<int>(GetBValue(c))) <= tolerance;
}
// Text, in any colour: nothing as light as the background or the grid lines.
bool ink(COLORREF p) {
    return GetRValue(p) < 180 || GetGValue(p) < 180 || GetBValue(p) < 180;
}
bool red(COLORREF p) {
    return near(p, 0x0000FF, 60);
}

// The picture seen as the cost painter lays it out, time to the right: with time downwards every
// point has x and y swapped.
struct View {
    const ctltest::Picture& picture;
    bool turned = false;
    COLORREF at(std::int32_t x, std::int32_t y) const { return turned ? picture.at(y, x) : picture.at(x, y); }
    template <class Pred> double share(const RECT& r, Pred pred) const {
        long hits = 0, all = 0;
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x) {
                ++all;
                hits += pred(at(x, y)) ? 1 : 0;
            }
        return all == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(all);
    }
    template <class Pred> bool any(const RECT& r, Pred pred) const { return share(r, pred) > 0; }
    // The box of the pixels `pred` takes, in device coordinates; empty when none.
    template <class Pred> RECT device_box(const RECT& r, Pred pred) const {
        RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            for (std::int32_t x = r.left; x < r.right; ++x)
                if (pred(at(x, y))) {
                    const std::int32_t dx = turned ? y : x, dy = turned ? x : y;
                    box = RECT{std::min(box.left, dx), std::min(box.top, dy), std::max(box.right, dx + 1),
                               std::max(box.bottom, dy + 1)};
                }
        return box.left > box.right ? RECT{} : box;
    }
};

RECT inset(RECT r, std::int32_t by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}
RECT rect_of(const Histogram_rect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
Histogram_rect swapped(const Histogram_rect& r) {
    return Histogram_rect{r.top, r.left, r.bottom, r.right};
}

Histogram_series series(const char* label, std::uint32_t colour, std::int32_t kind,
                        std::vector<double> values, std::uint32_t flags = shown_in_chart | shown_in_summary) {
    Histogram_series s;
    s.label = label;
    s.color = colour;
    s.summary_color = colour;              // as the column's summary colour gives it
    s.summary_background_color = 0xFFFFFF; // the histogram's: no cell background of its own
    s.value_kind = kind;
    s.flags = flags;
    s.values = histograms::testing::numbers(values);
    s.line_width = 2;
    return s;
}

// Lays the record out over eight equal intervals and measures it, as the frame does.
void measure(Cost_histogram_data& d, std::int32_t orientation) {
    d.geometry.set_orientation(orientation);
    d.geometry.layout(Picture_holder(orientation), d.summary_row_count(), d.display_flags, 15.0, 0, 0);
    const std::int32_t span = d.geometry.time_axis_length(d.geometry.plot);
    const int n = d.interval_count();
    d.interval_lengths.remove_all();
    for (int i = 0; i < n; ++i)
        d.interval_lengths.insert_at(span * (i + 1) / n - span * i / n);
    d.first_interval_offset = 0;
    d.compute_summary_scale();
    d.compute_value_scale();
    d.compute_series_lengths();
}

Cost_histogram_data costs(std::uint32_t grouping, std::uint32_t flags) {
    Cost_histogram_data d;
    d.display_flags = show_first_legend | show_second_legend | flags;
    d.grouping_flags = grouping;
    d.currency_symbol = "EUR";
    d.name = "Costs";
    // As the presentation's settings give them: a record is built without a font or balance labels.
    d.font_name = "Arial";
    d.balance_bar_label = d.balance_line_label = "Balance";
    d.balance_bar_summary_label = d.balance_line_summary_label = "Balance, cumulated";
    return d;
}

// The extent of a text in the histograms' font, unturned.
SIZE text_extent(const Cost_histogram_data& d, const std::string& text) {
    const win32::Memory_dc memory{win32::Window_dc{nullptr}.get()};
    CDC dc;
    dc.Attach(memory.get());
    LOGFONTA lf{};
    lf.lfHeight = histogram_font_height(d.font_size, 96, 1.0);
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", d.font_name.c_str());
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    const CSize extent = dc.GetTextExtent(CString(text.c_str()));
    dc.SelectObject(old);
    return SIZE{extent.cx, extent.cy};
}

// The width of a text in the histograms' font, unturned.
std::int32_t text_width(const Cost_histogram_data& d, const std::string& text) {
    return text_extent(d, text).cx;
}

// The height of a line of text in the histograms' font.
std::int32_t text_height(const Cost_histogram_data& d) {
    return text_extent(d, "0").cy;
}

// A picture's loads given per resource and day, from `first` on, made into the record's rows: one per
// resource, banded by its capacity.
struct Resource_load_table {
    vq_date first;
    std::int32_t days = 0;
    struct Resource {
        vq_string name;
        double capacity = 0;
        std::vector<double> loads;
    };
    std::vector<Resource> resources;
};

void compute_resource_rows(Resource_histogram_data& data, const Resource_load_table& table,
                           const Histogram_time_axis& axis) {
    data.rows.remove_all();
    for (const Resource_load_table::Resource& r : table.resources) {
        Resource_histogram_row row;
        row.label = r.name;
        row.bands = capacity_bands(r.capacity);
        build_daily_bars(row, table.first, r.loads, axis);
        data.rows.insert_at(row);
    }
}

} // namespace histogram_pictures

using namespace histogram_pictures;

TEST(HistogramPictures, TheResourceHistogramShowsEachRowsBarsLoadsAndLegends) {
    Resource_load_table table;
    table.first = vq_date(2027, 1, 4);
    table.days = 28;
    const struct {
        const char* name;
        double capacity;
        double a, b;
    } crews[] = {{"Crew", 2, 1, 3}, {"Crane", 1, 1, 0}, {"Team", 4, 2, 5}};
    for (const auto& c : crews) {
        Resource_load_table::Resource r{c.name, c.capacity, {}};
        for (int d = 0; d < table.days; ++d)
            r.loads.push_back(d % 7 >= 5 ? 0.0 : (d < 14 ? c.a : c.b));
        table.resources.push_back(std::move(r));
    }
    const auto black = [](COLORREF p) { return GetRValue(p) < 90 && GetGValue(p) < 90 && GetBValue(p) < 90; };
    // Time to the right, and time downwards with the rows side by side.
    for (const std::int32_t orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        Resource_histogram_data data;
        data.geometry.set_orientation(orientation);
        data.layout(Picture_holder());
        const Histogram_geometry& g = data.geometry;
        const Histogram_rect& plot = g.plot;
        const bool along_x = orientation == 0;
        const Histogram_time_axis axis{table.first, table.days, along_x ? plot.left : plot.top,
                                       along_x ? plot.right : plot.bottom};
        compute_resource_rows(data, table, axis);
        const auto picture = paint_picture("resource_histogram_" + std::to_string(orientation),
                                           [&](CDC& dc) { paint_resource_histogram(dc, data); });
        ASSERT_TRUE(picture && picture->ok());
        // Seen with time along x and the rows down the picture.
        const View view{*picture, !along_x};
        const std::int32_t t = data.row_thickness();
        const auto w = static_cast<std::int32_t>(t * data.bar_width_ratio);
        const std::int32_t m = (t - w) / 2;
        const std::int32_t rows_from = along_x ? plot.top : plot.left;
        const std::int32_t area_from = along_x ? g.area.top : g.area.left;
        ASSERT_GT(m, 4);
        for (int k = 0; k < data.row_count(); ++k) {
            SCOPED_TRACE(data.rows[k].label.c_str());
            const std::int32_t slot_from = rows_from + t * k + m, slot_to = rows_from + t * (k + 1) - m;
            if (k > 0) {
                const std::int32_t line = area_from + t * k;
                EXPECT_TRUE(near(view.at((axis.from + axis.to) / 2 + 3, line), data.grid_line_color))
                    << "a line between rows";
            }
            // Day by day: the bar's colour on a loaded day, the background on a free one.
            const Resource_load_table::Resource& crew = table.resources[static_cast<std::size_t>(k)];
            for (int d = 0; d < table.days; ++d) {
                const std::int32_t middle =
                    axis.from + (axis.to - axis.from) * (2 * d + 1) / (2 * table.days);
                const COLORREF p = view.at(middle, slot_from + 2);
                EXPECT_EQ(near(p, data.background_color), crew.loads[static_cast<std::size_t>(d)] == 0)
                    << "day " << d;
            }
            for (const Resource_histogram_bar& bar : data.rows[k].bars) {
                const std::int32_t a = std::min(bar.start_position, bar.end_position),
                                   b = std::max(bar.start_position, bar.end_position);
                if (b - a < 6)
                    continue;
                SCOPED_TRACE(a);
                // Along the slot's edge, clear of the load written in the middle.
                const RECT edge{a + 2, slot_from + 1, b - 2, slot_from + 5};
                const RECT margin{a + 2, slot_from - m + 2, b - 2, slot_from - 1};
                if (is_transparent(bar.colour)) {
                    EXPECT_GT(view.share(edge, [&](COLORREF p) { return near(p, data.background_color); }),
                              0.9)
                        << "nothing where there is no load";
                    continue;
                }
                EXPECT_GT(view.share(edge, [&](COLORREF p) { return near(p, bar.colour); }), 0.9)
                    << "the bar in its band's colour";
                EXPECT_GT(view.share(RECT{a + 2, slot_to - 5, b - 2, slot_to - 1},
                                     [&](COLORREF p) { return near(p, bar.colour); }),
                          0.9)
                    << "across its whole slot";
                EXPECT_EQ(view.share(margin, [&](COLORREF p) { return near(p, bar.colour); }), 0.0)
                    << "the margin between rows is left";
                if (bar.level != 0 && !bar.text.IsEmpty()) {
                    EXPECT_TRUE(view.any(RECT{a, slot_from, b, slot_to}, black))
                        << "its load " << bar.text.c_str();
                }
            }
            if (!along_x)
                continue;
            const RECT first{g.first_legend_band.left, slot_from, g.first_legend_band.right, slot_to};
            const RECT second{g.second_legend_band.left, slot_from, g.second_legend_band.right, slot_to};
            EXPECT_TRUE(view.any(first, black)) << "the row's label";
            EXPECT_TRUE(view.any(second, black)) << "the row's label in the second legend too";
        }
    }
}

namespace histogram_pictures {

// Where the painter puts a bar: an interval's slot, from its base by its length.
struct Expected_bar {
    const Histogram_series* series;
    RECT r;           // time to the right, values up
    std::int32_t end; // the far end from the base
};

RECT bar_rect(std::int32_t x, std::int32_t w, std::int32_t base, std::int32_t length) {
    return RECT{x, std::min(base, base - length), x + w, std::max(base, base - length)};
}

std::int32_t length_at(const Histogram_series& s, int i) {
    return i < s.lengths.get_count() ? s.lengths[i] : 0;
}

// The bars a measured record shows, by its grouping: side by side in each interval, stacked,
// groups side by side or opposed, or the balance.
std::vector<Expected_bar> expected_bars(const Cost_histogram_data& d, std::int32_t x0, std::int32_t zero_y) {
    std::vector<Expected_bar> out;
    const auto bars = [](const Histogram_series& s) {
        return s.value_kind == 1 && (s.flags & shown_in_chart);
    };
    const std::uint32_t g = d.grouping_flags;
    std::int32_t x = x0;
    for (int i = 0; i < d.interval_count(); ++i) {
        const std::int32_t length = d.interval_length(i);
        const auto add = [&](const Histogram_series& s, std::int32_t at, std::int32_t w, std::int32_t base) {
            const std::int32_t h = length_at(s, i);
            out.push_back(Expected_bar{&s, bar_rect(at, w, base, h), base - h});
            return base - h;
        };
        // Stacks: the later series at the bottom, or (the second group opposed) the first.
        const auto stack = [&](auto take, bool later_first, std::int32_t at, std::int32_t w) {
            std::int32_t base = zero_y;
            std::vector<const Histogram_series*> order;
            for (const Histogram_series& s : d.series)
                if (take(s))
                    order.push_back(&s);
            if (later_first)
                std::reverse(order.begin(), order.end());
            for (const Histogram_series* s : order)
                base = add(*s, at, w, base);
        };
        const auto whole = static_cast<std::int32_t>(d.bar_width_ratio * length);
        if (!(g & 0x1) || (g & 0x8)) {
            const bool balance_only = (g & 0x1) != 0;
            int n = 0;
            for (const Histogram_series& s : d.series)
                n += balance_only ? (bars(s) && (s.flags & balance)) : s.value_kind == 1;
            if (balance_only)
                n = d.balance_series_count;
            const auto [b, gap] = side_by_side_slot(length, n, d.bar_width_ratio);
            std::int32_t at = x + gap;
            for (const Histogram_series& s : d.series) {
                if (balance_only ? !(bars(s) && (s.flags & balance)) : s.value_kind != 1)
                    continue;
                if (bars(s))
                    add(s, at, b, zero_y);
                at += 2 * gap + b;
            }
        } else if (g & 0x2) {
            const std::int32_t half = length / 2;
            const auto b = static_cast<std::int32_t>(d.bar_width_ratio * half);
            stack([&](const Histogram_series& s) { return bars(s) && s.group == 1; }, true,
                  x + (half - b) / 2, b);
            stack([&](const Histogram_series& s) { return bars(s) && s.group == 2; }, false,
                  x + b + 3 * ((half - b) / 2), b);
        } else if (g & 0x4) {
            stack([&](const Histogram_series& s) { return bars(s) && s.group == 1; }, true,
                  x + (length - whole) / 2, whole);
            stack([&](const Histogram_series& s) { return bars(s) && s.group == 2; }, false,
                  x + (length - whole) / 2, whole);
        } else {
            stack(bars, true, x + (length - whole) / 2, whole);
        }
        x += length;
    }
    return out;
}

} // namespace histogram_pictures

TEST(HistogramPictures, TheCostHistogramInEachModeShowsItsBarsLinesLegendsAndSummary) {
    const std::vector<double> planned{40, 55, 70, 65, 50, 45, 30, 20}, earned{35, 60, 50, 70, 40, 0, 0, 0};
    struct Case {
        const char* name;
        std::int32_t orientation;
        std::uint32_t grouping, flags;
        std::vector<Histogram_series> series;
    };
    Histogram_series cumulated =
        series("Planned, cumulated", 0xC06020, 2, planned, shown_in_chart | summary_value);
    Histogram_series filled =
        series("Earned", 0x40A040, 2, earned, shown_in_chart | fill_under_line | shown_in_summary);
    filled.pattern = 4;
    filled.pattern_color = 0x205020;
    Histogram_series hatched = series("Earned", 0x40A040, 1, earned);
    hatched.pattern = 5;
    hatched.pattern_color = 0x000000;
    Histogram_series add = series("Income", 0x40A040, 1, {60, 20, 80, 10, 50, 90, 30, 40});
    add.group = 1;
    Histogram_series take = series("Spending", 0x4040C0, 1, {30, 70, 40, 60, 20, 30, 80, 10});
    take.group = 2;
    // Opposed groups: the computation hands the subtract group over negated.
    Histogram_series taken = take;
    for (variant& v : taken.values)
        v = variant(-v.ToNumber());
    const std::vector<double> huge{4e9, 3e9, 5e9, 2e9, 1e9, 6e9, 2e9, 3e9};
    std::vector<Case> cases = {
        {"cost_bars_side_by_side",
         0,
         0,
         show_currency,
         {series("Planned", 0xC08040, 1, planned), hatched, cumulated}},
        {"cost_bars_stacked",
         0,
         0x1,
         0,
         {series("Planned", 0xC08040, 1, planned), series("Earned", 0x40A040, 1, earned)}},
        {"cost_bars_groups_side_by_side", 0, 0x1 | 0x2, 0, {add, take}},
        {"cost_bars_opposed", 0, 0x1 | 0x4, 0, {add, taken}},
        {"cost_balance_with_red_negatives", 0, 0x1 | 0x8, show_group_summary, {add, take}},
        {"cost_lines_one_by_one",
         0,
         0,
         relative_s_curve,
         {series("Planned", 0xC08040, 2, planned), filled, cumulated}},
        {"cost_lines_stacked",
         0,
         0x1,
         0,
         {series("Planned", 0xC08040, 2, planned, shown_in_chart | fill_under_line | shown_in_summary),
          series("Earned", 0x40A040, 2, earned, shown_in_chart | fill_under_line | shown_in_summary)}},
        {"cost_summary_values_that_do_not_fit", 0, 0, 0, {series("Huge", 0x2060C0, 1, huge)}},
        // Time downwards, values to the left, the summary strip at the right and the texts turned.
        {"cost_bars_and_lines_downwards",
         1,
         0,
         show_currency,
         {series("Planned", 0xC08040, 1, planned), hatched, cumulated}},
        {"cost_balance_downwards", 1, 0x1 | 0x8, show_group_summary, {add, take}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cost_histogram_data d = costs(c.grouping, c.flags);
        d.series = array_of(c.series);
        for (const Histogram_series& s : d.series)
            if (s.flags & fill_under_line)
                d.display_flags |= some_line_filled;
        // The totals of the add and subtract groups, then the balances, as the computation appends them.
        append_group_totals(d, d.interval_count());
        if (c.grouping & 0x8)
            build_balance_series(d, d.interval_count());
        measure(d, c.orientation);
        const auto picture = paint_picture(c.name, [&](CDC& dc) { paint_cost_histogram(dc, d); });
        ASSERT_TRUE(picture && picture->ok());
        // Everything below is seen as the painter lays it out, time to the right and values up.
        const bool turned = c.orientation == 1;
        const View view{*picture, turned};
        const auto frame = [&](const Histogram_rect& r) { return turned ? swapped(r) : r; };
        const Histogram_rect plot = frame(d.geometry.plot), inner = frame(d.geometry.inner_plot),
                             first_legend = frame(d.geometry.first_legend_band),
                             second_legend = frame(d.geometry.second_legend_band),
                             summary = frame(d.geometry.summary_span);
        const std::int32_t zero_y = plot.bottom - d.zero_line_offset;
        const std::int32_t x0 = plot.left + d.first_interval_offset;
        ASSERT_GT(d.value_step_length, 8);
        const auto like = [](std::uint32_t colour) {
            return [colour](COLORREF p) { return near(p, colour); };
        };

        // The grid lines every value step from the zero line and their values in both legends (the
        // zero line is the grid's too, under the layers: CostHistogramGrid shows it). Along a row the
        // grid colour is counted between the intervals' ends, where the boundaries cross it.
        const auto grid_pixels = [&](std::int32_t y) {
            if (y < plot.top || y >= plot.bottom)
                return 0.0; // the summary strip's lines are beyond
            double pixels = 0;
            std::int32_t from = x0;
            for (int i = 0; i < d.interval_count(); ++i) {
                const std::int32_t to = from + d.interval_length(i);
                const RECT between{std::max(from, plot.left) + 2, y, std::min(to, plot.right) - 2, y + 1};
                pixels += view.share(between, like(d.grid_line_color)) * (between.right - between.left);
                from = to;
            }
            return pixels;
        };
        for (int k = -(plot.bottom - zero_y) / d.value_step_length;
             k <= (zero_y - plot.top) / d.value_step_length; ++k) {
            SCOPED_TRACE(k);
            const std::int32_t y = zero_y - k * d.value_step_length;
            if (y < plot.top || y >= plot.bottom)
                continue;
            if (k != 0) {
                EXPECT_GE(grid_pixels(y), 5.0) << "a grid line";
                EXPECT_LE(grid_pixels(y - 3) + grid_pixels(y + 3), 1.0) << "one line";
            }
            const std::int32_t reach = std::min(y + 5, plot.bottom) - std::max(y - 5, plot.top);
            if (reach < 8)
                continue; // a value at the plot's edge shows only in part
            // The zero line and the lines below it are labelled only where the plot leaves a label's
            // height down to its base.
            if (k <= 0 && plot.bottom - y < text_height(d))
                continue;
            EXPECT_TRUE(view.any(RECT{first_legend.left, y - 4, first_legend.right, y + 4}, ink))
                << "its value";
            EXPECT_TRUE(view.any(RECT{second_legend.left, y - 4, second_legend.right, y + 4}, ink))
                << "its value in the second band";
        }

        // Each bar in its colour (or hatched over it) as far as its length, and not beyond.
        for (const Expected_bar& bar : expected_bars(d, x0, zero_y)) {
            const Histogram_series& s = *bar.series;
            if (bar.r.right - bar.r.left < 8 || bar.r.bottom - bar.r.top < 8)
                continue;
            SCOPED_TRACE(s.label.str() + " at " + std::to_string(bar.r.left));
            const RECT body = inset(bar.r, 2);
            // Lines are drawn over the bars.
            const auto over_a_line = [&](COLORREF p) {
                return std::any_of(d.series.begin(), d.series.end(), [&](const Histogram_series& l) {
                    return l.value_kind == 2 && near(p, l.color, 60);
                });
            };
            if (s.pattern != 0) {
                EXPECT_GT(view.share(body,
                                     [&](COLORREF p) {
                                         return near(p, s.color) || near(p, s.pattern_color) ||
                                                over_a_line(p);
                                     }),
                          0.9);
                EXPECT_GT(view.share(body, like(s.pattern_color)), 0.05) << "hatched";
                EXPECT_GT(view.share(body, like(s.color)), 0.3);
            } else {
                EXPECT_GT(view.share(body, like(s.color)), 0.8) << "the bar in its colour";
            }
            const bool upwards = bar.end < zero_y;
            const RECT beyond{bar.r.left + 2, upwards ? bar.end - 5 : bar.end + 2, bar.r.right - 2,
                              upwards ? bar.end - 2 : bar.end + 5};
            const RECT within{bar.r.left + 2, upwards ? bar.end + 2 : bar.end - 5, bar.r.right - 2,
                              upwards ? bar.end + 5 : bar.end - 2};
            const auto bar_or_line = [&](COLORREF p) {
                return near(p, s.color) || near(p, s.pattern_color) || over_a_line(p);
            };
            EXPECT_GT(view.share(within, bar_or_line), 0.9) << "the bar reaches its length";
            EXPECT_LT(view.share(beyond, like(s.color)), 0.3) << "the bar ends at its length";
        }
        // Each line's corners at the end of every interval, at its height over the lines stacked
        // under it, in the painter's order: a corner a later filled line covers is not seen.
        const bool stacked_lines = (c.grouping & 0x1) && !(c.grouping & 0x4) && !(c.grouping & 0x8);
        struct Drawn_line {
            const Histogram_series* series;
            std::vector<std::int32_t> ys, bases; // at each interval's end
        };
        std::vector<Drawn_line> drawn;
        std::vector<std::int32_t> under(static_cast<std::size_t>(d.interval_count()), 0);
        for (int n = 0; n < d.series.get_count(); ++n) {
            const Histogram_series& s = d.series[stacked_lines ? d.series.get_count() - 1 - n : n];
            if (s.value_kind != 2 || !(s.flags & shown_in_chart))
                continue;
            Drawn_line l{&s, {}, {}};
            for (int i = 0; i < d.interval_count(); ++i) {
                const std::int32_t base = zero_y - (stacked_lines ? under[static_cast<std::size_t>(i)] : 0);
                l.bases.push_back(base);
                l.ys.push_back(base - length_at(s, i));
                if (stacked_lines)
                    under[static_cast<std::size_t>(i)] += length_at(s, i);
            }
            drawn.push_back(std::move(l));
        }
        for (std::size_t n = 0; n < drawn.size(); ++n) {
            const Histogram_series& s = *drawn[n].series;
            std::int32_t x = x0;
            for (int i = 0; i + 1 < d.interval_count(); ++i) {
                x += d.interval_length(i);
                const std::int32_t y = drawn[n].ys[static_cast<std::size_t>(i)];
                bool covered = false, crowded = false;
                for (std::size_t o = 0; o < drawn.size(); ++o) {
                    const std::int32_t other = drawn[o].ys[static_cast<std::size_t>(i)];
                    // A later line over this one, or a later fill above it, hides the corner.
                    covered |= o > n && (((drawn[o].series->flags & fill_under_line) && other < y - 3) ||
                                         std::abs(other - y) <= 2);
                    crowded |= o != n && other < y + 3 && other > y - 12;
                }
                if (covered)
                    continue;
                SCOPED_TRACE(s.label.str() + " corner " + std::to_string(i));
                EXPECT_TRUE(view.any(RECT{x - 2, y - 2, x + 3, y + 3}, like(s.color))) << "the line's corner";
                // Beside a steep stroke its own pixels rise above the corner; only gentle ones say
                // where the line turns.
                const std::int32_t before = i == 0 ? zero_y : drawn[n].ys[static_cast<std::size_t>(i) - 1];
                const std::int32_t after = drawn[n].ys[static_cast<std::size_t>(i) + 1];
                const bool gentle = std::abs(y - before) <= d.interval_length(i) &&
                                    std::abs(after - y) <= d.interval_length(i + 1);
                if (!crowded && gentle) {
                    EXPECT_FALSE(view.any(RECT{x - 1, y - 9, x + 2, y - 6}, like(s.color)))
                        << "nothing of the line above its corner";
                }
                if ((s.flags & fill_under_line) && drawn[n].bases[static_cast<std::size_t>(i)] - y > 12 &&
                    !crowded) {
                    EXPECT_GT(
                        view.share(RECT{x - 2, y + 5, x + 2, y + 8},
                                   [&](COLORREF p) { return near(p, s.color) || near(p, s.pattern_color); }),
                        0.9)
                        << "filled under the line";
                }
            }
        }

        // The summary strip: a row per series shown in it, its name in the first legend and a text in
        // each interval's cell, "#" where the value does not fit, negative balances in red.
        const double h = d.summary_row_thickness();
        ASSERT_GT(h, 10);
        int row = 0;
        for (const Histogram_series& s : d.series) {
            if (!(s.flags & shown_in_summary))
                continue;
            SCOPED_TRACE(s.label.c_str());
            const auto row_top = static_cast<std::int32_t>(summary.top + row * h),
                       row_bottom = static_cast<std::int32_t>(summary.top + (row + 1) * h);
            ++row;
            const RECT label{first_legend.left, row_top, first_legend.right, row_bottom};
            EXPECT_TRUE(view.any(label, [&](COLORREF p) { return near(p, s.color, 60); }))
                << "the row's name in its colour";
            if (turned) {
                const RECT box = view.device_box(label, ink);
                EXPECT_GT(box.bottom - box.top, 2 * (box.right - box.left)) << "the name runs turned";
            }
            std::int32_t x = inner.left + d.first_interval_offset;
            for (int i = 0; i < d.interval_count(); ++i) {
                const std::int32_t length = d.interval_length(i);
                const RECT cell{x + 1, row_top + 1, x + length - 1, row_bottom - 1};
                x += length;
                const double v =
                    s.value(static_cast<std::size_t>(i)) * (s.group == 2 && (c.grouping & 0x4) ? -1 : 1);
                SCOPED_TRACE(i);
                const std::int32_t full = text_width(d, d.format_value(v, true));
                const RECT written = view.device_box(cell, ink);
                ASSERT_GT(written.right, written.left) << "a text in the cell";
                const std::int32_t written_length =
                    turned ? written.bottom - written.top : written.right - written.left;
                if (full + 4 > length)
                    EXPECT_LE(written_length,
                              text_width(d, (d.display_flags & show_currency) ? "# EUR" : "#") + 2)
                        << "only \"#\" where the value does not fit";
                else
                    EXPECT_GE(written_length, full - 3) << "the whole value";
                if (s.flags & balance)
                    EXPECT_EQ(view.any(cell, red), v < 0) << "red below zero";
                else
                    EXPECT_TRUE(view.any(cell, [&](COLORREF p) { return near(p, s.color, 60); }))
                        << "in its colour";
            }
        }
        EXPECT_EQ(row, d.summary_row_count());
    }
}
