// Painting a laid-out resource histogram on a device context.
#pragma once

#include "histograms/Histogram_engines.h"

class CDC;

namespace histograms {

// Display flags the resource painter reads besides the legends' and the zero-values and grid-lines
// flags it shares with the cost records.
enum Resource_histogram_display_flag : std::uint32_t {
    bar_text_start_end = 0x8000,
};
// The icon of a filtered histogram, in its first legend.
constexpr long filter_icon_id = 50011;

// Paints a laid-out resource record as the engine does, with no clip of its own (the device's stands)
// and the zoom of `holder`'s draw area (1 without one): background, frame, a line between rows, each
// row's bars in their band colours with their texts, and the row labels in the two legends.
long paint_resource_histogram(CDC& dc, const Resource_histogram_data& data,
                              const Histogram_holder* holder = nullptr);

// The height of the record's font at `pixels_per_inch` (negative: a character height, as fonts are
// asked for).
std::int32_t histogram_font_height(std::int32_t points, int pixels_per_inch, double zoom) noexcept;

} // namespace histograms
