#include "histograms/Histogram_bands.h"

namespace histograms {

void fill_default_color_bands(Histogram_interval_set& set) {
    set.add(iHistogram_interval({0, 0x0000FF, 0}));
    set.add(iHistogram_interval({1, 0x00FF00, 2}));
    set.add(iHistogram_interval({2, 0xFF0000, 4}));
    set.add(iHistogram_interval({3, 0xFF00FF, 6}));
}

std::int32_t band_level_for(std::int32_t value, const Histogram_interval_set* set) noexcept {
    if (!set || set->empty())
        return 0;
    for (const Histogram_interval& b : *set)
        if (b.bound >= value)
            return b.bound;
    return set->back().bound;
}

} // namespace histograms
