// Painting a measured cost histogram on a device context.
#pragma once

#include "histograms/Histogram_engines.h"

#include "win32/win32_gdi.h"

#include <cstdint>
#include <utility>

class CDC;

namespace histograms {

// Paints a measured cost record with time to the right: grid lines every value step from the zero
// line, the bar series side by side in each interval (a series that stops at the report date leaves
// the later intervals empty), the line series through the middles of the intervals, the value labels in
// the first legend and, scaled by the summary scale, in the second.
void paint_cost_histogram(CDC& dc, const Cost_histogram_data& data);

// The cost painter's pass, as the cost engine builds it: the record painted within the context's clip,
// each step within its own rectangle of the geometry as well. In order: the background (unless
// transparent), with the grid pen the frame, the chart's grid and the summary strip's grid, then,
// where the plot has room for values, the bars and the lines (the lines first with "show bars on top"),
// the legends their display flags ask for and the values of the summary strip. Answers 1.
struct Cost_histogram_paint_context : Histogram_paint_context<Cost_histogram_data> {
    long paint();
    void paint_background();
    // The outline of the chart area, the two time-axis ends of the inner plot and the summary strip's
    // edge facing the plot.
    void paint_frame();
    // Each interval's end across the plot, and value lines every value step from the zero line up and,
    // with the zero line above the base, down.
    void paint_grid();
    // Each interval's end across the strip, a line under each of its rows and its two time-axis ends.
    void paint_summary_grid();
    // The bar series by the grouping: side by side (no stacking), two stacks side by side (grouping 1)
    // or over each other (grouping 2), the balance series side by side (grouping 3), one stack.
    void paint_bars();
    void paint_bars_side_by_side();
    void paint_group_bars_side_by_side();
    void paint_group_bars_overlaid();
    void paint_balance_bars();
    void paint_stacked_bars();
    // The line series by the grouping: one by one (no stacking, grouping 2), two stacks (grouping 1),
    // the balance lines split at the zero line (grouping 3), one stack.
    void paint_lines();
    void paint_line(const Histogram_series& s);
    void paint_lines_one_by_one();
    void paint_group_stacked_lines();
    void paint_balance_lines();
    void paint_stacked_lines();
    // The first legend band starts with the histogram's name: turned and reading upwards from the
    // band's lower left corner where time runs across, across its top where time runs down.
    void paint_first_legend();
    void paint_name();
    void paint_second_legend();
    void paint_summary_values();
    // The record's font, its height scaled by the zoom of the holder's draw area; turned a quarter
    // where exactly one holds: time runs downwards (orientations 1 and 2), `rotated`.
    LOGFONTA make_font(bool rotated) const;

    // The series that end at the report date; the last interval of the first of them (-1: none); whether
    // time runs against its axis (orientations 2 and 4).
    int count_report_date_series() const noexcept;
    std::int32_t report_date_limit() const noexcept;
    bool is_time_reversed() const noexcept;
    // The bar width and its offset in interval i: a slot per bar series (no bar, the whole interval as
    // offset, without bar series), a slot per balance series, the whole interval, half the interval.
    std::pair<std::int32_t, std::int32_t> bar_series_slot(int i) const noexcept;
    std::pair<std::int32_t, std::int32_t> balance_series_slot(int i) const noexcept;
    std::pair<std::int32_t, std::int32_t> whole_interval_slot(int i) const noexcept;
    std::pair<std::int32_t, std::int32_t> half_interval_slot(int i) const noexcept;

    // The inner plot cut where the values change sign: the part of the rising values (above y, or left
    // of x with time downwards) and that of the falling ones.
    void split_inner_plot(std::int32_t x, std::int32_t y, Histogram_rect& first,
                          Histogram_rect& second) const noexcept;

    // A value as the legends write it: divided by the divisor in its own type, in the legends' number
    // format with the interface's decimal symbol, the currency and the share of the maximum as the
    // display flags ask.
    vq_string format_value_label(const variant& v) const;
    // The names of the series in the summary strip, each at its row's far separator beside the plot, in
    // its summary colour; starred on the screen where the series' column marks it.
    void paint_series_names(bool second);
    // Under a scale label (its text `first_text` at p), the value on the summary's scale in italics.
    void paint_summary_scale_label(const variant& v, const vq_string& first_text, Histogram_point p,
                                   const LOGFONTA& font, const LOGFONTA& italic_font);

private:
    // A band's value scale: level with each grid line above the zero line, then the zero line and
    // those below it where the plot leaves a label room; with a summary scale above 1 each label has
    // the scaled value under it.
    void paint_value_legend(bool first);
};

} // namespace histograms
