#include "histograms/Histogram_bands.h"
#include "histograms/Histogram_geometry.h"
#include "histograms/Resource_histogram.h"
#include "histograms/Resource_histogram_painter.h"

#include "histograms/tests/daily_loads.h"
#include "histograms/tests/series_values.h"

#include "figura/CDrawArea.h"
#include "mfc/afx_gdi.h"
#include "vqcore/vq_exception.h"
#include "vqkernel/dataset/accumulator.h"

#include "win32/gdi_scoped.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

using namespace histograms;
using histograms::testing::array_of;

namespace {

constexpr int one_day = vq_date::minutes_per_day;

struct Bar {
    std::uint32_t colour = 0;
    std::int32_t level = 0;
};

class Fixed_holder : public Histogram_holder {
public:
    Fixed_holder(Histogram_rect whole, Histogram_rect chart) : whole_(whole), chart_(chart) {}
    Histogram_rect get_rect() const override { return whole_; }
    Histogram_rect get_area_rect() const override { return chart_; }

private:
    Histogram_rect whole_, chart_;
};

Histogram_interval_set_ptr bands(std::initializer_list<std::int32_t> bounds) {
    Histogram_interval_set_ptr set = make_histogram_interval_set();
    std::int32_t id = 0;
    for (const std::int32_t b : bounds)
        set->add_element({id++, static_cast<std::uint32_t>(0x10 * (id + 1)), b});
    return set;
}

} // namespace

TEST(HistogramBands, DefaultBandsGiveLevelsAndColours) {
    struct Case {
        std::int32_t load, level;
        std::uint32_t colour;
    };
    const Case cases[] = {{0, 0, 0x0000FF}, {1, 2, 0x00FF00}, {2, 2, 0x00FF00}, {3, 4, 0xFF0000},
                          {5, 6, 0xFF00FF}, {6, 6, 0xFF00FF}, {9, 6, 0xFF00FF}, {-3, 0, 0x0000FF}};
    for (const Case& c : cases) {
        Histogram_interval_set_ptr set; // none yet: the row gets the default bands
        Bar bar{0, c.load};
        apply_color_band(bar, set);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->get_elements_no(), 4);
        EXPECT_EQ(bar.level, c.level) << c.load;
        EXPECT_EQ(bar.colour, c.colour) << c.load;
        EXPECT_EQ(band_level_for(c.load, set.get()), c.level) << c.load;
    }
}

TEST(HistogramBands, EmptyOrUnsortedSets) {
    Histogram_interval_set_ptr empty = make_histogram_interval_set();
    Histogram_interval_set_ptr set = empty;
    Bar bar{7, 3};
    apply_color_band(bar, set);
    EXPECT_EQ(set, nullptr) << "an empty set is dropped";
    EXPECT_EQ(empty.use_count(), 1) << "and stays with whoever made it";
    EXPECT_EQ(bar.level, 3);
    EXPECT_EQ(bar.colour, 7u);
    EXPECT_EQ(band_level_for(3, nullptr), 0);
    Histogram_interval_set_ptr untouched;
    apply_color_band(static_cast<Bar*>(nullptr), untouched);
    EXPECT_EQ(untouched, nullptr) << "without a bar no bands are made";

    // Bands are scanned in the order they were added: 5 is met before 2.
    Histogram_interval_set_ptr unsorted = bands({5, 2, 9});
    EXPECT_EQ(band_level_for(1, unsorted.get()), 5);
}

TEST(ResourceHistogram, LoadRule) {
    struct Case {
        double load;
        std::int32_t factor;
        double shown;
    };
    const Case cases[] = {{2, 4, 1},   {8, 4, 2}, {0, 4, 0},  {4, 4, 1},
                          {0.5, 1, 1}, {3, 0, 3}, {-2, 1, 0}, {-8, 4, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(apply_load_rule(c.load, c.factor), c.shown) << c.load << " / " << c.factor;
}

// The load rule on what an accumulator keeps: each kind divides as itself, 1 of its kind where the
// load is not above the factor; zero and empty stay; a text is no load at all.
TEST(ResourceHistogram, TheLoadRuleKeepsTheLoadsKind) {
    struct Case {
        variant load;
        std::int32_t factor;
        variant shown;
    };
    const Case cases[] = {
        {variant(2L), 4, variant(1L)},
        {variant(8L), 4, variant(2L)},
        {variant(9L), 4, variant(2L)}, // whole numbers divide as whole numbers
        {variant(4L), 4, variant(1L)},
        {variant(0L), 4, variant(0L)},
        {variant(vq_number(10)), 4, variant(vq_number(2.5))},
        {variant(vq_number(0.5)), 1, variant(vq_number(1))},
        {variant(date_time_span(130)), 60, variant(date_time_span(2))},
        {variant(date_time_span(30)), 60, variant(date_time_span(1))},
        {variant(), 4, variant()},
        {variant(3L), 0, variant(3L)},  // no factor divides by 1
        {variant(-3L), 1, variant(0L)}, // a correction booked against the resource: no load
        {variant(vq_number(-2.5)), 1, variant(vq_number(0))},
    };
    for (const Case& c : cases) {
        const variant shown = apply_load_rule(c.load, c.factor);
        EXPECT_EQ(shown.GetType(), c.shown.GetType()) << c.load.ToString().c_str();
        EXPECT_EQ(shown.ToDouble(), c.shown.ToDouble()) << c.load.ToString().c_str();
    }
    try {
        (void)apply_load_rule(variant("tre"), 1);
        ADD_FAILURE() << "a text went through as a load";
    } catch (const variant_error& e) {
        EXPECT_EQ(e.code(), 50);
    }
}

TEST(ResourceHistogram, TheBandsAColumnListsInTheirOrder) {
    const Histogram_interval_set_ptr set = bands_from_list("0 16777216; 2 255;4   65280");
    ASSERT_TRUE(set);
    std::vector<std::pair<std::int32_t, std::uint32_t>> got;
    for (const Histogram_interval& b : *set)
        got.emplace_back(b.bound, b.colour);
    EXPECT_EQ(got, (std::vector<std::pair<std::int32_t, std::uint32_t>>{
                       {0, transparent_colour}, {2, 255}, {4, 65280}}));
    for (const char* bad : {"", "2", "2 x", "2 255 3", "2 -1", "2,5 255", "99999999999 1"})
        EXPECT_FALSE(bands_from_list(bad)) << bad;
}

// Bars from a row's period index: along fixed periods a period shows the highest load that starts in
// it or holds at its start, and runs on while that load holds; without fixed periods each step of the
// load is a bar of its own.
TEST(ResourceHistogram, BarsFromAPeriodIndex) {
    const std::int64_t d = one_day, day0 = vq_date(2027, 1, 4).GetData();
    struct Period {
        double from, to; // days from day 0
        double load;
    };
    struct Case {
        const char* what;
        std::vector<Period> periods;
        int days; // fixed periods of a day; 0: none
        std::int32_t factor;
        std::vector<std::int32_t> values, starts, ends; // days from day 0
    };
    const Case cases[] = {
        {"3 for two days, 5 for one, then none",
         {{0, 2, 3}, {2, 3, 5}},
         4,
         1,
         {3, 5, 0},
         {0, 2, 3},
         {2, 3, 4}},
        {"a peak inside a day shows for the whole day",
         {{0, 3, 1}, {0.5, 0.75, 2}},
         3,
         1,
         {3, 1},
         {0, 1},
         {1, 3}},
        {"overlapping periods add up", {{0, 2, 1}, {1, 3, 1}}, 3, 1, {1, 2, 1}, {0, 1, 2}, {1, 2, 3}},
        {"the factor divides and rounds up", {{0, 1, 8}, {1, 2, 3}}, 2, 4, {2, 1}, {0, 1}, {1, 2}},
        {"no fixed periods: a bar a step, to the end",
         {{0, 1, 2}, {2, 3, 4}},
         0,
         1,
         {2, 0, 4, 0},
         {0, 1, 2, 3},
         {1, 2, 3, 5}},
    };
    for (const Case& c : cases) {
        Acc_period_index index;
        for (const Period& p : c.periods)
            index.insert_period(nullptr, day0 + static_cast<std::int64_t>(p.from * d), p.load,
                                day0 + static_cast<std::int64_t>(p.to * d));
        std::vector<std::int64_t> boundaries;
        for (int i = 0; c.days > 0 && i <= c.days; ++i)
            boundaries.push_back(day0 + i * d);
        Resource_histogram_row row;
        row.resource_factor = c.factor;
        row.bands = bands({0, 1, 2, 3, 4, 5, 6});
        int placed = 0;
        build_bars_from_period_index(row, &index, boundaries, day0 + 5 * d, [&](Resource_histogram_bar& b) {
            ++placed;
            b.start_position = static_cast<std::int32_t>((b.start_date.GetData() - day0) / 60);
            b.end_position = static_cast<std::int32_t>((b.end_date.GetData() - day0) / 60);
        });
        ASSERT_EQ(static_cast<std::size_t>(row.bars.get_count()), c.values.size()) << c.what;
        EXPECT_GE(placed, row.bars.get_count()) << c.what;
        for (int i = 0; i < row.bars.get_count(); ++i) {
            const Resource_histogram_bar& b = row.bars[i];
            EXPECT_EQ(b.value, c.values[i]) << c.what << " bar " << i;
            EXPECT_EQ(b.text, std::to_string(c.values[i])) << c.what;
            EXPECT_EQ(b.start_date.GetData(), day0 + c.starts[i] * d) << c.what << " bar " << i;
            EXPECT_EQ(b.end_date.GetData(), day0 + c.ends[i] * d) << c.what << " bar " << i;
        }
    }
    // A period index of one period without load: one bar over all the fixed periods; without an
    // index or periods, none.
    Acc_period_index temporary;
    temporary.insert_period(nullptr, day0, 0, day0 + 3 * d);
    Resource_histogram_row row;
    row.bands = bands({2, 4});
    build_bars_from_period_index(row, &temporary, {day0, day0 + d, day0 + 2 * d, day0 + 3 * d}, day0 + 3 * d,
                                 {});
    ASSERT_EQ(row.bars.get_count(), 1);
    EXPECT_EQ(row.bars[0].value, 0);
    EXPECT_EQ(row.bars[0].end_date.GetData(), day0 + 3 * d);
    Resource_histogram_row none;
    Acc_period_index empty;
    build_bars_from_period_index(none, &empty, {day0, day0 + d}, day0 + d, {});
    build_bars_from_period_index(none, nullptr, {day0, day0 + d}, day0 + d, {});
    EXPECT_EQ(none.bars.get_count(), 0);
}

// Bars from an accumulator's values per time period, as it keeps them: the example of loads 3, 3, 5
// in bands 2, 4, 6 over three days; a row without bands gets none.
TEST(ResourceHistogram, BarsFromTheValuesOfTheAccumulatorsPeriods) {
    const std::int64_t d = one_day, day0 = vq_date(2027, 1, 4).GetData();
    Resource_histogram_row row;
    row.bands = bands({2, 4, 6});
    const std::vector<std::int64_t> boundaries{day0, day0 + d, day0 + 2 * d, day0 + 3 * d};
    build_bars_from_time_periods(row, boundaries, {variant(vq_number(3)), variant(3L), variant(vq_number(5))},
                                 [](Resource_histogram_bar& b) {
                                     b.start_position =
                                         static_cast<std::int32_t>(b.start_date.GetData() / 60);
                                     b.end_position = static_cast<std::int32_t>(b.end_date.GetData() / 60);
                                 });
    ASSERT_EQ(row.bars.get_count(), 2);
    EXPECT_EQ(row.bars[0].level, 4);
    EXPECT_EQ(row.bars[0].end_date.GetData(), day0 + 2 * d);
    EXPECT_EQ(row.bars[1].level, 6);
    EXPECT_EQ(row.bars[1].value, 5);
    EXPECT_EQ(row.bars[1].end_date.GetData(), day0 + 3 * d) << "the last bar ends with the last period";
    Resource_histogram_row bare;
    build_bars_from_time_periods(bare, boundaries, {variant(1L)}, {});
    EXPECT_EQ(bare.bars.get_count(), 0);
}

TEST(ResourceHistogram, BarsRunWhileTheBandStaysAndEndWithTheLastPeriod) {
    const vq_date start(2025, 3, 3);
    const Histogram_time_axis axis{start, 5, 0, 500};
    struct Case {
        const char* what;
        std::vector<double> loads;
        std::vector<std::int32_t> levels, values, start_days, end_days;
    };
    const Case cases[] = {
        {"3, 3, 5 in bands 2, 4, 6", {3, 3, 5}, {4, 6}, {3, 5}, {0, 2}, {2, 3}},
        {"one band all along", {1, 2, 2, 1}, {2}, {1}, {0}, {4}},
        {"a load beyond every band", {9, 12}, {6}, {9}, {0}, {2}},
        {"no periods", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Resource_histogram_row row;
        row.bands = bands({2, 4, 6});
        build_daily_bars(row, start, c.loads, axis);
        ASSERT_EQ(static_cast<std::size_t>(row.bars.get_count()), c.levels.size()) << c.what;
        for (int i = 0; i < row.bars.get_count(); ++i) {
            const Resource_histogram_bar& b = row.bars[i];
            EXPECT_EQ(b.level, c.levels[i]) << c.what;
            EXPECT_EQ(b.value, c.values[i]) << c.what;
            EXPECT_EQ(b.text, std::to_string(c.values[i])) << c.what;
            EXPECT_EQ(b.start_date, start + c.start_days[i] * one_day) << c.what;
            EXPECT_EQ(b.end_date, start + c.end_days[i] * one_day) << c.what;
            EXPECT_EQ(b.start_position, c.start_days[i] * 100) << c.what;
            EXPECT_EQ(b.end_position, c.end_days[i] * 100) << c.what;
        }
    }
}

TEST(ResourceHistogram, BarsAlongTheSiteRunWhileTheLoadRoundsUpAlikeAndAreNotJoined) {
    // Four periods of 100 from 1000; the axis puts 1000..1400 on 0..400.
    const Histogram_location_axis axis{1000, 1400, 0, 400};
    const auto along = [&axis](Resource_histogram_bar& bar) {
        bar.start_position = axis.position(bar.start_location);
        bar.end_position = axis.position(bar.end_location);
    };
    struct Case {
        const char* what;
        std::vector<double> loads;
        std::vector<std::int32_t> values, starts, ends;
    };
    const Case cases[] = {
        {"9.5, 10, 9.2 all round up to 10", {9.5, 10, 9.2, 3}, {9, 3}, {1000, 1300}, {1300, 1400}},
        {"equal levels but different whole loads stay apart",
         {1, 2, 2, 0},
         {1, 2, 0},
         {1000, 1100, 1300},
         {1100, 1300, 1400}},
        {"more loads than periods", {4, 4, 4, 4, 4, 4}, {4}, {1000}, {1400}},
        {"no periods", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        Resource_histogram_row row;
        row.bands = bands({2, 4, 6});
        std::vector<variant> loads;
        for (const double load : c.loads)
            loads.emplace_back(vq_number(load));
        build_bars_from_location_periods(row, 1000, 100, loads, 4, along);
        ASSERT_EQ(static_cast<std::size_t>(row.bars.get_count()), c.values.size()) << c.what;
        for (int i = 0; i < row.bars.get_count(); ++i) {
            const Resource_histogram_bar& b = row.bars[i];
            EXPECT_EQ(b.value, c.values[i]) << c.what;
            EXPECT_EQ(b.start_location, c.starts[i]) << c.what;
            EXPECT_EQ(b.end_location, c.ends[i]) << c.what;
            EXPECT_EQ(b.start_position, c.starts[i] - 1000) << c.what;
            EXPECT_EQ(b.end_position, c.ends[i] - 1000) << c.what;
        }
    }
}

TEST(ResourceHistogram, LocationPeriodsOverASpan) {
    struct Case {
        double from, to;
        std::int32_t length, start, step, count;
    };
    const Case cases[] = {
        {0, 1000, 0, 0, 50, 20},       // 1-2-5 steps: 50 is the first that needs at most 20
        {130, 480, 0, 120, 20, 18},    // rounded down to the step
        {350, 1250, 250, 250, 250, 4}, // a given length
        {500, 500, 0, 500, 1, 1},      // one place: one period
        {-200, 300, 0, -200, 50, 10},  // a negative chainage
    };
    for (const Case& c : cases) {
        const Location_periods p = location_periods_over(c.from, c.to, c.length);
        EXPECT_EQ(p.start, c.start) << c.from << ".." << c.to;
        EXPECT_EQ(p.length, c.step) << c.from << ".." << c.to;
        EXPECT_EQ(p.count, c.count) << c.from << ".." << c.to;
        EXPECT_LE(p.start, c.from);
        EXPECT_GE(p.end(), c.to);
    }
    EXPECT_EQ(location_periods_over(1, 0, 0).count, 0) << "an empty span";
    EXPECT_EQ(location_periods_over(0, 1e300, 0).count, 0) << "a span no whole number holds";
}

TEST(ResourceHistogram, JoiningTouchingBarsOfEqualLoadAndDroppingEmptyOnes) {
    const vq_date d(2025, 3, 3);
    Resource_histogram_row row;
    const auto bar = [&](int from, int to, int value, int level) {
        Resource_histogram_bar b;
        b.start_date = d + from * one_day;
        b.end_date = d + to * one_day;
        b.start_position = from;
        b.end_position = to;
        b.value = value;
        b.level = level;
        return b;
    };
    row.bars =
        array_of({bar(0, 1, 2, 2), bar(1, 2, 2, 2), bar(2, 2, 5, 6), bar(2, 3, 3, 4), bar(4, 5, 3, 4)});
    join_bars(row);
    ASSERT_EQ(row.bars.get_count(), 3);
    EXPECT_EQ(row.bars[0].end_date, d + 2 * one_day);
    EXPECT_EQ(row.bars[0].end_position, 2);
    EXPECT_EQ(row.bars[1].value, 3);
    EXPECT_EQ(row.bars[2].start_date, d + 4 * one_day) << "a gap keeps bars apart";
}

// Bars are joined where they meet on the axis: a first bar of no width stays, one of no width later
// goes, and the bars on either side of it join when their values are equal.
TEST(ResourceHistogram, BarsJoinWhereTheyMeetOnTheAxis) {
    const vq_date d(2025, 3, 3);
    Resource_histogram_row row;
    const auto bar = [&](int day, int from, int to, int value) {
        Resource_histogram_bar b;
        b.start_date = d + day * one_day;
        b.end_date = d + (day + 1) * one_day;
        b.start_position = from;
        b.end_position = to;
        b.value = b.level = value;
        return b;
    };
    row.bars =
        array_of({bar(0, 0, 0, 1), bar(1, 0, 4, 3), bar(2, 4, 4, 5), bar(3, 4, 8, 3), bar(4, 8, 9, 2)});
    join_bars(row);
    ASSERT_EQ(row.bars.get_count(), 3);
    EXPECT_EQ(row.bars[0].value, 1) << "the first bar is never removed";
    EXPECT_EQ(row.bars[1].start_position, 0);
    EXPECT_EQ(row.bars[1].end_position, 8);
    EXPECT_EQ(row.bars[1].end_date, d + 4 * one_day) << "the later bar's end date goes with its end";
    EXPECT_EQ(row.bars[2].value, 2);
}

TEST(ResourceHistogram, CapacityBandsShowNothingForNoLoadAndRedBeyondCapacity) {
    const Histogram_interval_set_ptr set = capacity_bands(3);
    ASSERT_EQ(set->get_elements_no(), 5);
    EXPECT_TRUE(is_transparent(set->get_element(0)->colour));
    EXPECT_EQ(band_level_for(0, set.get()), 0);
    EXPECT_EQ(band_level_for(2, set.get()), 2);
    EXPECT_EQ(band_level_for(4, set.get()), INT32_MAX);
    EXPECT_EQ(set->get_last()->colour, 0x2020D0u);
    EXPECT_EQ(capacity_bands(0)->get_elements_no(), 3) << "no capacity counts as one";
    EXPECT_EQ(capacity_bands(40)->get_elements_no(), 14) << "at most twelve greens";
}

TEST(HistogramGeometry, LayoutPerOrientation) {
    struct Case {
        const char* what;
        std::int32_t orientation;
        Histogram_rect whole, chart;
        std::uint32_t flags;
        int rows;
        double row_size;
        std::int32_t first_width;
        Histogram_rect plot, inner_plot, first_legend, second_legend, summary_span;
    };
    const std::uint32_t both = show_first_legend | show_second_legend;
    const Case cases[] = {
        {"time rightwards, legends outside the chart",
         0,
         {0, 0, 200, 100},
         {20, 0, 180, 100},
         both,
         2,
         10.4,
         0,
         {20, 0, 180, 79},
         {20, 0, 180, 79},
         {0, 0, 20, 100},
         {180, 0, 200, 100},
         {20, 79, 180, 100}},
        {"time leftwards",
         4,
         {0, 0, 200, 100},
         {20, 0, 180, 100},
         both,
         1,
         9.6,
         0,
         {20, 0, 180, 90},
         {20, 0, 180, 90},
         {0, 0, 20, 100},
         {180, 0, 200, 100},
         {20, 90, 180, 100}},
        {"time downwards",
         1,
         {0, 0, 100, 200},
         {0, 20, 100, 180},
         both,
         2,
         10.4,
         0,
         {0, 20, 79, 180},
         {0, 20, 79, 180},
         {0, 0, 100, 20},
         {0, 180, 100, 200},
         {79, 20, 100, 180}},
        {"time upwards, a chart beyond the holder",
         2,
         {0, 0, 100, 200},
         {0, -50, 100, 250},
         0,
         0,
         0,
         0,
         {0, 0, 100, 200},
         {0, 0, 100, 200},
         {},
         {},
         {100, -50, 100, 250}},
        {"no room: the first legend takes half an inch of the plot",
         0,
         {0, 0, 400, 100},
         {0, 0, 400, 100},
         show_first_legend,
         0,
         0,
         1270,
         {0, 0, 400, 100},
         {48, 0, 400, 100},
         {0, 0, 48, 100},
         {},
         {0, 100, 400, 100}},
        {"no room, legends outside",
         0,
         {0, 0, 400, 100},
         {0, 0, 400, 100},
         show_first_legend | legend_outside,
         0,
         0,
         1270,
         {0, 0, 400, 100},
         {0, 0, 400, 100},
         {0, 0, 0, 100},
         {},
         {0, 100, 400, 100}},
        {"a holder in no draw area without a chart area: the plot is the whole holder",
         0,
         {10, 5, 410, 105},
         {},
         show_first_legend,
         0,
         0,
         1270,
         {10, 5, 410, 105},
         {58, 5, 410, 105},
         {10, 5, 58, 105},
         {},
         {10, 105, 410, 105}},
        {"the same with time upwards",
         2,
         {0, 0, 100, 200},
         {},
         0,
         2,
         10.0,
         0,
         {0, 0, 80, 200},
         {0, 0, 80, 200},
         {},
         {},
         {80, 0, 100, 200}},
    };
    for (const Case& c : cases) {
        Histogram_geometry g;
        g.orientation = c.orientation;
        g.layout(Fixed_holder(c.whole, c.chart), c.rows, c.flags, c.row_size, c.first_width, 0);
        EXPECT_EQ(g.area, c.whole) << c.what;
        EXPECT_EQ(g.plot, c.plot) << c.what;
        EXPECT_EQ(g.inner_plot, c.inner_plot) << c.what;
        EXPECT_EQ(g.first_legend_band, c.first_legend) << c.what;
        EXPECT_EQ(g.second_legend_band, c.second_legend) << c.what;
        EXPECT_EQ(g.summary_span, c.summary_span) << c.what;
    }
}

// In a draw area the chart area's far start corner is the origin: the spans along a horizontal time
// axis are measured from it, and the first interval starts where the chart puts the first boundary.
TEST(HistogramGeometry, InADrawAreaTheChartAreaHasItsOrigin) {
    class Drawn_holder : public Fixed_holder {
    public:
        using Fixed_holder::Fixed_holder;
        CDrawArea* get_draw_area() const override { return &area; }
        mutable CDrawArea area;
    };
    struct Case {
        const char* what;
        std::int32_t orientation;
        Histogram_rect whole, chart;
        Histogram_point origin;
        Histogram_rect plot, plot_span, summary_span, summary_in_area;
        // The first boundary where the chart puts it, as the frame keeps it, and where it is drawn.
        std::int32_t first_offset;
        Histogram_point first_start;
    };
    const Case cases[] = {
        {"time rightwards",
         0,
         {0, 0, 400, 100},
         {50, 0, 350, 100},
         {50, 0},
         {50, 0, 350, 80},
         {0, 0, 300, 80},
         {0, 80, 300, 100},
         {50, 80, 350, 100},
         120,
         {120, 0}},
        {"time leftwards",
         4,
         {0, 0, 400, 100},
         {50, 0, 350, 100},
         {350, 0},
         {50, 0, 350, 80},
         {-300, 0, 0, 80},
         {-300, 80, 0, 100},
         {50, 80, 350, 100},
         -120,
         {120, 0}},
        {"time downwards: the spans keep the holder's coordinates",
         1,
         {0, 0, 100, 400},
         {0, 50, 100, 350},
         {0, 50},
         {0, 50, 80, 350},
         {0, 50, 80, 350},
         {80, 50, 100, 350},
         {80, 50, 100, 350},
         120,
         {0, 120}},
        {"time upwards",
         2,
         {0, 0, 100, 400},
         {0, 50, 100, 350},
         {0, 350},
         {0, 50, 80, 350},
         {0, 50, 80, 350},
         {80, 50, 100, 350},
         {80, 50, 100, 350},
         -120,
         {0, 120}},
    };
    for (const Case& c : cases) {
        Histogram_geometry g;
        g.orientation = c.orientation;
        g.layout(Drawn_holder(c.whole, c.chart), 2, 0, 10.0, 0, 0);
        EXPECT_EQ((Histogram_point{g.origin_x, g.origin_y}), c.origin) << c.what;
        EXPECT_EQ(g.plot, c.plot) << c.what;
        EXPECT_EQ(g.plot_span, c.plot_span) << c.what;
        EXPECT_EQ(g.summary_span, c.summary_span) << c.what;
        EXPECT_EQ(g.in_area(g.summary_span), c.summary_in_area) << c.what;
        EXPECT_EQ(g.interval_start(g.plot, c.first_offset), c.first_start) << c.what;
    }
    {
        // In a draw area an empty chart area is taken as it is: the histogram has no plot yet.
        Histogram_geometry g;
        g.orientation = 0;
        g.layout(Drawn_holder({0, 0, 400, 100}, {}), 0, 0, 0.0, 0, 0);
        EXPECT_EQ(g.plot.width(), 0);
    }
    // Without a draw area there is no origin: the first interval starts at the plot's start plus its
    // offset.
    Histogram_geometry g;
    g.orientation = 0;
    g.layout(Fixed_holder({0, 0, 400, 100}, {50, 0, 350, 100}), 0, 0, 0.0, 0, 0);
    EXPECT_EQ((Histogram_point{g.origin_x, g.origin_y}), (Histogram_point{0, 0}));
    EXPECT_EQ(g.plot_span, (Histogram_rect{50, 0, 350, 100}));
    EXPECT_EQ(g.interval_start(g.plot, 20), (Histogram_point{70, 0}));
}

TEST(HistogramGeometry, CornersVectorsAndUnknownOrientations) {
    const Histogram_rect r{10, 20, 110, 70};
    struct Case {
        std::int32_t orientation;
        Histogram_point time, fall, far_start, base_end;
        std::int32_t time_length;
    };
    const Case cases[] = {
        {0, {1, 0}, {0, 1}, {10, 20}, {110, 70}, 100},
        {4, {-1, 0}, {0, 1}, {110, 20}, {10, 70}, 100},
        {1, {0, 1}, {1, 0}, {10, 20}, {110, 70}, 50},
        {2, {0, -1}, {1, 0}, {10, 70}, {110, 20}, 50},
    };
    for (const Case& c : cases) {
        Histogram_geometry g;
        g.set_orientation(c.orientation);
        EXPECT_EQ((Histogram_point{g.time_dx, g.time_dy}), c.time) << c.orientation;
        EXPECT_EQ((Histogram_point{g.fall_dx, g.fall_dy}), c.fall) << c.orientation;
        EXPECT_EQ(g.far_start_corner(r), c.far_start) << c.orientation;
        EXPECT_EQ(g.base_end_corner(r), c.base_end) << c.orientation;
        EXPECT_EQ(g.time_axis_length(r), c.time_length) << c.orientation;
        // Positions along time and along the values: x and y when time runs across, y and x else.
        const bool across = c.time_length == 100;
        Histogram_point p{3, 8};
        EXPECT_EQ(g.time_position(p), across ? 3 : 8) << c.orientation;
        EXPECT_EQ(g.value_position(p), across ? 8 : 3) << c.orientation;
        g.set_time_position(p, 5);
        g.set_value_position(p, 6);
        EXPECT_EQ(p, across ? (Histogram_point{5, 6}) : (Histogram_point{6, 5})) << c.orientation;
    }
    Histogram_geometry g;
    g.set_orientation(1);
    g.set_orientation(3);
    Histogram_point q{3, 8};
    EXPECT_EQ(g.time_position(q) + g.value_position(q), 0);
    g.set_time_position(q, 5);
    EXPECT_EQ(q, (Histogram_point{3, 8})) << "an unknown orientation sets nothing";
    EXPECT_EQ(g.orientation, 3);
    EXPECT_EQ((Histogram_point{g.time_dx, g.time_dy}), (Histogram_point{0, 1})) << "vectors kept";
    EXPECT_EQ(g.far_start_corner(r), (Histogram_point{}));
    EXPECT_EQ(g.value_axis_length(r), 0);
    const Histogram_rect before = g.plot;
    g.layout(Fixed_holder(r, r), 0, 0, 0, 0, 0);
    EXPECT_EQ(g.plot, before) << "an unknown orientation lays nothing out";
}

TEST(ResourceHistogramPainter, FontHeightAndBarsInTheirBandColours) {
    EXPECT_EQ(histogram_font_height(8, 96, 1.0), -11);
    EXPECT_EQ(histogram_font_height(10, 120, 2.0), -34);

    Resource_histogram_data data;
    data.display_flags = 0;
    data.background_color = 0xFFFFFF;
    data.geometry.set_orientation(0);
    data.geometry.layout(Fixed_holder({0, 0, 100, 40}, {0, 0, 100, 40}), 0, 0, 0, 0, 0);
    Resource_histogram_row row;
    row.bands = bands({2});
    Resource_histogram_bar green;
    green.colour = 0x00C000;
    green.level = 2;
    green.start_position = 10;
    green.end_position = 50;
    Resource_histogram_bar none = green;
    none.colour = transparent_colour;
    none.start_position = 50;
    none.end_position = 90;
    row.bars = array_of({green, none});
    data.rows.insert_at(row);
    Resource_histogram_row without_bands = row; // never drawn
    without_bands.bands.reset();
    data.rows.insert_at(without_bands);

    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 100, 40};
    CDC dc;
    dc.Attach(page.dc());
    paint_resource_histogram(dc, data);
    EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 12, 5), 0x00C000u) << "the bar of the first row";
    EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 60, 5), 0xFFFFFFu) << "a transparent band paints nothing";
    EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 12, 30), 0xFFFFFFu) << "a row without bands stays empty";
    EXPECT_EQ(GetPixel(dc.GetSafeHdc(), 12, 1), 0xFFFFFFu) << "the bar leaves a margin of its row";
}

// Bars are laid out along the time axis whatever its direction, touching bars of one colour show as
// one, and gaps show the background or, with a transparent one, what was there before.
TEST(ResourceHistogramPainter, BarsAlongEachTimeAxisAndGapsPerBackground) {
    struct Case {
        int orientation;
        std::uint32_t background;
        POINT bar, gap;
        COLORREF gap_colour;
    };
    // The plot is 100 x 100, one row: bars at 10-30 and 30-40 (green), a gap, 60-80 (red).
    const Case cases[] = {
        {0, 0xFFFFFF, {15, 50}, {50, 50}, 0xFFFFFF},
        {0, transparent_colour, {35, 50}, {50, 50}, 0x123456},
        {1, 0xFFFFFF, {50, 15}, {50, 50}, 0xFFFFFF},
        {1, transparent_colour, {50, 35}, {50, 50}, 0x123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Resource_histogram_data data;
        data.display_flags = 0x400 | 0x20; // no grid lines, no texts
        data.background_color = c.background;
        data.geometry.set_orientation(c.orientation);
        data.geometry.layout(Fixed_holder({0, 0, 100, 100}, {0, 0, 100, 100}), 0, 0, 0, 0, 0);
        Resource_histogram_row row;
        row.bands = bands({2});
        const auto bar = [](std::int32_t from, std::int32_t to, std::uint32_t colour) {
            Resource_histogram_bar b;
            b.colour = colour;
            b.level = 2;
            b.start_position = from;
            b.end_position = to;
            return b;
        };
        row.bars = array_of({bar(10, 30, 0x00C000), bar(30, 40, 0x00C000), bar(40, 60, transparent_colour),
                             bar(60, 80, 0x0000C0)});
        data.rows.insert_at(row);

        const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 100, 100};
        CDC dc;
        dc.Attach(page.dc());
        const RECT all{0, 0, 100, 100};
        dc.FillSolidRect(&all, 0x123456);
        paint_resource_histogram(dc, data);
        EXPECT_EQ(GetPixel(dc.GetSafeHdc(), c.bar.x, c.bar.y), 0x00C000u);
        EXPECT_EQ(GetPixel(dc.GetSafeHdc(), c.gap.x, c.gap.y), c.gap_colour);
    }
}
