#include "histograms/Cost_histogram.h"
#include "histograms/Cost_histogram_painter.h"
#include "histograms/Cost_histogram_values.h"
#include "histograms/tests/paint_surface.h"
#include "histograms/tests/series_values.h"

#include "mfc/afx_gdi.h"
#include "vqcore/vq_exception.h"

#include <gtest/gtest.h>

#include <vector>

using namespace histograms;
using histograms::testing::array_of;
using histograms::testing::doubles;
using histograms::testing::elements;
using histograms::testing::lengths_of;
using histograms::testing::numbers;

namespace {

Histogram_series bars_of(std::vector<double> values,
                         std::uint32_t flags = shown_in_chart | shown_in_summary) {
    Histogram_series s;
    s.value_kind = 1;
    s.flags = flags;
    s.values = numbers(values);
    return s;
}

// A record whose plot is `e` units tall, for the value scale.
Cost_histogram_data record_of_height(std::int32_t e) {
    Cost_histogram_data d;
    d.geometry.set_orientation(0);
    d.geometry.plot = {0, 0, 100, e};
    return d;
}

} // namespace

TEST(CostHistogramAxis, RoundingOnWholeGridStepsOfANiceSize) {
    struct Case {
        double max;
        std::int32_t lines;
        std::uint32_t flags;
        double rounded;
    };
    const Case cases[] = {
        {0, 5, 0, 0},       // no values: no axis
        {8, 5, 0, 10},      // 8 + (5 - 3) = 10, step 2
        {10, 5, 0, 25},     // on a step already: one step more, then 3 -> 5 a step
        {47.2, 4, 0, 80},   // ceil 48 -> 52, step 13 -> 20
        {130, 100, 0, 200}, // step 1.4 is a step of 2, not of hundreds
        {999, 5, 0, 1000},  // 999 + (50 - 49) = 1000, step 200
        {-37, 5, 0, -50},   // towards zero: -37 + (5 - -2) = -30, step 6 -> 10
        {412.3, 5, custom_y_axis, 413},
    };
    for (const Case& c : cases) {
        Cost_histogram_data d;
        d.set_grid_lines_number(c.lines);
        d.display_flags = c.flags;
        EXPECT_DOUBLE_EQ(d.round_axis_maximum(variant(vq_number(c.max, 2))).ToDouble(), c.rounded)
            << c.max << " with " << c.lines << " lines";
    }
}

TEST(CostHistogramAxis, NiceValuesKeepTheSignAndHandleFractions) {
    struct Case {
        double v;
        std::int32_t lines;
        double nice;
    };
    const Case cases[] = {{100, 5, 100}, {101, 5, 250},   {130, 100, 200},
                          {0.65, 5, 1},  {-150, 5, -250}, {0, 5, 0}};
    for (const Case& c : cases) {
        Cost_histogram_data d;
        d.set_grid_lines_number(c.lines);
        EXPECT_NEAR(d.nice_axis_value(c.v), c.nice, 1e-9) << c.v;
    }
    Cost_histogram_data d;
    d.set_grid_lines_number(0);
    EXPECT_EQ(d.grid_lines_number, 1) << "never fewer than one grid line";
}

TEST(CostHistogramScale, TheFourWorkedExamples) {
    struct Case {
        const char* what;
        double min, max;
        std::int32_t lines, e;
        bool custom;
        double u, step;
        std::int32_t step_length, zero;
    };
    const Case cases[] = {
        {"positive", 0, 1000, 5, 200, false, 5, 200, 40, 0},
        {"mostly positive", -200, 600, 4, 400, false, 2, 150, 75, 100},
        {"mostly negative", -800, 200, 4, 500, false, 2, 200, 100, 400},
        {"custom, both above zero", 100, 500, 4, 400, true, 1, 100, 100, -100},
        {"custom, both below zero", -500, -100, 4, 400, true, 1, 100, 100, 500},
        // The ratio in hundredths: 1000 over 300 device units is 3.33 a unit.
        {"in hundredths", 0, 1000, 4, 300, false, 3.33, 250, 75, 0},
        // Less than a hundredth a unit: the exact ratio stands instead of nothing.
        {"small values", 0, 1, 5, 400, false, 0.0025, 0.2, 80, 0},
    };
    for (const Case& c : cases) {
        Cost_histogram_data d = record_of_height(c.e);
        d.set_grid_lines_number(c.lines);
        d.display_flags = c.custom ? std::uint32_t{custom_y_axis} : 0u;
        d.compute_value_scale(c.max, c.min);
        EXPECT_DOUBLE_EQ(d.units_per_device_unit, c.u) << c.what;
        EXPECT_DOUBLE_EQ(d.value_step.ToDouble(), c.step) << c.what;
        EXPECT_EQ(d.value_step.GetType(), variant::vt_number) << c.what;
        EXPECT_EQ(d.value_step_length, c.step_length) << c.what;
        EXPECT_EQ(d.zero_line_offset, c.zero) << c.what;
    }
}

TEST(CostHistogramScale, AxisBoundsFollowTheValuesAndTheCustomAxis) {
    Cost_histogram_data d = record_of_height(200);
    d.series = array_of<Histogram_series>(
        {bars_of({120, -30, 80}), bars_of({900, 950, 1000}, shown_in_chart | summary_value)});
    EXPECT_DOUBLE_EQ(d.max_stacked_value(false).ToDouble(), 120)
        << "cumulated series count only when nothing else does";
    EXPECT_DOUBLE_EQ(d.min_stacked_value().ToDouble(), -30);
    EXPECT_DOUBLE_EQ(d.axis_maximum().ToDouble(), 250); // 150 on the step of 50, then steps of 50
    EXPECT_DOUBLE_EQ(d.axis_minimum().ToDouble(), -50);
    // 1000 rounds to 2500, 120 to 250: the cumulated line is drawn at a tenth.
    EXPECT_DOUBLE_EQ(d.compute_summary_scale(), 10);
    d.display_flags = custom_y_axis;
    d.custom_max = variant(vq_number(412.3, 2));
    d.custom_min = variant(vq_number(-7.5, 2));
    EXPECT_DOUBLE_EQ(d.axis_maximum().ToDouble(), 413);
    EXPECT_DOUBLE_EQ(d.axis_minimum().ToDouble(), -8);
}

// The axis covers, by the grouping, the group totals, the balance series, the plain series or the
// sum of the group totals' extremes; the totals as the computation appends them. The axis reads the
// second values (cumulated series over the summary scale), the legends the values.
TEST(CostHistogramScale, TheAxisCoversGroupTotalsStacksAndBalances) {
    const auto of = [](std::int32_t group, std::vector<double> values,
                       std::uint32_t flags = shown_in_chart | shown_in_summary) {
        Histogram_series s = bars_of(std::move(values), flags);
        s.group = group;
        return s;
    };
    constexpr std::uint32_t cumulated = shown_in_chart | summary_value;
    struct Case {
        const char* what;
        std::uint32_t grouping;
        std::vector<Histogram_series> series;
        double axis_max, legend_max, min;
    };
    const Case cases[] = {
        {"side by side", 0, {of(0, {40, 70}), of(0, {50, -20})}, 70, 70, -20},
        {"stacked: the group totals' extremes added", 0x1, {of(1, {40, 70}), of(2, {50, -20})}, 120, 120, 20},
        // The summary scale is 1000 / 100: the cumulated series adds a tenth to the second values.
        {"stacked with a cumulated series",
         0x1,
         {of(1, {40, 70}), of(1, {300, 600}, cumulated)},
         130,
         670,
         70},
        {"stacked: series in no group stack over the totals",
         0x1,
         {of(0, {40, 70}), of(0, {50, -20}), of(1, {10, 10})},
         100,
         100,
         -10},
        {"groups side by side: the largest total",
         0x1 | 0x2,
         {of(1, {40, 10}), of(1, {40, 10}), of(2, {60, 60})},
         80,
         80,
         20},
        {"opposed groups", 0x1 | 0x4, {of(1, {40, 70}), of(2, {-60, -30}), of(2, {-10, -10})}, 70, 70, -70},
        {"grouped without stacking", 0x2, {of(1, {40, 10}), of(2, {5, 5})}, 40, 40, 5},
        {"balance", 0x1 | 0x8, {of(1, {40, 70}), of(2, {10, 90})}, 30, 30, -20},
    };
    for (const Case& c : cases) {
        Cost_histogram_data d = record_of_height(200);
        d.grouping_flags = c.grouping;
        d.series = array_of(c.series);
        append_group_totals(d, 2);
        if (c.grouping & 0x8)
            build_balance_series(d, 2);
        EXPECT_DOUBLE_EQ(d.max_stacked_value(false).ToDouble(), c.axis_max) << c.what;
        EXPECT_DOUBLE_EQ(d.max_stacked_value(true).ToDouble(), c.legend_max) << c.what;
        EXPECT_DOUBLE_EQ(d.min_stacked_value().ToDouble(), c.min) << c.what;
    }
}

TEST(CostHistogramScale, LengthsPerSeriesAndShortSeriesReadAsZero) {
    Cost_histogram_data d = record_of_height(200);
    d.units_per_device_unit = 5;
    d.summary_scale = 2;
    d.series = array_of<Histogram_series>(
        {bars_of({250, 100, 50}), bars_of({250}, shown_in_chart | summary_value), bars_of({})});
    // The value scale never ran: lengths stay as they were until it has.
    d.units_per_device_unit = 0;
    d.compute_series_lengths();
    EXPECT_EQ(d.series[0].lengths.get_count(), 0);
    d.units_per_device_unit = 5;
    d.compute_series_lengths();
    EXPECT_EQ(elements(d.series[0].lengths), (std::vector<std::int32_t>{50, 20, 10}));
    EXPECT_EQ(elements(d.series[1].lengths), (std::vector<std::int32_t>{25, 0, 0}));
    EXPECT_EQ(elements(d.series[2].lengths), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(d.interval_length(0), 0) << "no lengths measured";
    d.interval_lengths = lengths_of({24, 24});
    EXPECT_EQ(d.interval_length(1), 24);
    EXPECT_EQ(d.interval_length(2), 0) << "past the lengths";
    EXPECT_EQ(Cost_histogram_data{}.interval_count(), 0);
}

TEST(CostHistogramSeries, RunningSumsAndTheReportDate) {
    Histogram_series cumulated = bars_of({}, shown_in_chart | summary_value);
    Histogram_series plain = bars_of({});
    for (const int v : {1, 2, 3}) {
        append_period_value(cumulated, variant(v));
        append_period_value(plain, variant(v));
    }
    EXPECT_EQ(doubles(cumulated.values), (std::vector<double>{1, 3, 6}));
    EXPECT_EQ(doubles(plain.values), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(cumulated.values[2].GetType(), variant::vt_long) << "whole numbers stay whole";

    std::vector<std::int64_t> starts;
    for (const int day : {1, 8, 15, 22, 29})
        starts.push_back(vq_date(2027, 3, day).GetData());
    struct Case {
        vq_date report;
        std::int32_t last;
    };
    for (const Case& c : {Case{vq_date(2027, 3, 10), 1}, Case{vq_date(2027, 2, 28), -1},
                          Case{vq_date(2027, 3, 30), 3}, Case{vq_date(2027, 3, 8), 1}})
        EXPECT_EQ(last_interval_for(starts, c.report.GetData()), c.last)
            << c.report.GetFormattedDate("dd/MM");
}

TEST(CostHistogramBars, SideBySideSlots) {
    struct Case {
        std::int32_t length;
        int bars;
        std::int32_t width, offset;
    };
    for (const Case& c : {Case{10, 2, 4, 0}, Case{21, 1, 16, 2}, Case{30, 3, 8, 1}, Case{10, 0, 0, 10}}) {
        const auto [b, g] = side_by_side_slot(c.length, c.bars, 0.8);
        EXPECT_EQ(b, c.width) << c.length << " / " << c.bars;
        EXPECT_EQ(g, c.offset) << c.length << " / " << c.bars;
    }
}

// The slot rules per interval: a slot per bar series (shown or not), per balance series, the whole
// interval and half of it; and the report date the first series ending there sets for all.
TEST(CostHistogramBars, TheSlotFormsAndTheReportDateLimit) {
    Cost_histogram_data d;
    d.interval_lengths = lengths_of({10, 21, 30});
    for (const std::uint32_t flags : {std::uint32_t{shown_in_chart}, 0u, shown_in_chart | stops_at_last}) {
        Histogram_series s;
        s.value_kind = 1;
        s.flags = flags;
        s.last_interval = 1;
        s.values = numbers({1, 1, 1});
        d.series.insert_at(s);
    }
    d.balance_series_count = 2;
    Cost_histogram_paint_context c;
    c.record = &d;
    using Slot = std::pair<std::int32_t, std::int32_t>;
    EXPECT_EQ(c.bar_series_slot(2), (Slot{8, 1})) << "30 / 3 bar series";
    EXPECT_EQ(c.balance_series_slot(0), (Slot{4, 0})) << "10 / 2 balance series";
    EXPECT_EQ(c.whole_interval_slot(1), (Slot{16, 2}));
    EXPECT_EQ(c.half_interval_slot(1), (Slot{8, 1})) << "half of 21 is 10";
    EXPECT_EQ(c.count_report_date_series(), 1);
    EXPECT_EQ(c.report_date_limit(), 1);
    d.series[2].flags = shown_in_chart;
    EXPECT_EQ(c.report_date_limit(), -1) << "no series ends at the report date";
    for (const auto& [o, reversed] :
         {std::pair{0, false}, std::pair{1, false}, std::pair{2, true}, std::pair{4, true}}) {
        d.geometry.set_orientation(o);
        EXPECT_EQ(c.is_time_reversed(), reversed) << o;
    }
}

// A running sum starts on the zero line at the first boundary and reaches each value at the end of
// its interval; a series stopped at the report date draws nothing past it.
TEST(CostHistogramLines, FromTheZeroLineThroughTheEndOfEachInterval) {
    struct Case {
        std::uint32_t flags;
        COLORREF at_first_half, at_second_interval;
    };
    const Case cases[] = {
        {shown_in_chart | summary_value, 0x2060C0, 0x2060C0},
        {shown_in_chart | summary_value | stops_at_last, 0x2060C0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Cost_histogram_data d;
        d.geometry.set_orientation(0);
        d.geometry.area = d.geometry.plot = d.geometry.inner_plot = {0, 0, 100, 40};
        d.display_flags = hide_grid_lines;
        d.zero_line_offset = 10;
        d.interval_lengths = lengths_of({20, 20, 20});
        Histogram_series line;
        line.value_kind = 2;
        line.color = 0x2060C0;
        line.flags = c.flags;
        line.last_interval = 0;
        line.values = numbers({10, 10, 10});
        line.lengths = lengths_of({10, 10, 10});
        d.series.insert_at(line);

        test_support::Paint_surface picture(100, 40);
        CDC& dc = picture.dc;
        paint_cost_histogram(dc, d);
        // Zero line at y 30: (0, 30) to (20, 20), then level at 20.
        EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 10, 25), c.at_first_half) << "rising through the first interval";
        EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 30, 20), c.at_second_interval);
        EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 5, 20), 0xFFFFFFu) << "no point at the first interval's middle";
    }
}

// Bars side by side (hidden series keep their slot), stacked (the last series on the base), in two
// half-interval group stacks, and cut at the first report-date series' last interval in a stack; a
// balance line's fill in its colour above zero and its second colour below.
TEST(CostHistogramLayers, BarsPerGroupingAndTheBalanceFill) {
    constexpr COLORREF white = 0xFFFFFF, one = 0x0000C0, two = 0x00C000, three = 0xC00000, below = 0x00C0C0;
    struct Probe {
        int x, y;
        COLORREF colour;
    };
    struct Case {
        const char* name;
        std::uint32_t grouping;
        std::vector<std::int32_t> intervals;
        std::vector<Histogram_series> series;
        std::vector<Probe> probes;
    };
    const auto bars = [](COLORREF colour, std::vector<std::int32_t> lengths, std::int32_t group = 0,
                         std::uint32_t flags = shown_in_chart, std::int32_t last = -1) {
        Histogram_series s;
        s.value_kind = 1;
        s.color = colour;
        s.group = group;
        s.flags = flags;
        s.last_interval = last;
        s.lengths = lengths_of(lengths);
        s.values = numbers(std::vector<double>(lengths.begin(), lengths.end()));
        return s;
    };
    // A filled line that ends at the report date after the first interval.
    Histogram_series ending_line =
        bars(three, {10, 10}, 0, shown_in_chart | fill_under_line | stops_at_last, 0);
    ending_line.value_kind = 2;
    Histogram_series hatched_in_no_colour = bars(one, {8});
    hatched_in_no_colour.pattern = 5;
    hatched_in_no_colour.pattern_color = transparent_colour;
    Histogram_series balance_line = bars(two, {10, -10}, 0, shown_in_chart | balance | fill_under_line);
    balance_line.value_kind = 2;
    balance_line.second_color = below;
    // The zero line lies at y 40; bars rise from it.
    const Case cases[] = {
        {"side by side",
         0,
         {30},
         {bars(one, {8}), bars(two, {8}, 0, 0), bars(three, {8})},
         {{5, 37, one}, {15, 37, three}, {25, 37, white}}},
        {"stacked",
         0x1,
         {30},
         {bars(one, {5}), bars(two, {5})},
         {{15, 37, two}, {15, 32, one}, {15, 27, white}}},
        {"groups side by side",
         0x1 | 0x2,
         {21},
         {bars(one, {5}, 1), bars(two, {5}, 2)},
         {{5, 37, one}, {15, 37, two}, {10, 37, white}}},
        {"stacked up to the report date",
         0x1,
         {30, 30},
         {bars(one, {5, 5}, 0, shown_in_chart | stops_at_last, 0), bars(two, {5, 5})},
         {{15, 37, two}, {45, 37, white}, {45, 32, white}}},
        {"balance line", 0x1 | 0x8, {30, 30}, {balance_line}, {{25, 38, two}, {57, 42, below}}},
        // A bar in no colour is not painted but keeps its length in the stack; one with a pattern in
        // no colour shows neither its colour nor a hatch.
        {"stacked over a bar in no colour",
         0x1,
         {30},
         {bars(one, {5}), bars(transparent_colour, {5})},
         {{15, 37, white}, {15, 32, one}}},
        {"a pattern in no colour", 0, {30}, {hatched_in_no_colour}, {{15, 37, white}, {15, 35, white}}},
        // A line ending at the report date closes its fill under its last point; in a stack the fill
        // follows the values on while the line stops.
        {"a line ending at the report date", 0, {30, 30}, {ending_line}, {{15, 35, three}, {45, 35, white}}},
        {"a stacked line past the report date",
         0x1,
         {30, 30},
         {ending_line},
         {{15, 35, three}, {45, 35, three}}},
        // Opposed groups: both stacks fill the interval's bar, the subtract group over the add group.
        {"groups overlaid",
         0x1 | 0x4,
         {30},
         {bars(one, {10}, 1), bars(two, {5}, 2)},
         {{15, 37, two}, {15, 32, one}, {2, 37, white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cost_histogram_data d;
        d.geometry.set_orientation(0);
        d.geometry.area = d.geometry.plot = d.geometry.inner_plot = {0, 0, 100, 60};
        d.display_flags = hide_grid_lines;
        d.grouping_flags = c.grouping;
        d.zero_line_offset = 20;
        d.interval_lengths = lengths_of(c.intervals);
        d.series = array_of(c.series);

        test_support::Paint_surface picture(100, 60);
        CDC& dc = picture.dc;
        paint_cost_histogram(dc, d);
        for (const Probe& p : c.probes)
            EXPECT_EQ(GetPixel(dc.GetSafeHdc(), p.x, p.y), p.colour) << p.x << ", " << p.y;
    }
}

// The balance of an add group and a subtract group per interval, bars and running sums apart.
TEST(CostHistogramSeries, BalanceSeriesSumTheGroupsWithTheirSigns) {
    Cost_histogram_data d;
    d.display_flags = show_group_summary;
    d.series = array_of<Histogram_series>(
        {bars_of({10, 20}), bars_of({4, 30}), bars_of({1, 1}, shown_in_chart | summary_value)});
    d.series[0].group = 1;
    d.series[1].group = 2;
    d.series[2].group = 1;
    d.series[0].color = 0x123456;
    d.series.insert_at(bars_of({7, 7})); // in no group
    build_balance_series(d, 2);
    ASSERT_EQ(d.series.get_count(), 6);
    EXPECT_EQ(d.balance_series_count, 2);
    const Histogram_series& bars = d.series[4];
    EXPECT_EQ(doubles(bars.values), (std::vector<double>{6, -10}));
    EXPECT_EQ(bars.color, 0x123456u) << "the first contributor's look";
    EXPECT_EQ(bars.flags, shown_in_chart | balance | shown_in_summary);
    EXPECT_EQ(doubles(d.series[5].values), (std::vector<double>{1, 1}));
    EXPECT_TRUE(d.series[5].flags & summary_value);

    Cost_histogram_data none;
    none.series = array_of<Histogram_series>({bars_of({1, 2})});
    build_balance_series(none, 2);
    EXPECT_EQ(none.series.get_count(), 1);
    EXPECT_EQ(none.balance_series_count, 1) << "kept without grouped series";
}

// Values as the legends and the summary cells write them.
TEST(CostHistogramSummary, ValueTextsWithDivisorCurrencyAndShare) {
    struct Case {
        double divisor;
        std::uint32_t flags;
        double value;
        bool cell;
        std::string text;
    };
    const Case cases[] = {
        {0, 0, 1250, true, "1,250"},
        {1000, 0, 250, false, "0.25"},
        {0, show_currency, 7, true, "7 EUR"},
        {0, relative_s_curve, 50, true, "25%"},
        {0, relative_s_curve, 50, false, "50 (25 %)"},
        {0, 0, -3.5, true, "-3.5"},
    };
    for (const Case& c : cases) {
        Cost_histogram_data d;
        d.set_divisor(c.divisor);
        d.display_flags = c.flags;
        d.currency_symbol = "EUR";
        d.series = array_of<Histogram_series>({bars_of({200, 10})});
        EXPECT_EQ(d.format_value(c.value, c.cell), c.text) << c.value;
    }
}

// A legend's value label: divided by the divisor in the value's own type, in the legends' number
// format, with the currency and the whole share of the histogram's maximum (of the value itself, the
// divisor aside); a value of a type without arithmetic raises the variant error 50.
TEST(CostHistogramLegends, ValueLabelsWithDivisorFormatCurrencyAndShare) {
    struct Case {
        double divisor;
        std::uint32_t flags;
        variant value;
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {1000, 0, variant(vq_number(250, 2)), "", "0.25"},
        {1000, 0, variant(2500L), "", "2"}, // a whole number stays whole
        {0, 0, variant(vq_number(1250, 2)), "#,##0", "1,250"},
        {0, show_currency, variant(vq_number(7, 2)), "", "7 EUR"},
        {1000, show_currency | relative_s_curve, variant(vq_number(100, 2)), "", "0.1 EUR (50 %)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Cost_histogram_data d;
        d.set_divisor(c.divisor);
        d.display_flags = c.flags;
        d.currency_symbol = "EUR";
        d.legend_format_string = c.format;
        d.series = array_of<Histogram_series>({bars_of({200, 10})});
        Cost_histogram_paint_context context;
        context.record = &d;
        EXPECT_STREQ(context.format_value_label(c.value).c_str(), c.text);
    }
    Cost_histogram_data d;
    d.set_divisor(10);
    Cost_histogram_paint_context context;
    context.record = &d;
    EXPECT_ANY_THROW(context.format_value_label(variant(vq_string("testo"))));
}

// The record's counts of its series by kind and flag, its summary scale without a zero, and a
// resource row's bars read by place.
TEST(CostHistogramRecord, CountsItsSeriesAndReadsARowsBarsByPlace) {
    Cost_histogram_data d;
    EXPECT_EQ(d.series_count() + d.count_bar_series() + d.count_summary_series(), 0);
    const struct {
        std::int32_t kind;
        std::uint32_t flags;
    } series[] = {{1, shown_in_chart | shown_in_summary}, {1, shown_in_chart}, {2, shown_in_summary}, {0, 0}};
    for (const auto& s : series) {
        Histogram_series h;
        h.value_kind = s.kind;
        h.flags = s.flags;
        d.series.insert_at(h);
    }
    EXPECT_EQ(d.series_count(), 4);
    EXPECT_EQ(d.count_bar_series(), 2);
    EXPECT_EQ(d.count_line_series(), 1);
    EXPECT_EQ(d.count_chart_series(), 2);
    EXPECT_EQ(d.count_summary_series(), 2);
    d.summary_scale = 0;
    EXPECT_EQ(d.summary_scale_or_one(), vq_number(1));
    d.summary_scale = vq_number(2.5);
    EXPECT_EQ(d.summary_scale_or_one(), vq_number(2.5));

    Resource_histogram_row row;
    EXPECT_EQ(row.bar_data(), nullptr);
    row.bars.set_size(2);
    row.bars[1].value = 7;
    EXPECT_EQ(row.bar_data(), &row.bars[0]);
    EXPECT_EQ(row.bar_at(1).value, 7);
    EXPECT_EQ(row.bar_at(2).value, 0) << "past the row: an empty bar";
    EXPECT_EQ(row.bar_at(-1).value, 0);
}

// The summary scale against custom bounds: the custom chart maximum and the custom summary maximum
// replace the rounded ones; with a custom summary axis alone the custom summary scale is the custom
// summary maximum over the chart axis maximum. The zero line starts its offset above the plot's base.
TEST(CostHistogramRecord, SummaryScalesTakeTheCustomBoundsAndTheZeroLineStartsAboveTheBase) {
    Cost_histogram_data d;
    Histogram_series bars;
    bars.values = numbers({40, 80});
    bars.flags = shown_in_chart;
    Histogram_series cumulated;
    cumulated.values = numbers({40, 120});
    cumulated.flags = shown_in_chart | summary_value;
    d.series = array_of<Histogram_series>({bars, cumulated});
    d.grid_lines_number = 4;
    d.display_flags = custom_y_axis | custom_summary_y_axis;
    d.custom_max = variant(50);
    d.custom_summary_max = variant(400);
    EXPECT_DOUBLE_EQ(d.compute_summary_scale(), 8.0) << "400 over 50";
    EXPECT_DOUBLE_EQ(d.custom_summary_scale(), 8.0) << "not with a custom chart axis";
    d.display_flags = custom_summary_y_axis;
    const double axis = d.axis_maximum().ToDouble();
    ASSERT_GT(axis, 0);
    // A number of two decimals.
    EXPECT_DOUBLE_EQ(d.custom_summary_scale(),
                     vq_number(400.0 / static_cast<double>(static_cast<std::int64_t>(axis)), 2).GetDouble());
    EXPECT_DOUBLE_EQ(d.summary_scale.GetDouble(), d.custom_summary_scale());

    d.geometry.set_orientation(0);
    d.geometry.plot = {10, 20, 110, 70};
    d.zero_line_offset = 15;
    EXPECT_EQ(d.zero_line_start(), (Histogram_point{10, 55}));
    d.geometry.set_orientation(1);
    EXPECT_EQ(d.zero_line_start(), (Histogram_point{95, 20}));
}

// With stacking the axis covers the sum of the group totals' extremes: the undefined and read-only
// marks of an addend reach the sum, the rounded bound and what reads them. An undefined bound scales
// no cumulated series and no share of it.
TEST(CostHistogramScale, MarksOfTheStackedExtremesReachTheAxisBound) {
    const auto total = [](double value, std::uint32_t mark) {
        Histogram_series s = bars_of({value}, group_total);
        s.values[0].SetFlag(mark);
        s.second_values = s.values;
        return s;
    };
    Cost_histogram_data d = record_of_height(200);
    d.grouping_flags = 0x1;
    d.series = array_of<Histogram_series>({total(70, variant::flag_readonly), total(50, 0)});
    for (const bool use_values : {true, false}) {
        const variant m = d.max_stacked_value(use_values);
        EXPECT_DOUBLE_EQ(m.ToDouble(), 120);
        EXPECT_TRUE(m.IsFlagOn(variant::flag_readonly)) << use_values;
        EXPECT_FALSE(m.IsFlagOn(variant::flag_invalid)) << use_values;
    }
    EXPECT_TRUE(d.axis_maximum().IsFlagOn(variant::flag_readonly));
    EXPECT_TRUE(d.min_stacked_value().IsFlagOn(variant::flag_readonly));

    d.series[1] = total(50, variant::flag_invalid);
    const variant m = d.max_stacked_value(true);
    EXPECT_TRUE(m.IsFlagOn(variant::flag_invalid) && m.IsFlagOn(variant::flag_readonly));
    EXPECT_TRUE(d.axis_maximum().IsFlagOn(variant::flag_invalid));
    d.display_flags = custom_summary_y_axis;
    d.custom_summary_max = variant(400);
    d.summary_scale = 3;
    EXPECT_DOUBLE_EQ(d.custom_summary_scale(), 1.0);
    d.display_flags = relative_s_curve;
    EXPECT_EQ(d.format_value(35, true), "0%");
}

// The bars stand on the zero line along the time axis of each orientation: time to the right, to the
// left, downwards and upwards, the values up or to the left. Three intervals of 20 on a square of 60:
// a bar 30 long, one 10 long and none.
TEST(CostHistogramLayers, TheBarsFollowTheTimeAxisOfEveryOrientation) {
    constexpr COLORREF bar = 0x0000C0, white = 0xFFFFFF;
    // Where the pixel at t along time from its start and v off the zero line lies in each orientation.
    struct Case {
        std::int32_t orientation;
        POINT (*at)(int t, int v);
    };
    const Case cases[] = {
        {0,
         [](int t, int v) {
             return POINT{t, 59 - v};
         }},
        {4,
         [](int t, int v) {
             return POINT{59 - t, 59 - v};
         }},
        {1,
         [](int t, int v) {
             return POINT{59 - v, t};
         }},
        {2,
         [](int t, int v) {
             return POINT{59 - v, 59 - t};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation);
        Cost_histogram_data d;
        d.geometry.set_orientation(c.orientation);
        d.geometry.area = d.geometry.plot = d.geometry.plot_span = d.geometry.inner_plot = {0, 0, 60, 60};
        d.display_flags = hide_grid_lines;
        d.interval_lengths = lengths_of({20, 20, 20});
        Histogram_series s = bars_of({3, 1, 0}, shown_in_chart);
        s.color = bar;
        s.lengths = lengths_of({30, 10, 0});
        d.series.insert_at(s);

        test_support::Paint_surface picture(60, 60);
        CDC& dc = picture.dc;
        paint_cost_histogram(dc, d);
        const auto pixel = [&](int t, int v) {
            const POINT p = c.at(t, v);
            return GetPixel(dc.GetSafeHdc(), p.x, p.y);
        };
        EXPECT_EQ(pixel(10, 2), bar) << "the first bar's foot";
        EXPECT_EQ(pixel(10, 25), bar) << "the first bar";
        EXPECT_EQ(pixel(10, 35), white) << "above the first bar";
        EXPECT_EQ(pixel(30, 5), bar) << "the second bar";
        EXPECT_EQ(pixel(30, 15), white) << "above the second bar";
        EXPECT_EQ(pixel(50, 2), white) << "no third bar";
    }
}

// The summary strip's cells: a row per series shown in the summary, a value per interval in the
// series' summary colour at the cell's right edge, on the series' cell background where it has one of
// its own; zero values left out where the settings say so, "#" for a value wider than its cell, a
// negative total in red. Two intervals of 60, two rows of 15 under a plot of 30.
TEST(CostHistogramSummary, TheCellsShowEachSeriesValuesAsTheSettingsAsk) {
    constexpr COLORREF green = 0x00A000, blue = 0xA00000, red = 0x0000FF, yellow = 0x00FFFF, white = 0xFFFFFF;
    struct Case {
        const char* what;
        std::uint32_t flags;         // display flags
        double first, second;        // the first row's values
        std::uint32_t ground;        // the first row's cell background
        double total;                // the second row's value (a group total)
        int first_cell, second_cell; // pixels of the first row's colour in its two cells (-1: some)
        int left_of_40;              // of them left of x 40 in the first cell (-1: some)
        bool yellow_ground, red_total;
    };
    const Case cases[] = {
        {"plain values", 0, 5, 7, white, 3, -1, -1, 0, false, false},
        {"zero shown", 0, 0, 7, white, 3, -1, -1, 0, false, false},
        {"zero left out", suppress_zero_values, 0, 7, white, 3, 0, -1, 0, false, false},
        {"too wide: #", 0, 1e12, 7, white, 3, -1, -1, 0, false, false},
        {"a background of its own", 0, 5, 7, yellow, 3, -1, -1, 0, true, false},
        {"no colour: no background", 0, 5, 7, 0x1000000, 3, -1, -1, 0, false, false},
        {"a negative total in red", 0, -5, 7, white, -3, -1, -1, 0, false, true},
    };
    const auto close_to = [](COLORREF px, COLORREF c) {
        const auto ch = [](COLORREF v, int s) { return static_cast<int>((v >> s) & 0xFF); };
        return std::abs(ch(px, 0) - ch(c, 0)) < 70 && std::abs(ch(px, 8) - ch(c, 8)) < 70 &&
               std::abs(ch(px, 16) - ch(c, 16)) < 70;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cost_histogram_data d;
        d.geometry.set_orientation(0);
        d.geometry.area = {0, 0, 120, 60};
        d.geometry.plot = d.geometry.plot_span = d.geometry.inner_plot = {0, 0, 120, 30};
        d.geometry.summary_band = d.geometry.summary_span = d.geometry.inner_summary_band = {0, 30, 120, 60};
        d.display_flags = hide_grid_lines | c.flags;
        d.interval_lengths = lengths_of({60, 60});
        d.currency_symbol = "EUR";
        Histogram_series a = bars_of({c.first, c.second}, shown_in_summary);
        a.summary_color = green;
        a.summary_background_color = c.ground;
        Histogram_series t = bars_of({c.total, c.total}, shown_in_summary | group_total);
        t.summary_color = blue;
        t.summary_background_color = white;
        d.series = array_of<Histogram_series>({a, bars_of({1, 1}, shown_in_chart), t});

        test_support::Paint_surface picture(120, 60);
        CDC& dc = picture.dc;
        paint_cost_histogram(dc, d);
        const auto count = [&](int left, int top, int right, int bottom, COLORREF colour,
                               int* left_of_40 = nullptr) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    if (close_to(GetPixel(dc.GetSafeHdc(), x, y), colour)) {
                        ++n;
                        if (left_of_40 != nullptr && x < 40)
                            ++*left_of_40;
                    }
            return n;
        };
        int left = 0;
        const int first = count(1, 31, 59, 45, green, &left), second = count(61, 31, 119, 45, green);
        const auto expect = [](int n, int wanted) { return wanted < 0 ? n > 0 : n == wanted; };
        EXPECT_TRUE(expect(first, c.first_cell)) << first;
        EXPECT_TRUE(expect(second, c.second_cell)) << second;
        EXPECT_TRUE(expect(left, c.left_of_40)) << left << " pixels of the first cell's text left of 40";
        EXPECT_EQ(count(1, 31, 59, 45, yellow) > 0, c.yellow_ground);
        EXPECT_EQ(count(1, 46, 119, 59, red) > 0, c.red_total) << "the total's row";
        EXPECT_EQ(count(1, 46, 119, 59, blue) > 0, !c.red_total) << "the total's row";
    }
}

// The cell's value itself: its share of the histogram's maximum in per cent, over the divisor,
// negated for the subtracting group of opposed groups; a value of a kind without arithmetic raises the
// variant error 50. The texts are read back through what the cell's width makes of them: one that
// fits stays, wider ones become "#".
TEST(CostHistogramSummary, TheCellValueIsTheShareOverTheDivisorAndTheSubtractingGroupsOpposite) {
    Cost_histogram_data d;
    d.set_divisor(10);
    d.format_string = "0";
    d.series = array_of<Histogram_series>({bars_of({200, 50})});
    EXPECT_EQ(d.cell_text(-2.5), "-3") << "the number format";
    d.display_flags = relative_s_curve;
    EXPECT_EQ(d.cell_text(25), "25%");

    struct Case {
        std::uint32_t flags, grouping;
        std::int32_t group;
        variant value;
        bool red; // as a group total
    };
    const Case cases[] = {
        {0, 0, 1, variant(vq_number(50.0)), false},
        {0, 0x1 | 0x4, 2, variant(vq_number(50.0)), true},  // opposed: the subtracting group below zero
        {0, 0x1 | 0x4, 1, variant(vq_number(-50.0)), true}, // a negative total of the adding group
        {0, 0x1 | 0x2, 2, variant(vq_number(50.0)), false}, // side by side: no sign turned
    };
    for (const Case& c : cases) {
        Cost_histogram_data r;
        r.geometry.set_orientation(0);
        r.geometry.area = {0, 0, 120, 60};
        r.geometry.plot = r.geometry.plot_span = r.geometry.inner_plot = {0, 0, 120, 30};
        r.geometry.summary_band = r.geometry.summary_span = r.geometry.inner_summary_band = {0, 30, 120, 60};
        r.display_flags = hide_grid_lines | c.flags;
        r.grouping_flags = c.grouping;
        r.interval_lengths = lengths_of({60, 60});
        Histogram_series t = bars_of({0, 0}, shown_in_summary | group_total);
        t.values = array_of<variant>({c.value, c.value});
        t.group = c.group;
        t.summary_color = 0xA00000;
        t.summary_background_color = 0xFFFFFF;
        r.series = array_of<Histogram_series>({t});
        test_support::Paint_surface picture(120, 60);
        CDC& dc = picture.dc;
        paint_cost_histogram(dc, r);
        int red = 0;
        for (int y = 31; y < 60; ++y)
            for (int x = 1; x < 119; ++x)
                if (const COLORREF px = GetPixel(dc.GetSafeHdc(), x, y);
                    GetRValue(px) > 180 && GetGValue(px) < 90 && GetBValue(px) < 90)
                    ++red;
        EXPECT_EQ(red > 0, c.red) << c.grouping << " group " << c.group;
        // A text among the values: no arithmetic for it.
        r.set_divisor(10);
        r.series[0].values = array_of<variant>({variant(vq_string("dieci")), c.value});
        try {
            paint_cost_histogram(dc, r);
            ADD_FAILURE() << "a text was divided";
        } catch (const variant_error& e) {
            EXPECT_EQ(e.code(), variant_error::type_mismatch);
        }
    }
}
