#include "histograms/Cost_histogram_values.h"
#include "histograms/Period_index_steps.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/qThread.h"

#include "vqcore/vq_exception.h"
#include "vqcore/vq_number.h"

#include <algorithm>
#include <array>
#include <vector>

namespace histograms {

namespace {

constexpr std::uint32_t marker_flags = variant::flag_invalid | variant::flag_readonly;

// A series' factor: the summary scale with two decimals for a summary series, else 1.
vq_number factor_of(const Histogram_series& s, double scale) {
    return (s.flags & summary_value) ? vq_number(scale, 2) : vq_number(1);
}

// A running sum: the first value given is copied in, later ones are added by their kind.
class Value_sum {
public:
    void add(const variant& v) {
        if (!received_)
            sum_ = v;
        else
            add_by_kind(sum_, v);
        received_ = true;
    }
    bool received() const noexcept { return received_; }
    // Without a value when nothing was added; the whole number 0 when what was added left it empty.
    variant result() const {
        if (!received_)
            return variant();
        return sum_.IsEmpty() ? variant(0) : sum_;
    }

private:
    variant sum_;
    bool received_ = false;
};

} // namespace

variant long_minus_value(long n, const variant& v) {
    variant r(n);
    r -= v;
    return r;
}

variant long_times_value(long n, const variant& v) {
    variant r(n);
    r *= v;
    return r;
}

void add_by_kind(variant& value, const variant& added) {
    if (value.IsEmpty()) {
        value = added;
        return;
    }
    switch (added.GetType()) {
    case variant::vt_long:
    case variant::vt_span:
    case variant::vt_number:
    case variant::vt_currency:
    case variant::vt_string:
    case variant::vt_date:
        break;
    default:
        added._Throw(variant_error::type_mismatch);
    }
    const std::uint32_t carried = added.GetFlags() & marker_flags & ~value.GetFlags();
    value += added;
    if (carried != 0)
        value.SetFlag(carried);
}

void append_period_value(Histogram_series& series, variant value) {
    if ((series.flags & summary_value) && series.values.get_count() > 0)
        add_by_kind(value, series.values[series.values.get_count() - 1]);
    series.values.insert_at(value);
}

void fill_series_from_memory(Histogram_series& series, const std::vector<variant>* memory, int periods,
                             std::uint32_t grouping_flags) {
    series.values.remove_all();
    const bool negate = (grouping_flags & 0x4) && series.group == 2;
    for (int j = 0; j < periods; ++j) {
        const auto at = static_cast<std::size_t>(j);
        variant v = memory && at < memory->size() ? (*memory)[at] : variant();
        if (v.IsEmpty())
            v = variant(0);
        if (negate)
            v = long_minus_value(0, v);
        append_period_value(series, std::move(v));
    }
}

std::int32_t last_interval_for(const std::vector<std::int64_t>& boundaries, std::int64_t report) noexcept {
    const std::size_t periods = boundaries.size() > 1 ? boundaries.size() - 1 : 0;
    for (std::size_t i = 0; i < periods; ++i)
        if (boundaries[i] > report)
            return static_cast<std::int32_t>(i) - 1;
    return static_cast<std::int32_t>(periods) - 1;
}

void fill_series_from_period_index(Histogram_series& series, const Data_accumulator_definition& definition,
                                   const Cost_histogram_data& data, Acc_period_index* index) {
    if (index == nullptr)
        return;
    const std::optional<std::vector<Period_step>> steps = read_period_steps(*index);
    if (!steps)
        return;
    const int n = definition.get_time_periods_no();
    const std::vector<std::int64_t>& b = definition.get_period_boundaries();
    const bool negate = (data.grouping_flags & 0x4) && series.group == 2;
    Period_step_walk walk(*steps);
    for (int i = 0; i < n; ++i) {
        const std::int64_t from = b[static_cast<std::size_t>(i)], to = b[static_cast<std::size_t>(i) + 1];
        double load = walk.load_in(from, to);
        if (negate)
            load = 0 - load;
        append_period_value(series, variant(vq_number(load, 2)));
    }
}

void append_group_totals(Cost_histogram_data& data, int periods) {
    Histogram_series totals[2];
    const vq_string* labels[2] = {&data.add_group_label, &data.subtract_group_label};
    for (int g = 0; g < 2; ++g) {
        Histogram_series& t = totals[g];
        t.flags = group_total;
        t.label = *labels[g];
        t.color = t.summary_color = data.legend_text_color;
        t.summary_background_color = data.background_color;
    }
    const double s = data.compute_summary_scale();
    const int presented = data.series.get_count();
    for (int j = 0; j < periods; ++j) {
        Value_sum sums[2], scaled[2];
        for (int k = 0; k < presented; ++k) {
            const Histogram_series& series = data.series[k];
            if ((series.group != 1 && series.group != 2) || series.values.get_count() <= j)
                continue;
            const variant& v = series.values[j];
            sums[series.group - 1].add(v);
            scaled[series.group - 1].add(v / variant(factor_of(series, s)));
        }
        for (int g = 0; g < 2; ++g) {
            totals[g].values.insert_at(sums[g].result());
            totals[g].second_values.insert_at(scaled[g].result());
        }
    }
    const bool summary = (data.display_flags & show_group_summary) && !(data.grouping_flags & 0x8);
    for (int g = 0; g < 2; ++g) {
        if (summary && data.is_group_marked(g + 1))
            totals[g].flags |= shown_in_summary;
        data.series.insert_at(totals[g]);
    }
}

void set_up_balance_series(Histogram_series& balance, const Cost_histogram_data& data,
                           const Histogram_series& model, const vq_string& label, bool summary) {
    balance.flags = shown_in_chart | Histogram_series_flag::balance | (model.flags & fill_under_line);
    if (data.display_flags & show_group_summary)
        balance.flags |= shown_in_summary;
    if (summary)
        balance.flags |= summary_value;
    balance.label = label;
    balance.value_kind = model.value_kind;
    balance.color = model.color;
    balance.second_color = data.balance_second_color;
    balance.summary_color = data.balance_legend_color;
    balance.summary_background_color = data.background_color;
    balance.pattern = model.pattern;
    balance.pattern_color = model.pattern_color;
}

void build_balance_series(Cost_histogram_data& data, int interval_count) {
    std::array<Histogram_series, 4> slots;
    std::array<bool, 4> used{};
    std::vector<int> order;
    // A summary scale of 0 (a custom summary axis up to 0) divides as 1 would.
    const vq_number s = data.summary_scale_or_one();
    const vq_string* labels[4] = {&data.balance_bar_label, &data.balance_bar_summary_label,
                                  &data.balance_line_label, &data.balance_line_summary_label};
    const int n = data.series.get_count();
    for (int j = 0; j < interval_count; ++j) {
        std::array<Value_sum, 4> sums, seconds;
        for (int k = 0; k < n; ++k) {
            const Histogram_series& series = data.series[k];
            if ((series.flags & group_total) || (series.group != 1 && series.group != 2) ||
                series.values.get_count() <= j)
                continue;
            if (series.value_kind != 1 && series.value_kind != 2)
                continue;
            const int slot = (series.value_kind == 2 ? 2 : 0) + ((series.flags & summary_value) ? 1 : 0);
            const auto u = static_cast<std::size_t>(slot);
            if (!used[u]) {
                set_up_balance_series(slots[u], data, series, *labels[slot], (slot & 1) != 0);
                used[u] = true;
                order.push_back(slot);
            }
            const variant t = long_times_value(series.group == 1 ? 1 : -1, series.values[j]);
            sums[u].add(t);
            seconds[u].add((slot & 1) ? t / variant(s) : t);
        }
        for (std::size_t u = 0; u < slots.size(); ++u) {
            if (!used[u])
                continue;
            slots[u].values.insert_at(sums[u].received() ? sums[u].result() : variant());
            slots[u].second_values.insert_at(seconds[u].received() ? seconds[u].result() : variant());
        }
    }
    for (const int slot : order)
        data.series.insert_at(slots[static_cast<std::size_t>(slot)]);
    if (!order.empty())
        data.set_balance_series_count(static_cast<std::int32_t>(order.size()));
}

// Zero in a value's own type; an empty value gives the whole number 0.
variant zero_like(const variant& v) {
    switch (v.GetType()) {
    case variant::vt_empty:
    case variant::vt_null:
    case variant::vt_long:
    case variant::vt_item: // the reference goes
        return variant(0L);
    case variant::vt_number:
    case variant::vt_currency:
        return variant(vq_number(0), v.GetType());
    case variant::vt_span:
        return variant(date_time_span(0));
    default:
        v._Throw(50);
    }
}

// A value divided by the divisor in the value's own type: whole numbers and spans as whole numbers, a
// yes/no as whether the quotient is not 0, an empty value as a number.
variant divided(const variant& v, const vq_number& divisor) {
    const double q = v.ToDouble() / divisor.GetDouble();
    switch (v.GetType()) {
    case variant::vt_empty:
    case variant::vt_null:
        return variant(vq_number(0));
    case variant::vt_long:
    case variant::vt_span:
        return variant(static_cast<long>(q));
    case variant::vt_bool:
        return variant(q != 0);
    case variant::vt_number:
    case variant::vt_currency:
        return v / variant(divisor);
    default:
        v._Throw(50);
    }
}

} // namespace histograms
