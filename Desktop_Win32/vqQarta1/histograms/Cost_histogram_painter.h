// Painting a measured cost histogram on a device context.
#pragma once

#include "histograms/Cost_histogram.h"

class CDC;

namespace histograms {

// Paints a measured cost record with time to the right: grid lines every value step from the zero
// line, the bar series side by side in each interval (a series that stops at the report date leaves
// the later intervals empty), the line series through the middles of the intervals, the value labels in
// the first legend and, scaled by the summary scale, in the second.
void paint_cost_histogram(CDC& dc, const Cost_histogram_data& data);

} // namespace histograms
