// The resource (load) histograms: rows of bars coloured by load band, and the record a load histogram
// is laid out into from a project's resources.
#pragma once

#include "histograms/Histogram_bands.h"
#include "histograms/Histogram_geometry.h"

#include "vqcore/dynamic_array.h"
#include "vqcore/variant.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Acc_period_index;
class qItem;

namespace histograms {

// A run of periods whose loads fall in one colour band.
struct Resource_histogram_bar {
    std::uint32_t colour = 0;
    std::int32_t level = 0; // the bound of the bar's band
    std::int32_t value = 0; // the load of the run's first period
    vq_string text;
    vq_date start_date, end_date;
    std::int32_t start_location = 0, end_location = 0; // along the site, for loads by location
    std::int32_t start_position = 0, end_position = 0; // along the time axis, device units
};

// One resource's line of bars. The row holds its bands with whoever else shares them.
struct Resource_histogram_row {
    dynamic_array<Resource_histogram_bar> bars{};
    vq_string label;
    std::int32_t expression_set = 0; // the expression set the row comes from
    std::int32_t column = 1;         // the column handed to the accumulator
    std::int32_t resource_factor = 1;
    std::shared_ptr<iHistogram_interval_set> bands; // the row's colour bands; null: none yet

    // The first bar, null without bars; a copy of bar i (an empty bar outside the row).
    const Resource_histogram_bar* bar_data() const noexcept { return bars.get_data(); }
    Resource_histogram_bar bar_at(int i) const {
        Resource_histogram_bar out;
        if (i >= 0 && i < bars.get_count())
            bars.get_at(out, i);
        return out;
    }
};

struct Resource_histogram_data {
    Histogram_geometry geometry;
    std::uint32_t background_color = 0xFFFFFF;
    std::uint32_t grid_line_color = 0xA0A0A0;
    std::int32_t grid_line_style = 0; // a pen style
    std::int32_t grid_line_width = 1;
    const Histogram_holder* owner = nullptr; // the frame's holder, not owned
    std::uint32_t display_flags = show_first_legend | show_second_legend;
    double bar_width_ratio = 0.8;
    vq_string font_name; // set with the settings ("Arial" without one)
    std::int32_t font_size = 8;
    std::int32_t font_bold = 0, font_italic = 0, font_underline = 0;
    std::int32_t first_legend_width = 0, second_legend_width = 0;
    // The bars' start and end dates (display flag 0x8000): their format, inside (0) or outside (1)
    // the bar, and centred (0), at the left (1) or at the right (2).
    vq_string bar_text_format;
    std::int32_t bar_text_placement = 0, bar_text_alignment = 0;
    bool has_filter = false; // the first legend shows the filter icon
    dynamic_array<Resource_histogram_row> rows{};

    int row_count() const noexcept { return rows.get_count(); }
    // The thickness of one row across the value axis; 0 without rows or for an unknown orientation.
    std::int32_t row_thickness() const noexcept;
    void layout(const Histogram_holder& holder) {
        geometry.layout(holder, 0, display_flags, 0.0, first_legend_width, second_legend_width);
    }
};

// Dates to positions along a histogram's own time axis: whole days from `first`, spread evenly over
// [from, to); or, for a histogram on a chart, where the chart's axis puts them.
struct Histogram_time_axis {
    Histogram_time_axis() = default;
    Histogram_time_axis(vq_date first_day, std::int32_t day_count, std::int32_t from_position,
                        std::int32_t to_position, std::function<std::int32_t(const vq_date&)> converter = {})
        : first(first_day), days(day_count), from(from_position), to(to_position), convert(std::move(converter)) {}
    vq_date first;
    std::int32_t days = 0;
    std::int32_t from = 0, to = 0;
    std::function<std::int32_t(const vq_date&)> convert;
    std::int32_t position(const vq_date& date) const;
};

// Locations to positions along a histogram's own location axis: [first, last] spread evenly over
// [from, to).
struct Histogram_location_axis {
    double first = 0, last = 0;
    std::int32_t from = 0, to = 0;
    bool empty() const noexcept { return !(last > first); }
    std::int32_t position(double location) const noexcept;
};

// The site cut into periods of whole location units: from `start`, `count` periods of `length`.
struct Location_periods {
    std::int32_t start = 0;
    std::int32_t length = 1;
    std::int32_t count = 0;
    std::int32_t boundary(std::int32_t i) const noexcept { return start + i * length; }
    std::int32_t end() const noexcept { return boundary(count); }
    // The period holding a location; -1 outside.
    std::int32_t period_of(double location) const noexcept;
    // The part of [from, to] that falls in period i, in location units.
    double overlap(std::int32_t i, double from, double to) const noexcept;
};
// The periods over a span of locations: a given length, or else the 1-2-5 step that cuts the span in
// at most `most` periods; the first boundary is the span's start rounded down to the length.
Location_periods location_periods_over(double from, double to, std::int32_t length, int most = 20);

// Where an activity lies along the site: the chainages of its start and end locations, lower first.
// False when either location is missing.
bool activity_location_span(qItem* activity, double& from, double& to);
// The span of the project's activities along the site; false when no activity has both locations.
bool project_location_span(qItem* project, double& from, double& to);

// A load as a bar shows it: above the factor divided by it, a smaller positive load 1, nothing 0.
// A negative load (a correction booked against the resource) shows as no load rather than as 1.
double apply_load_rule(double load, std::int32_t factor) noexcept;

// The load rule on a load as an accumulator keeps it, in the load's own kind: a whole number, a decimal
// or a time span above the factor is divided by it (whole numbers and spans as whole numbers), one not
// above it becomes 1 of its kind; a negative load becomes 0 of its kind (no load, as above); zero and an
// empty load stay as they are. A load of any other kind raises the variant error 50.
variant apply_load_rule(const variant& load, std::int32_t factor);

// The colour bands a column's expression lists: pairs of whole numbers "bound colour" (the colour
// 0x00BBGGRR, or 16777216 for one that paints nothing), separated by ";", in their order. Null when the
// text lists no band or holds anything else.
Histogram_interval_set_ptr bands_from_list(std::string_view text);

// Puts a bar's start and end where a chart shows its dates.
using Bar_placer = std::function<void(Resource_histogram_bar&)>;

// One bar per run of the accumulator's time periods (boundaries B0..Bn, a load each) whose loads, after
// the load rule and as whole numbers, fall in one band of the row; a bar ends where the next band
// begins, the last with the last period. Each bar is placed by `place`; then touching bars of equal
// value are joined. A row without bands gets no bars.
void build_bars_from_time_periods(Resource_histogram_row& row, const std::vector<std::int64_t>& boundaries,
                                  const std::vector<variant>& loads, const Bar_placer& place);
// A bar of the period-index path: from `start` to `end`, the load after the load rule rounded up to a
// whole number for its value, level and text, coloured by the row's bands and placed by `place`.
void make_period_bar(Resource_histogram_bar& bar, std::int64_t start, std::int64_t end, double load,
                     Resource_histogram_row& row, const Bar_placer& place);
// The row's bars from a period index (its entries' start dates and loads, read under the index's guard
// after merging its periods). Without fixed periods (no boundaries) each entry gives a bar up to the
// next entry's start (the last up to `end`), and the bars are not joined; with boundaries B0..Bn each
// period's bar takes the highest load starting in it (else the load carried from before), runs on
// over the following periods while the load stays, and the bars are joined. An index whose periods
// leave a gap carries no load over the gap. Without an index or periods no bars.
void build_bars_from_period_index(Resource_histogram_row& row, Acc_period_index* index,
                                  const std::vector<std::int64_t>& boundaries, std::int64_t end,
                                  const Bar_placer& place);

// From the second bar on (the first stays): a bar of no length goes; a bar of the same value whose start
// is where the bar before it ends is joined to that one. The bar that moves up is looked at next.
void join_bars(Resource_histogram_row& row);
// Loads by location: one bar per run of periods whose loads round up to the same whole number, from
// `start` on by `length` each; a bar shows its first period's load as a whole number and is placed by
// `place`. These bars are not joined.
void build_bars_from_location_periods(Resource_histogram_row& row, double start, double length,
                                      const std::vector<variant>& loads, int count, const Bar_placer& place);

} // namespace histograms
