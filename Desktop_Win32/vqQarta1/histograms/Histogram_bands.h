// The colour bands of a resource histogram: which colour paints a load, by the bound each band reaches,
// and the colours of a load above its capacity.
#pragma once

#include "vqkernel/iCollection.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace histograms {

// A colour band of a resource histogram: it covers the loads up to and including its bound that the
// bands before it do not cover.
struct Histogram_interval {
    std::int32_t id = 0;
    std::uint32_t colour = 0; // 0x00BBGGRR, or `transparent_colour`
    std::int32_t bound = 0;
};

// A colour that paints nothing.
constexpr std::uint32_t transparent_colour = 0x1000000;
// A load above capacity: the band that paints it, and the darker red of its figure in the legend, which
// must stay readable on white.
constexpr std::uint32_t over_capacity_band_colour = 0x2020D0;
constexpr std::uint32_t over_capacity_text_colour = 0x0000C0;
inline bool is_transparent(std::uint32_t colour) noexcept {
    return (colour & 0xFF000000u) != 0;
}

// A band as a kernel item of its own, as it is handed to a set; made on the calling thread's heap.
class iHistogram_interval : public kernel::iKernel_object {
public:
    explicit iHistogram_interval(const Histogram_interval& record) noexcept : m_record(record) {}
    const Histogram_interval& record() const noexcept { return m_record; }

private:
    Histogram_interval m_record;
};

// The bands of a row, a kernel collection in the order they were added (not sorted: the first band
// whose bound is reached wins). The set and its records are on the thread heap.
class iHistogram_interval_set : public kernel::iCollection<Histogram_interval> {
public:
    iHistogram_interval_set() = default;
    // A set of the given bands, in their order.
    explicit iHistogram_interval_set(std::initializer_list<Histogram_interval> bands) {
        for (const Histogram_interval& b : bands)
            add_element(b);
    }
    // Appends the item's record.
    void add(const iHistogram_interval& item) { add_element(item.record()); }
};
using Histogram_interval_set = iHistogram_interval_set;
// A row holds its set through a shared handle: a set made for a row (the default bands) goes with the
// last row that holds it, and a set dropped from a row stays with whoever made it.
using Histogram_interval_set_ptr = std::shared_ptr<Histogram_interval_set>;
// A new, empty set on the thread heap.
Histogram_interval_set_ptr make_histogram_interval_set();

// Red up to 0, green up to 2, blue up to 4, magenta up to 6.
void fill_default_color_bands(Histogram_interval_set& set);
// The bound of the first band whose bound is at least `value`, the last band's past them all; 0 for
// no bands.
std::int32_t band_level_for(std::int32_t value, const Histogram_interval_set* set) noexcept;

// Colours a bar by its level (the load on entry, the band's bound on return). A row without bands
// gets the default ones; an empty set is dropped and leaves the bar as it was.
// Without a bar nothing happens.
template <class Bar> void apply_color_band(Bar* bar, Histogram_interval_set_ptr& set) {
    if (bar == nullptr)
        return;
    if (!set) {
        set = make_histogram_interval_set();
        fill_default_color_bands(*set);
    }
    if (set->is_empty()) {
        set.reset();
        return;
    }
    const Histogram_interval* band = set->get_last();
    for (const Histogram_interval& b : *set)
        if (b.bound >= bar->level) {
            band = &b;
            break;
        }
    bar->level = band->bound;
    bar->colour = band->colour;
}
template <class Bar> void apply_color_band(Bar& bar, Histogram_interval_set_ptr& set) {
    apply_color_band(&bar, set);
}

} // namespace histograms
