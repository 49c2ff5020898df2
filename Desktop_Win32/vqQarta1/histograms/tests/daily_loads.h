// Loads given per day, as pictures, benchmarks and tests state them, made into a resource row's bars
// through the histogram's own path for accumulated periods; and bands by a resource's capacity.
#pragma once

#include "histograms/Resource_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace histograms {

// The row's bars from one load a day from `start` on, placed along the axis.
inline void build_daily_bars(Resource_histogram_row& row, const vq_date& start,
                             const std::vector<double>& loads, const Histogram_time_axis& axis) {
    std::vector<std::int64_t> boundaries;
    std::vector<variant> values;
    boundaries.reserve(loads.size() + 1);
    values.reserve(loads.size());
    for (std::size_t i = 0; i <= loads.size(); ++i)
        boundaries.push_back(start.GetData() + static_cast<std::int64_t>(i) * vq_date::minutes_per_day);
    for (const double load : loads)
        values.emplace_back(vq_number(load));
    build_bars_from_time_periods(row, loads.empty() ? std::vector<std::int64_t>{} : boundaries, values,
                                 [&axis](Resource_histogram_bar& bar) {
                                     bar.start_position = axis.position(bar.start_date);
                                     bar.end_position = axis.position(bar.end_date);
                                 });
}

// No load shows nothing; loads up to the capacity are shades of green, one band a unit (at most twelve);
// loads beyond it are red.
inline Histogram_interval_set_ptr capacity_bands(double capacity) {
    constexpr int most_green_bands = 12;
    Histogram_interval_set_ptr set = make_histogram_interval_set();
    set->add(iHistogram_interval({0, transparent_colour, 0}));
    const auto top = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil(capacity)));
    const int greens = std::min(top, most_green_bands);
    for (int i = 1; i <= greens; ++i) {
        // Light green for a little load, deep green at full capacity.
        const double t = greens == 1 ? 1.0 : static_cast<double>(i - 1) / (greens - 1);
        const auto g = static_cast<std::uint32_t>(220 - 90 * t),
                   rb = static_cast<std::uint32_t>(170 - 140 * t);
        const auto bound = static_cast<std::int32_t>(std::lround(static_cast<double>(top) * i / greens));
        set->add(iHistogram_interval({i, rb | (g << 8) | (rb << 16), bound}));
    }
    set->add(iHistogram_interval({greens + 1, over_capacity_band_colour, INT32_MAX}));
    return set;
}

} // namespace histograms
