// The values of a cost histogram's series: accumulated memory and period indexes into values per
// interval, the group totals and the balance series.
#include "histograms/Cost_histogram_values.h"
#include "histograms/tests/series_values.h"

#include "vqkernel/dataset/accumulator.h"

#include "vqcore/vq_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace histograms;
using histograms::testing::array_of;
using histograms::testing::doubles;
using histograms::testing::numbers;

namespace {

Histogram_series series_of(std::int32_t kind, std::int32_t group, const std::vector<double>& values,
                           std::uint32_t flags = shown_in_chart | shown_in_summary) {
    Histogram_series s;
    s.value_kind = kind;
    s.group = group;
    s.flags = flags;
    s.values = numbers(values);
    return s;
}

bool without_value(const variant& v) {
    return v.IsEmpty();
}

} // namespace

// One value per period from the accumulator's memory: empty ones are 0, the opposed subtract group is
// negated, summary series sum up.
TEST(CostSeriesValues, MemoryGivesOneValuePerPeriod) {
    const std::vector<variant> three_empty_four{variant(3), variant(), variant(4)};
    const std::vector<variant> one_two_three{variant(1), variant(2), variant(3)};
    const std::vector<variant> five_seven{variant(5), variant(7)};
    struct Case {
        const char* what;
        const std::vector<variant>* memory;
        int periods;
        std::int32_t group;
        std::uint32_t flags, grouping;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"an empty value is 0", &three_empty_four, 3, 1, shown_in_chart, 0, {3, 0, 4}},
        {"a summary series sums up", &one_two_three, 3, 1, summary_value, 0, {1, 3, 6}},
        {"the opposed subtract group negated", &five_seven, 2, 2, shown_in_chart, 0x4, {-5, -7}},
        {"the add group as it is", &five_seven, 2, 1, shown_in_chart, 0x4, {5, 7}},
        {"groups side by side keep their signs", &five_seven, 2, 2, shown_in_chart, 0x2, {5, 7}},
        {"opposed and summed", &one_two_three, 3, 2, summary_value, 0x4, {-1, -3, -6}},
        {"memory shorter than the periods", &five_seven, 3, 0, shown_in_chart, 0, {5, 7, 0}},
        {"no memory", nullptr, 2, 0, shown_in_chart, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        Histogram_series s = series_of(1, c.group, {99}, c.flags);
        fill_series_from_memory(s, c.memory, c.periods, c.grouping);
        EXPECT_EQ(doubles(s.values), c.values) << c.what;
        for (const variant& v : s.values)
            EXPECT_EQ(v.GetType(), variant::vt_long) << c.what << ": whole numbers stay whole";
    }
}

// Adding by kind: decimals, time spans and texts add; a kind without addition raises error 50; the
// marker flags of the value added carry over.
TEST(CostSeriesValues, AddingByKindKeepsMarkersAndRefusesOtherKinds) {
    Histogram_series summed = series_of(1, 1, {}, summary_value);
    append_period_value(summed, variant(vq_number(1.5, 2)));
    append_period_value(summed, variant(vq_number(2.25, 2)));
    EXPECT_EQ(doubles(summed.values), (std::vector<double>{1.5, 3.75}));

    variant marked(2);
    marked.SetFlag(variant::flag_readonly);
    variant v(3);
    add_by_kind(v, marked);
    EXPECT_EQ(v.ToLong(), 5);
    EXPECT_TRUE(v.IsFlagOn(variant::flag_readonly));

    variant empty;
    add_by_kind(empty, variant(7));
    EXPECT_EQ(empty.ToLong(), 7) << "an empty value takes the one added";

    variant total(1);
    try {
        add_by_kind(total, variant(true));
        ADD_FAILURE() << "a boolean adds";
    } catch (const variant_error& e) {
        EXPECT_EQ(e.code(), variant_error::type_mismatch);
    }

    EXPECT_EQ(long_minus_value(0, variant(vq_number(2.5, 2))).ToDouble(), -2.5);
    EXPECT_EQ(long_times_value(-1, variant(4)).ToLong(), -4);
}

// A period index: per day the largest load starting in it, else the one carried from before.
TEST(CostSeriesValues, PeriodIndexGivesTheLoadOfEachPeriod) {
    Data_accumulator_definition definition;
    const std::int64_t day = vq_date::minutes_per_day;
    const std::int64_t first = vq_date(2027, 3, 1).GetData();
    ASSERT_TRUE(
        definition.set_time_periods(first, first + 3 * day - 1, Data_accumulator_definition::unit_day, 1));
    ASSERT_EQ(definition.get_time_periods_no(), 3);
    Cost_histogram_data data;

    Acc_period_index index;
    index.insert_period(nullptr, first, 5, first + 2 * day);
    index.insert_period(nullptr, first + 2 * day, 8, first + 3 * day);
    Histogram_series s = series_of(1, 2, {});
    fill_series_from_period_index(s, definition, data, &index);
    EXPECT_EQ(doubles(s.values), (std::vector<double>{5, 5, 8}));
    EXPECT_EQ(s.values[0].GetType(), variant::vt_number) << "loads are decimals";

    data.grouping_flags = 0x4;
    s.flags = summary_value;
    s.values.remove_all();
    fill_series_from_period_index(s, definition, data, &index);
    EXPECT_EQ(doubles(s.values), (std::vector<double>{-5, -10, -18})) << "opposed and summed";

    Acc_period_index empty;
    Histogram_series none = series_of(1, 1, {});
    fill_series_from_period_index(none, definition, data, &empty);
    EXPECT_TRUE(none.values.get_count() == 0) << "an index without periods";
    fill_series_from_period_index(none, definition, data, nullptr);
    EXPECT_TRUE(none.values.get_count() == 0) << "no index";
}

// Loads from the kernel's merged period index over three days: per day the highest load starting in it,
// else the one holding where the day starts. An entry starting on a day's end belongs to the next day;
// where the merged index has no entry (the kernel drops the spans without load) there is no load.
TEST(CostSeriesValues, PeriodIndexStepsRiseFallAndStopWhereTheIndexDoes) {
    constexpr std::int64_t hour = 60, day = vq_date::minutes_per_day;
    const std::int64_t first = vq_date(2027, 3, 1).GetData();
    Data_accumulator_definition definition;
    ASSERT_TRUE(
        definition.set_time_periods(first, first + 3 * day - 1, Data_accumulator_definition::unit_day, 1));
    ASSERT_EQ(definition.get_period_boundaries().back(), first + 3 * day);
    const Cost_histogram_data data;
    struct Entry {
        std::int64_t from, to;
        double load;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        std::vector<double> values;
    };
    const Case cases[] = {
        {"a rise at a day's end", {{0, day, 5}, {day, 3 * day, 8}}, {5, 8, 8}},
        {"a fall at a day's end", {{0, day, 8}, {day, 3 * day, 5}}, {8, 5, 5}},
        {"a gap of a day", {{0, day, 5}, {2 * day, 3 * day, 8}}, {5, 0, 8}},
        {"the load ends before the last day", {{0, 2 * day, 5}}, {5, 5, 0}},
        {"touching entries of one load", {{0, day, 4}, {day, 2 * day, 4}}, {4, 4, 0}},
        {"overlapping entries add up", {{0, 2 * day, 3}, {day, 3 * day, 4}}, {3, 7, 4}},
        {"a peak inside a day",
         {{day + 6 * hour, day + 12 * hour, 9}, {day + 12 * hour, 3 * day, 2}},
         {0, 9, 2}},
        {"a gap inside a day", {{0, 12 * hour, 6}, {day + 12 * hour, 3 * day, 1}}, {6, 1, 1}},
        {"a load holding from before the first day", {{-day, day, 5}}, {5, 0, 0}},
        {"a load starting on the last day's end", {{0, day, 2}, {3 * day, 4 * day, 9}}, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        Acc_period_index index;
        for (const Entry& e : c.entries)
            index.insert_period(nullptr, first + e.from, e.load, first + e.to);
        Histogram_series s = series_of(1, 1, {});
        fill_series_from_period_index(s, definition, data, &index);
        EXPECT_EQ(doubles(s.values), c.values) << c.what;
    }
}

// The add-group and subtract-group totals: per interval the sums of their groups' values and, second,
// of the values over their factor; shown in the summary strip only with "show group summary", without
// the balance grouping and for a marked group.
TEST(CostSeriesValues, GroupTotalsSumEachGroup) {
    struct Case {
        const char* what;
        std::uint32_t display, grouping;
        bool shown;
    };
    const Case cases[] = {
        {"no group summary", 0, 0, false},
        {"group summary", show_group_summary, 0x2, true},
        {"group summary with the balance", show_group_summary, 0x8, false},
    };
    for (const Case& c : cases) {
        Cost_histogram_data d;
        d.display_flags = c.display;
        d.grouping_flags = c.grouping;
        d.add_group_label = "Entrate";
        d.subtract_group_label = "Uscite";
        d.legend_text_color = 0x112233;
        d.background_color = 0xEEEEEE;
        d.series = array_of<Histogram_series>({series_of(1, 1, {2, 1}), series_of(2, 1, {3, 1}),
                                               series_of(1, 2, {4, 2}), series_of(1, 0, {100, 100})});
        d.mark_group(1);
        d.mark_group(2);
        append_group_totals(d, 2);
        ASSERT_EQ(d.series.get_count(), 6) << c.what;
        const Histogram_series& add = d.series[4];
        const Histogram_series& take = d.series[5];
        EXPECT_EQ(doubles(add.values), (std::vector<double>{5, 2})) << c.what;
        EXPECT_EQ(doubles(take.values), (std::vector<double>{4, 2})) << c.what;
        EXPECT_EQ(doubles(add.second_values), (std::vector<double>{5, 2})) << c.what;
        EXPECT_EQ(add.label, "Entrate");
        EXPECT_EQ(take.label, "Uscite");
        EXPECT_EQ(add.color, 0x112233u);
        EXPECT_EQ(add.summary_color, 0x112233u);
        EXPECT_EQ(take.summary_background_color, 0xEEEEEEu);
        EXPECT_EQ(add.value_kind, 0);
        EXPECT_EQ(add.group, 0);
        const std::uint32_t flags = group_total | (c.shown ? shown_in_summary : 0u);
        EXPECT_EQ(add.flags, flags) << c.what;
        EXPECT_EQ(take.flags, flags) << c.what;
    }

    // A summary series counts over the summary scale in the second values; a group without series
    // sums nothing and has no values.
    Cost_histogram_data d;
    d.display_flags = custom_y_axis | custom_summary_y_axis | show_group_summary;
    d.custom_max = variant(100);
    d.custom_summary_max = variant(300);
    d.series = array_of<Histogram_series>(
        {series_of(1, 1, {300}, shown_in_chart | summary_value), series_of(1, 1, {50})});
    d.mark_group(1);
    append_group_totals(d, 1);
    EXPECT_EQ(d.summary_scale, vq_number(3));
    ASSERT_EQ(d.series.get_count(), 4);
    EXPECT_EQ(doubles(d.series[2].values), (std::vector<double>{350}));
    EXPECT_EQ(doubles(d.series[2].second_values), (std::vector<double>{150}));
    ASSERT_EQ(d.series[3].values.get_count(), 1);
    EXPECT_TRUE(without_value(d.series[3].values[0]));
    EXPECT_EQ(d.series[3].flags, group_total) << "an unmarked group is not in the summary";
}

// The balance of the add group (+) and the subtract group (-) per interval, one series per slot.
TEST(CostSeriesValues, BalanceSeriesBySlot) {
    Cost_histogram_data d;
    d.balance_bar_label = "Saldo";
    d.balance_bar_summary_label = "Saldo cumulato";
    d.balance_line_label = "Saldo linea";
    d.balance_second_color = 0x0000FF;
    d.balance_legend_color = 0x00AA00;
    d.background_color = 0xF0F0F0;
    d.summary_scale = 2;

    // Bars of both groups, no summary values: slot 0, the first contributor's look.
    d.series = array_of<Histogram_series>({series_of(1, 1, {10, 20}), series_of(1, 2, {4, 25})});
    d.series[0].color = 0x123456;
    d.series[0].pattern = 3;
    d.series[0].pattern_color = 0x654321;
    d.series[1].color = 0xABCDEF;
    build_balance_series(d, 2);
    ASSERT_EQ(d.series.get_count(), 3);
    const Histogram_series& b = d.series[2];
    EXPECT_EQ(doubles(b.values), (std::vector<double>{6, -5}));
    EXPECT_EQ(doubles(b.second_values), (std::vector<double>{6, -5}));
    EXPECT_EQ(b.label, "Saldo");
    EXPECT_EQ(b.flags, shown_in_chart | balance);
    EXPECT_EQ(b.color, 0x123456u);
    EXPECT_EQ(b.pattern, 3);
    EXPECT_EQ(b.pattern_color, 0x654321u);
    EXPECT_EQ(b.second_color, 0x0000FFu);
    EXPECT_EQ(b.summary_color, 0x00AA00u);
    EXPECT_EQ(b.summary_background_color, 0xF0F0F0u);
    EXPECT_EQ(d.balance_series_count, 1);

    // The same as summary values: slot 1, second values over the summary scale.
    for (const std::uint32_t shown : {0u, static_cast<std::uint32_t>(show_group_summary)}) {
        d.display_flags = shown;
        d.series = array_of<Histogram_series>({series_of(1, 1, {10, 20}, shown_in_chart | summary_value),
                                               series_of(1, 2, {4, 25}, shown_in_chart | summary_value)});
        build_balance_series(d, 2);
        ASSERT_EQ(d.series.get_count(), 3);
        EXPECT_EQ(d.series[2].label, "Saldo cumulato");
        EXPECT_EQ(doubles(d.series[2].values), (std::vector<double>{6, -5}));
        EXPECT_EQ(doubles(d.series[2].second_values), (std::vector<double>{3, -2.5}));
        EXPECT_EQ(d.series[2].flags, shown ? 0x1Bu : 0x19u);
    }
    d.display_flags = 0;

    // A subtract-group line alone: slot 2, negated.
    d.series = array_of<Histogram_series>({series_of(2, 2, {3, 4})});
    build_balance_series(d, 2);
    ASSERT_EQ(d.series.get_count(), 2);
    EXPECT_EQ(d.series[1].label, "Saldo linea");
    EXPECT_EQ(d.series[1].value_kind, 2);
    EXPECT_EQ(doubles(d.series[1].values), (std::vector<double>{-3, -4}));

    // The subtract group's bar first: its look.
    d.series = array_of<Histogram_series>({series_of(1, 2, {1}), series_of(1, 1, {5})});
    d.series[0].color = 0xABCDEF;
    build_balance_series(d, 1);
    EXPECT_EQ(d.series[d.series.get_count() - 1].color, 0xABCDEFu);
    EXPECT_EQ(doubles(d.series[d.series.get_count() - 1].values), (std::vector<double>{4}));

    // A line, then a bar: in the order of their first use; groups 0 and 3 and the totals count for
    // nothing; a series that ends early leaves its slot without a value.
    d.series =
        array_of<Histogram_series>({series_of(2, 1, {1, 2}), series_of(1, 1, {7}), series_of(1, 0, {50, 50}),
                                    series_of(1, 3, {50, 50}), series_of(1, 1, {50, 50}, group_total)});
    build_balance_series(d, 2);
    ASSERT_EQ(d.series.get_count(), 7);
    EXPECT_EQ(d.series[5].value_kind, 2);
    EXPECT_EQ(doubles(d.series[5].values), (std::vector<double>{1, 2}));
    EXPECT_EQ(d.series[6].value_kind, 1);
    ASSERT_EQ(d.series[6].values.get_count(), 2);
    EXPECT_EQ(d.series[6].values[0].ToLong(), 7);
    EXPECT_TRUE(without_value(d.series[6].values[1]));
    EXPECT_EQ(d.balance_series_count, 2);

    // Nothing to balance: no series, and the count stays.
    d.series = array_of<Histogram_series>({series_of(1, 0, {1, 2})});
    build_balance_series(d, 2);
    EXPECT_EQ(d.series.get_count(), 1);
    EXPECT_EQ(d.balance_series_count, 2);
}
