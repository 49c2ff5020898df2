// Painting a laid-out resource histogram on a device context.
#pragma once

#include "histograms/Resource_histogram.h"

class CDC;

namespace histograms {

// Paints a laid-out resource record: background, frame, a line between rows, each row's bars in their
// band colours with the load written on bars wide enough, the row labels in the first legend and each
// row's peak load against its capacity in the second.
void paint_resource_histogram(CDC& dc, const Resource_histogram_data& data,
                              const std::vector<double>& capacities);

// The height of the record's font at `pixels_per_inch` (negative: a character height, as fonts are
// asked for).
std::int32_t histogram_font_height(std::int32_t points, int pixels_per_inch, double zoom) noexcept;

} // namespace histograms
