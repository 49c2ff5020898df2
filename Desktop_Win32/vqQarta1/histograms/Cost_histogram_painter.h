// Painting a measured cost histogram on a device context.
#pragma once

#include "histograms/Histogram_engines.h"

class CDC;

namespace histograms {

// Paints a measured cost record with time to the right: grid lines every value step from the zero
// line, the bar series side by side in each interval (a series that stops at the report date leaves
// the later intervals empty), the line series through the middles of the intervals, the value labels in
// the first legend and, scaled by the summary scale, in the second.
void paint_cost_histogram(CDC& dc, const Cost_histogram_data& data);

// The cost painter's pass, as the cost engine builds it: the record painted within the context's clip.
struct Cost_histogram_paint_context : Histogram_paint_context<Cost_histogram_data> {
    long paint();
};

} // namespace histograms
