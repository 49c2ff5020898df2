#include "histograms/Resource_histogram.h"

#include "histograms/Period_index_steps.h"
#include "histograms/item_properties.h"
#include "histograms/resource_allocation.h"

#include "vqcore/variant.h"
#include "vqcore/vq_exception.h"
#include "vqcore/vq_number.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace histograms {

namespace {

using namespace model;
constexpr int day_minutes = vq_date::minutes_per_day;

vq_string whole_text(std::int32_t value) {
    vq_string text;
    text.Format("%d", static_cast<int>(value));
    return text;
}

std::int32_t whole(double load) noexcept {
    return static_cast<std::int32_t>(std::clamp(std::trunc(load), double{INT32_MIN}, double{INT32_MAX}));
}

} // namespace

std::int32_t Resource_histogram_data::row_thickness() const noexcept {
    if (rows.get_count() == 0)
        return 0;
    const Histogram_rect& a = geometry.area;
    if (geometry.orientation == 0)
        return static_cast<std::int32_t>(static_cast<double>(a.height()) / row_count() + 0.5);
    if (geometry.orientation == 1)
        return static_cast<std::int32_t>(static_cast<double>(a.width()) / row_count() + 0.5);
    return 0;
}

std::int32_t Histogram_time_axis::position(const vq_date& date) const {
    if (convert)
        return convert(date);
    if (days <= 0)
        return from;
    const double span = static_cast<double>(days) * day_minutes;
    const double at = static_cast<double>(date - first) / span;
    return from + static_cast<std::int32_t>(std::lround(at * (to - from)));
}

std::int32_t Histogram_location_axis::position(double location) const noexcept {
    if (empty())
        return from;
    return from + static_cast<std::int32_t>(std::lround((location - first) / (last - first) * (to - from)));
}

std::int32_t Location_periods::period_of(double location) const noexcept {
    if (count <= 0 || length <= 0 || location < start || location > end())
        return -1;
    const auto i = static_cast<std::int32_t>(std::floor((location - start) / length));
    return std::min(i, count - 1);
}

double Location_periods::overlap(std::int32_t i, double from, double to) const noexcept {
    const double lo = std::max(from, static_cast<double>(boundary(i)));
    const double hi = std::min(to, static_cast<double>(boundary(i + 1)));
    return hi > lo ? hi - lo : 0.0;
}

Location_periods location_periods_over(double from, double to, std::int32_t length, int most) {
    Location_periods p;
    if (!(to >= from) || !std::isfinite(from) || !std::isfinite(to) ||
        std::max(std::fabs(from), std::fabs(to)) > 1e9)
        return p;
    most = std::max(1, most);
    if (length <= 0) {
        // The smallest 1-2-5 step that needs no more than `most` periods.
        const double span = std::max(1.0, to - from);
        double step = 1;
        for (int k = 0; step * most < span && k < 40; ++k)
            step *= (k % 3 == 1) ? 2.5 : 2.0;
        length = static_cast<std::int32_t>(std::ceil(step));
    }
    p.length = length;
    p.start = static_cast<std::int32_t>(std::floor(from / length)) * length;
    p.count = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::ceil((to - p.start) / length)));
    return p;
}

bool activity_location_span(qItem* activity, double& from, double& to) {
    qItem* s = item_property(activity, "StartLocation");
    qItem* e = item_property(activity, "EndLocation");
    if (!s || !e)
        return false;
    const double a = number_property(s, "Chainage"), b = number_property(e, "Chainage");
    from = std::min(a, b);
    to = std::max(a, b);
    return std::isfinite(from) && std::isfinite(to);
}

bool project_location_span(qItem* project, double& from, double& to) {
    qCollection* activities = project ? project->get_collection("Activities") : nullptr;
    bool any = false;
    for (int i = 0; activities && i < activities->GetElementsNo(); ++i) {
        qItem* a = activities->GetAt(i);
        double lo = 0, hi = 0;
        if (!a || a->is_deleted() || !activity_location_span(a, lo, hi))
            continue;
        from = any ? std::min(from, lo) : lo;
        to = any ? std::max(to, hi) : hi;
        any = true;
    }
    return any;
}

double apply_load_rule(double load, std::int32_t factor) noexcept {
    if (!(load > 0))
        return 0;
    if (factor < 1)
        factor = 1;
    return load > factor ? load / factor : 1.0;
}

variant apply_load_rule(const variant& load, std::int32_t factor) {
    if (factor < 1)
        factor = 1;
    switch (load.GetType()) {
    case variant::vt_empty:
    case variant::vt_null:
        return load;
    case variant::vt_long: {
        const std::int32_t v = load.GetLong();
        if (v < 0)
            return variant(0L);
        if (v == 0)
            return load;
        return variant(static_cast<long>(v > factor ? v / factor : 1));
    }
    case variant::vt_number:
    case variant::vt_currency: {
        const vq_number* n = load.GetNumber();
        if (n != nullptr && *n < vq_number(0))
            return variant(vq_number(0), load.GetType());
        if (n == nullptr || !(*n > vq_number(0)))
            return load;
        return variant(*n > vq_number(factor) ? *n / vq_number(factor) : vq_number(1), load.GetType());
    }
    case variant::vt_span: {
        const std::int32_t v = load.GetSpan().GetData();
        if (v < 0)
            return variant(date_time_span(0));
        if (v == 0)
            return load;
        return variant(date_time_span(v > factor ? v / factor : 1));
    }
    default:
        load._Throw(50);
    }
}

Histogram_interval_set_ptr bands_from_list(std::string_view text) {
    Histogram_interval_set_ptr set = make_histogram_interval_set();
    // Whole numbers, as the presentation files write them whatever the locale.
    const auto number = [&](std::string_view& rest, std::int64_t& out) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), out);
        if (ec != std::errc() || end == rest.data())
            return false;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        return true;
    };
    std::int32_t id = 0;
    while (!text.empty()) {
        const std::size_t cut = text.find(';');
        std::string_view entry = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        std::int64_t bound = 0, colour = 0;
        if (!number(entry, bound) || !number(entry, colour))
            return nullptr;
        while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
            entry.remove_prefix(1);
        if (!entry.empty() || bound < INT32_MIN || bound > INT32_MAX || colour < 0 ||
            colour > static_cast<std::int64_t>(transparent_colour))
            return nullptr;
        const std::unique_ptr<iHistogram_interval> item(new iHistogram_interval(
            {id++, static_cast<std::uint32_t>(colour), static_cast<std::int32_t>(bound)}));
        set->add(*item);
    }
    return set->is_empty() ? nullptr : set;
}

namespace {
// A load as a bar shows it: whole, by the platform's conversion.
std::int32_t whole_load(const variant& load, std::int32_t factor) {
    return static_cast<std::int32_t>(apply_load_rule(load, factor).ToLong());
}
} // namespace

void build_bars_from_time_periods(Resource_histogram_row& row, const std::vector<std::int64_t>& boundaries,
                                  const std::vector<variant>& loads, const Bar_placer& place) {
    row.bars.remove_all();
    if (!row.bands)
        return;
    const int n = std::min(static_cast<int>(loads.size()), static_cast<int>(boundaries.size()) - 1);
    for (int i = 0; i < n; ++i) {
        Resource_histogram_bar bar;
        bar.start_date =
            vq_date::FromData(static_cast<std::int32_t>(boundaries[static_cast<std::size_t>(i)]));
        bar.value = whole_load(loads[static_cast<std::size_t>(i)], row.resource_factor);
        bar.level = bar.value;
        bar.text = whole_text(bar.value);
        apply_color_band(bar, row.bands);
        while (i < n - 1 &&
               band_level_for(whole_load(loads[static_cast<std::size_t>(i) + 1], row.resource_factor),
                              row.bands.get()) == bar.level)
            ++i;
        bar.end_date =
            vq_date::FromData(static_cast<std::int32_t>(boundaries[static_cast<std::size_t>(i) + 1]));
        if (place)
            place(bar);
        row.bars.insert_at(bar);
    }
    join_bars(row);
}

void make_period_bar(Resource_histogram_bar& bar, std::int64_t start, std::int64_t end, double load,
                     Resource_histogram_row& row, const Bar_placer& place) {
    bar.start_date = vq_date::FromData(static_cast<std::int32_t>(start));
    bar.end_date = vq_date::FromData(static_cast<std::int32_t>(end));
    const double shown = apply_load_rule(load, row.resource_factor);
    bar.value = whole(std::ceil(shown));
    bar.level = bar.value;
    bar.text = whole_text(bar.value);
    apply_color_band(bar, row.bands);
    if (place)
        place(bar);
}

void build_bars_from_period_index(Resource_histogram_row& row, Acc_period_index* index,
                                  const std::vector<std::int64_t>& boundaries, std::int64_t end,
                                  const Bar_placer& place) {
    if (index == nullptr)
        return;
    const std::optional<std::vector<Period_step>> steps = read_period_steps(*index);
    if (!steps)
        return;
    const std::vector<Period_step>& entries = *steps;
    const auto add = [&](std::int64_t from, std::int64_t to, double load) {
        Resource_histogram_bar bar;
        make_period_bar(bar, from, to, load, row, place);
        row.bars.insert_at(bar);
    };
    if (boundaries.size() < 2) {
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const std::int64_t to = e + 1 < entries.size() ? entries[e + 1].start : end;
            if (to > entries[e].start)
                add(entries[e].start, to, entries[e].load);
        }
        return;
    }
    const std::size_t n = boundaries.size() - 1;
    Period_step_walk walk(entries);
    for (std::size_t i = 0; i < n;) {
        const std::int64_t from = boundaries[i];
        const double load = walk.load_in(from, boundaries[i + 1]);
        std::size_t reached = i + 1;
        if (std::int64_t next = 0; walk.next_start(next)) {
            // The bar runs on while no entry starts before the next boundary and the load holds.
            while (reached < n && boundaries[reached + 1] <= next && walk.carried() == load)
                ++reached;
        } else if (walk.carried() == load) {
            reached = n;
        }
        add(from, boundaries[reached], load);
        i = reached;
    }
    join_bars(row);
}

void join_bars(Resource_histogram_row& row) {
    dynamic_array<Resource_histogram_bar>& bars = row.bars;
    for (int i = 1; i < bars.get_count();) {
        Resource_histogram_bar& bar = bars[i];
        Resource_histogram_bar& before = bars[i - 1];
        if (bar.start_position == bar.end_position) {
            bars.remove_at(i);
        } else if (before.value == bar.value && before.end_position == bar.start_position) {
            before.end_position = bar.end_position;
            before.end_date = bar.end_date;
            bars.remove_at(i);
        } else {
            ++i;
        }
    }
}

void build_bars_from_location_periods(Resource_histogram_row& row, double start, double length,
                                      const std::vector<variant>& loads, int count, const Bar_placer& place) {
    row.bars.remove_all();
    const int n = std::min(count, static_cast<int>(loads.size()));
    const auto run_key = [&](int i) { return std::ceil(loads[static_cast<std::size_t>(i)].ToDouble()); };
    double location = start;
    for (int i = 0; i < n; ++i) {
        Resource_histogram_bar bar;
        bar.start_location = static_cast<std::int32_t>(location);
        bar.value = static_cast<std::int32_t>(loads[static_cast<std::size_t>(i)].ToLong());
        bar.level = bar.value;
        bar.text = whole_text(bar.value);
        apply_color_band(bar, row.bands);
        const double key = run_key(i);
        for (location += length; i < n - 1 && run_key(i + 1) == key; location += length)
            ++i;
        bar.end_location = static_cast<std::int32_t>(location);
        if (place)
            place(bar);
        row.bars.insert_at(bar);
    }
}

} // namespace histograms
