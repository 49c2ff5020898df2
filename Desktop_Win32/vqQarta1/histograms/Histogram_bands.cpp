#include "histograms/Histogram_bands.h"

namespace histograms {

Histogram_interval_set_ptr make_histogram_interval_set() {
    return Histogram_interval_set_ptr(new Histogram_interval_set());
}

void fill_default_color_bands(Histogram_interval_set& set) {
    static constexpr Histogram_interval defaults[] = {
        {0, 0x0000FF, 0}, {1, 0x00FF00, 2}, {2, 0xFF0000, 4}, {3, 0xFF00FF, 6}};
    // Each band goes in as an item of its own, made and given back on the thread heap.
    for (const Histogram_interval& band : defaults) {
        const std::unique_ptr<iHistogram_interval> item(new iHistogram_interval(band));
        set.add(*item);
    }
}

std::int32_t band_level_for(std::int32_t value, const Histogram_interval_set* set) noexcept {
    if (!set || set->is_empty())
        return 0;
    for (const Histogram_interval& b : *set)
        if (b.bound >= value)
            return b.bound;
    return set->get_last()->bound;
}

} // namespace histograms
