// The cost histograms: series of values per interval, their flags and scales, and the record a cost
// histogram is measured into from a project's items.
#pragma once

#include "histograms/Histogram_geometry.h"
#include "histograms/Resource_histogram.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/variant.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CDC;
class qItem;

namespace histograms {

// Series flags.
enum Histogram_series_flag : std::uint32_t {
    shown_in_chart = 0x1,
    shown_in_summary = 0x2,
    group_total = 0x4,
    summary_value = 0x8, // cumulated values, drawn against the summary scale
    balance = 0x10,
    stops_at_last = 0x20,
    fill_under_line = 0x40,
};

// One value per interval, drawn as bars (value kind 1) or a line (2).
struct Histogram_series {
    std::uint32_t color = 0;
    std::uint32_t second_color = 0;             // a balance below zero
    std::uint32_t summary_color = 0;            // in the summary strip and the legend
    std::uint32_t summary_background_color = 0; // behind it in the summary strip
    std::uint32_t pattern_color = 0;
    vq_string label;
    std::int32_t line_style = 0; // a pen style
    std::int32_t line_width = 1;
    dynamic_array<variant> values{};        // one per interval
    dynamic_array<variant> second_values{}; // group sums over their factor, balance sums
    dynamic_array<std::int32_t> lengths{};  // device length of each value
    std::int32_t value_kind = 0;
    std::int32_t group = 0;
    std::uint32_t flags = shown_in_chart | shown_in_summary;
    std::int32_t last_interval = -1; // read only with stops_at_last
    std::int32_t column = 0;         // the presentation's column the series comes from
    std::int32_t expression_set = 0; // and that column's expression set
    std::int32_t pattern = 0;        // 1-6 hatches over the colour, 0 none
    bool extra_flag = false;         // the column's yes/no expression 73, carried along

    // Value i as a double: 0 past the values and for a value without one.
    double value(std::size_t i) const;
};

// Display flags of a cost record beside those of the layout.
enum Cost_display_flag : std::uint32_t {
    custom_y_axis = 0x1,
    show_group_summary = 0x10,
    suppress_zero_values = 0x20,
    some_line_filled = 0x40,
    show_currency = 0x100,
    custom_summary_y_axis = 0x200,
    hide_grid_lines = 0x400,
    rotate_texts = 0x1000,
    relative_s_curve = 0x2000,
    bars_on_top = 0x4000,
};

struct Cost_histogram_data {
    Histogram_geometry geometry;
    std::int32_t zero_line_offset = 0;  // from the base side of the plot
    std::int32_t value_step_length = 0; // one grid step, device units
    std::int32_t first_interval_offset = 0;
    variant value_step; // one grid step, value units (a decimal)
    double units_per_device_unit = 0;
    dynamic_array<std::int32_t> interval_lengths{};
    const Histogram_holder* holder = nullptr; // the frame's holder, not owned
    std::uint8_t group_marks[2] = {0, 0};     // value groups 1 (add) and 2 (subtract) have series
    std::uint32_t grouping_flags = 0; // 0x1 stacking; 0x2 groups side by side, 0x4 opposed, 0x8 balance
    std::uint32_t display_flags = 0;
    vq_string name;
    vq_string format_string;        // a number pattern for the summary cells, e.g. "#,##0.00"
    vq_string legend_format_string; // the legends' number pattern; the format string without one
    vq_string font_name;            // set with the settings
    std::int32_t font_size = 8;
    std::int32_t font_bold = 0, font_italic = 0, font_underline = 0;
    // Side legends in hundredths of a millimetre.
    std::int32_t left_legend_width = 0, right_legend_width = 0;
    variant custom_max, custom_min; // the custom value-axis bounds (empty: none given)
    variant custom_summary_max, custom_summary_min;
    std::int32_t grid_lines_number = 5;
    double label_size = 0; // the thickness of one summary row, device units
    std::uint32_t background_color = 0xFFFFFF, grid_line_color = 0xD0D0D0;
    std::uint32_t legend_text_color = 0x000000;
    std::uint32_t balance_value_color = 0, balance_second_color = 0x0000FF, balance_legend_color = 0;
    std::int32_t balance_value_kind = 0;
    vq_string add_group_label, subtract_group_label;
    // The top and bottom legends' widths are kept, not used.
    std::int32_t top_legend_width = 0, bottom_legend_width = 0;
    vq_string balance_bar_label, balance_bar_summary_label, balance_line_label, balance_line_summary_label;
    vq_string currency_symbol;
    vq_number divisor = vq_number(0.0, 2);       // values are shown divided by it; 0 shows them as they are
    vq_number summary_scale = vq_number(1.0, 2); // the summary axis's values per value of the chart's axis
    std::int32_t balance_series_count = 1;       // at least 1
    double bar_width_ratio = 0.8;
    dynamic_array<Histogram_series> series{};

    void set_bar_width_ratio(double ratio) noexcept { bar_width_ratio = ratio; }
    void set_background_color(std::uint32_t c) noexcept { background_color = c; }
    void set_grid_line_color(std::uint32_t c) noexcept { grid_line_color = c; }
    void set_legend_text_color(std::uint32_t c) noexcept { legend_text_color = c; }
    // Kept with two decimals.
    void set_divisor(double d) { divisor = vq_number(d, 2); }
    void clear_group_marks() noexcept { group_marks[0] = group_marks[1] = 0; }
    // Groups 1 and 2 only: another number marks nothing.
    void mark_group(std::int32_t g) noexcept {
        if (g == 1 || g == 2)
            group_marks[g - 1] = 1;
    }
    bool is_group_marked(std::int32_t g) const noexcept {
        return (g == 1 || g == 2) && group_marks[g - 1] != 0;
    }

    // The number of series; those drawn as bars (value kind 1), as lines (2), in the chart, in the
    // summary strip.
    int series_count() const noexcept { return series.get_count(); }
    int count_bar_series() const noexcept {
        return count_series([](const Histogram_series& s) { return s.value_kind == 1; });
    }
    int count_line_series() const noexcept {
        return count_series([](const Histogram_series& s) { return s.value_kind == 2; });
    }
    int count_chart_series() const noexcept {
        return count_series([](const Histogram_series& s) { return (s.flags & shown_in_chart) != 0; });
    }
    int count_summary_series() const noexcept {
        return count_series([](const Histogram_series& s) { return (s.flags & shown_in_summary) != 0; });
    }
    void set_balance_series_count(std::int32_t n) noexcept { balance_series_count = n; }
    // The summary scale, 1 where it is 0.
    vq_number summary_scale_or_one() const noexcept {
        return summary_scale.IsZero() ? vq_number(1.0, 2) : summary_scale;
    }
    // The number of values of the first series; 0 without series.
    int interval_count() const noexcept;
    // 0 past either count.
    std::int32_t interval_length(int i) const noexcept;
    void set_grid_lines_number(std::int32_t n) noexcept { grid_lines_number = n < 1 ? 1 : n; }

    // The largest value of the series (the group totals only when asked) and the smallest value of
    // those that are no group totals; 0 without values.
    // Values of a kind the comparisons have no rule for raise variant error 50.
    variant max_value(bool include_grouped) const;
    variant min_value() const;
    // Measures the value labels in the record's font on `dc` (16 without one) into `label_size`, the
    // thickness of a summary row, then lays the histogram out in its holder with a summary row per
    // series shown in the summary.
    void layout(CDC* dc);
    // The extremes the value axis covers, by the grouping: the group totals (grouped side by side or
    // opposed), the balance series (balance), the series that are no totals (no stacking: cumulated
    // series count for the maximum only when no other series does), the sum of the group totals'
    // extremes (stacking). Totals and balances are read by their values, or, as the axis reads them,
    // their second values (cumulated series over the summary scale); the minimum always reads those.
    // Each result is one of the values as it is, or a sum of them, with the undefined and read-only
    // marks of its addends.
    variant max_stacked_value(bool use_values) const;
    variant min_stacked_value() const;
    // Bounds of the value axis on whole grid steps of a 1-2-5 size; with a custom axis only rounded up
    // (down) to whole units. Each keeps the kind and the marks of the value it rounds.
    variant round_axis_maximum(const variant& v) const;
    variant axis_maximum() const { return round_axis_maximum(max_stacked_value(false)); }
    variant axis_minimum() const;
    double nice_axis_value(double v) const noexcept;
    // The ratio of the cumulated series' axis to the chart axis: at least 1, recorded in the record.
    double compute_summary_scale();
    // With a custom summary axis only (no custom chart axis): the custom summary maximum over the
    // chart axis maximum, 1 where that is 0; recorded in the record. Otherwise the scale as it is.
    double custom_summary_scale();
    // Where the zero line meets the start of the time axis.
    Histogram_point zero_line_start() const noexcept;

    // The value scale over the plot's value axis between the axis bounds (or those given), then every
    // series' lengths.
    // An undefined bound counts as 0.
    void compute_value_scale() { compute_value_scale(axis_maximum().ToDouble(), axis_minimum().ToDouble()); }
    void compute_value_scale(double max, double min);
    void compute_series_lengths();

    // The number of series in the summary strip, and the thickness of one of its rows.
    int summary_row_count() const noexcept { return count_summary_series(); }
    double summary_row_thickness() const noexcept;
    // A value as the legends and the summary cells write it: divided by the divisor, with at most two
    // decimals and grouped thousands, then with the currency symbol and the share of the histogram's
    // maximum as the display flags ask.
    std::string format_value(double v, bool cell) const;
    // What a summary cell shows of a value, in the value's own kind: its share of the maximum in per
    // cent (with the relative S-curve flag; 0 without a maximum), divided by the divisor; and that as
    // the cell's number text, "%" after a share.
    variant cell_value(const variant& v) const;
    std::string cell_text(double shown) const;

private:
    template <class Pred> int count_series(Pred pred) const noexcept {
        int n = 0;
        for (const Histogram_series& s : series)
            n += pred(s) ? 1 : 0;
        return n;
    }
};

// Bar width b and offset g of side-by-side bars of `bars` series in an interval of length L.
std::pair<std::int32_t, std::int32_t> side_by_side_slot(std::int32_t length, int bars, double ratio) noexcept;

// Per series (by its place among the definitions), the values the histogram's values script gave per
// period.
struct Project_costs {
    std::vector<double> planned; // one per period: how many there are
    std::vector<std::vector<double>> scripted;
    std::size_t periods() const noexcept { return planned.size(); }
};

// What a cost series accumulates, by the text of its accumulator expression: "PlannedCost",
// "EarnedCost" or "Script", the values the histogram's values script gives it (any case); nothing for
// another text.
enum class Cost_accumulation { none, planned, earned, script };
Cost_accumulation cost_accumulation_of(std::string_view text) noexcept;

// A series as a presentation defines it: what it accumulates and how it shows.
struct Cost_series_definition {
    Cost_accumulation accumulation = Cost_accumulation::planned;
    Histogram_series look; // everything but the values
};
// Values per period of the entries of a series: each value spread over the periods its interval lies
// across in proportion to the length in each; an interval of no length puts it in the period holding
// it. `boundaries` holds one more than the periods.
struct Interval_value {
    double from, to, value;
};
std::vector<double> values_over_periods(const std::vector<Interval_value>& entries,
                                        const std::vector<double>& boundaries);
} // namespace histograms
