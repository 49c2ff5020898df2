#include "histograms/Cost_histogram.h"

#include "histograms/Cost_histogram_values.h"
#include "histograms/Histogram_value_compare.h"

#include "histograms/item_properties.h"
#include "histograms/resource_allocation.h"

#include "vqkernel/CCalendarCalculator.h"

#include "vqcore/vq_exception.h"
#include "vqcore/vq_number.h"

#include "mfc/afx_gdi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace histograms {

namespace {

using namespace model;

// Digits of the whole part of |v|, as its text has them: 0 has one. Counted, not read from a
// formatted text, so neither a fraction nor a locale's separators count.
int whole_digits(double v) noexcept {
    const double a = std::fabs(std::trunc(v));
    return a < 1 ? 1 : static_cast<int>(std::floor(std::log10(a))) + 1;
}

// The grid step the axis bounds are rounded to.
std::int64_t axis_step(double v, std::int32_t lines) noexcept {
    const int d = whole_digits(v);
    if (d <= 2)
        return lines;
    const int l = whole_digits(lines);
    const auto t = static_cast<std::int64_t>(std::pow(10.0, d - l - 1) * lines);
    return std::max<std::int64_t>(t, 1);
}

bool is_text_or_date(const variant& v) noexcept {
    return v.GetType() == variant::vt_string || v.GetType() == variant::vt_date;
}

// The running extreme of the values (or second values) of the series the filter takes, by the
// type-aware comparisons: it starts as the whole number 0 and takes the first value as it is, flags
// and all. An empty value stands for 0 against numbers and is passed over by a text or a date; an
// empty extreme gives way to any date.
template <class Pred>
variant extreme_of(const dynamic_array<Histogram_series>& all, Pred take, bool largest, bool values = true) {
    variant best(0);
    bool first = true;
    for (const Histogram_series& s : all) {
        if (!take(s))
            continue;
        for (const variant& x : values ? s.values : s.second_values) {
            // An empty extreme gives way to any date; otherwise a value beyond it takes its place.
            const bool replaces = first || (best.IsEmpty() && x.GetType() == variant::vt_date) ||
                                  (!x.IsEmpty() && (largest ? value_less(best, x) : value_greater(best, x)));
            if (replaces)
                best = x;
            else if (x.IsEmpty() && !is_text_or_date(best) &&
                     (largest ? value_less(best, x) : value_greater(best, x)))
                best = variant(0);
            first = false;
        }
    }
    return best;
}

// The highest (or lowest) stack of an interval: per interval, the sum of the positive (negative)
// values of the series the filter takes, bars and lines each apart.
template <class Pred>
double stack_extreme(const dynamic_array<Histogram_series>& all, int intervals, Pred take, bool largest) {
    double best = 0;
    for (int i = 0; i < intervals; ++i)
        for (const std::int32_t kind : {1, 2}) {
            double sum = 0;
            for (const Histogram_series& s : all) {
                if (!take(s) || s.value_kind != kind || i >= s.values.get_count())
                    continue;
                const double v = s.value(static_cast<std::size_t>(i));
                if (largest ? v > 0 : v < 0)
                    sum += v;
            }
            best = largest ? std::max(best, sum) : std::min(best, sum);
        }
    return best;
}

// Cumulated series lie on their own scale and stack with nothing.
bool stacked_in_chart(const Histogram_series& s) {
    return (s.flags & shown_in_chart) && !(s.flags & (group_total | summary_value));
}

} // namespace

double Histogram_series::value(std::size_t i) const {
    return i < static_cast<std::size_t>(values.get_count()) ? values[static_cast<int>(i)].ToDouble() : 0.0;
}

variant Cost_histogram_data::max_value(bool include_grouped) const {
    return extreme_of(
        series, [&](const Histogram_series& s) { return include_grouped || !(s.flags & group_total); }, true);
}

variant Cost_histogram_data::min_value() const {
    return extreme_of(
        series, [](const Histogram_series& s) { return !(s.flags & group_total); }, false);
}

void Cost_histogram_data::layout(CDC* dc) {
    if (holder == nullptr)
        return;
    const int rows = count_summary_series();
    double hi = max_value(true).ToDouble(), lo = min_value().ToDouble();
    if (!divisor.IsZero()) {
        hi /= divisor.GetDouble();
        lo /= divisor.GetDouble();
    }
    const UI_formats ui = UI_formats::get_ui_formats();
    const auto label = [&](double v) {
        const vq_number n(std::clamp(v, -9.0e15, 9.0e15));
        std::string text(n.GetFormattedNumber(format_string.IsEmpty() ? nullptr : format_string.c_str(),
                                              ui.decimal_symbol.c_str(), -2, true)
                             .view());
        if (display_flags & relative_s_curve)
            text += "%";
        if (display_flags & show_currency)
            text.append(" ").append(currency_symbol.view());
        return text;
    };
    const std::string texts[] = {label(hi), label(lo)};
    label_size = 16.0;
    if (dc != nullptr && dc->GetSafeHdc() != nullptr) {
        const int ppi = dc->GetDeviceCaps(LOGPIXELSY);
        const bool rotated = ((display_flags & rotate_texts) != 0) != (geometry.orientation == 1);
        LOGFONTA lf{};
        lf.lfHeight = -MulDiv(font_size, ppi, 72);
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        lf.lfEscapement = lf.lfOrientation = rotated ? 900 : 0;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", font_name.c_str());
        CFont font;
        font.CreateFontIndirect(&lf);
        CFont* old = dc->SelectObject(&font);
        double width = 0, height = 0;
        for (const std::string& t : texts) {
            RECT r{0, 0, 0, 0};
            dc->DrawText(CString(t.c_str()), &r, DT_CALCRECT);
            width = std::max(width, static_cast<double>(r.right - r.left));
            height = std::max(height, static_cast<double>(r.bottom - r.top));
        }
        dc->SelectObject(old);
        const double text = (display_flags & rotate_texts) ? std::max(width, 4.0) : std::max(height, 9.0);
        label_size = (text + static_cast<double>(ppi) / 12) * holder->zoom();
    }
    geometry.layout(*holder, rows, display_flags, label_size, left_legend_width, right_legend_width);
}

int Cost_histogram_data::interval_count() const noexcept {
    return series.get_count() == 0 ? 0 : series[0].values.get_count();
}

std::int32_t Cost_histogram_data::interval_length(int i) const noexcept {
    if (i < 0 || i >= interval_count() || i >= interval_lengths.get_count())
        return 0;
    return interval_lengths[i];
}

namespace {

// With stacking on: the sum over the group totals of the extreme of each, by the variant addition,
// so that the undefined and read-only marks of an extreme reach the sum. Series in no group (1 or 2)
// add to neither total, and a stack of theirs would stand over (under) the axis: the highest (lowest)
// stack of theirs in an interval is added, which leaves the sum as it is without them.
variant stacked_totals_extreme(const dynamic_array<Histogram_series>& all, int intervals, bool largest,
                               bool values) {
    variant sum(0);
    for (const Histogram_series& s : all) {
        if (!(s.flags & group_total))
            continue;
        const variant e = extreme_of(
            all, [&](const Histogram_series& t) { return &t == &s; }, largest, values);
        if (e.IsEmpty())
            sum.SetFlag(e.GetFlags());
        else
            sum += e;
    }
    const auto ungrouped = [](const Histogram_series& s) {
        return stacked_in_chart(s) && s.group != 1 && s.group != 2;
    };
    const double loose = stack_extreme(all, intervals, ungrouped, largest);
    if (loose != 0)
        sum += variant(vq_number(loose, 2));
    return sum;
}

// x in the kind `like` has, with its flags: a whole number (a number where it outgrows 32 bits), a
// boolean, a time span of whole units or a number of two decimals; empty makes a number, another
// kind raises variant error 50.
variant bound_like(const variant& like, double x) {
    variant out;
    switch (like.GetType()) {
    case variant::vt_long:
    case variant::vt_value32:
        out.SetLong(static_cast<long>(std::clamp(x, -9.0e15, 9.0e15)));
        break;
    case variant::vt_bool:
        out.SetBool(x != 0);
        break;
    case variant::vt_span:
        out.SetSpan(date_time_span(static_cast<std::int32_t>(std::clamp(x, -2.0e9, 2.0e9))));
        break;
    case variant::vt_number:
    case variant::vt_currency:
        out.SetNumber(vq_number(std::clamp(x, -9.0e15, 9.0e15), 2), like.GetType());
        break;
    case variant::vt_empty:
    case variant::vt_null:
        out.SetNumber(vq_number(std::clamp(x, -9.0e15, 9.0e15), 2));
        break;
    default:
        like._Throw(variant_error::type_mismatch);
    }
    out.SetFlag(like.GetFlags());
    return out;
}

// v rounded (up or down) to a whole unit in the kind it has, its flags kept; the kinds a bound can
// have, and empty as a number, else variant error 50.
variant whole_bound(const variant& v, bool up) {
    const double x = vq_number(v.ToDouble(), 2).GetDouble();
    return bound_like(v, up ? std::ceil(x) : std::floor(x));
}

bool is_group_total(const Histogram_series& s) {
    return (s.flags & group_total) != 0;
}
bool is_balance(const Histogram_series& s) {
    return (s.flags & balance) != 0;
}

} // namespace

variant Cost_histogram_data::max_stacked_value(bool use_values) const {
    if (display_flags & custom_y_axis)
        return custom_max;
    if (interval_count() == 0)
        return variant(0);
    // Grouped side by side or opposed: the largest group total.
    if (grouping_flags & 0x6)
        return extreme_of(series, is_group_total, true, use_values);
    if (grouping_flags & 0x8)
        return extreme_of(series, is_balance, true, use_values);
    if (!(grouping_flags & 0x1)) {
        // Cumulated series count only when no other series does.
        const auto plain = [](const Histogram_series& s) {
            return !(s.flags & (group_total | summary_value));
        };
        const auto not_total = [](const Histogram_series& s) { return !(s.flags & group_total); };
        const bool any_plain = std::any_of(series.begin(), series.end(), plain);
        return any_plain ? extreme_of(series, plain, true) : extreme_of(series, not_total, true);
    }
    return stacked_totals_extreme(series, interval_count(), true, use_values);
}

variant Cost_histogram_data::min_stacked_value() const {
    if (display_flags & custom_y_axis)
        return custom_min;
    if (interval_count() == 0)
        return variant(0);
    if (grouping_flags & 0x6)
        return extreme_of(series, is_group_total, false, false);
    if (grouping_flags & 0x8)
        return extreme_of(series, is_balance, false, false);
    if (grouping_flags & 0x1)
        return stacked_totals_extreme(series, interval_count(), false, false);
    return extreme_of(
        series, [](const Histogram_series& s) { return !(s.flags & group_total); }, false);
}

variant Cost_histogram_data::round_axis_maximum(const variant& value) const {
    variant up = whole_bound(value, true);
    const double v = up.ToDouble();
    if ((display_flags & custom_y_axis) || v == 0)
        return up;
    const std::int64_t t = axis_step(v, grid_lines_number);
    const auto q = static_cast<std::int64_t>(std::trunc(v));
    return bound_like(value, nice_axis_value(v + static_cast<double>(t - q % t)));
}

variant Cost_histogram_data::axis_minimum() const {
    variant down = whole_bound(min_stacked_value(), false);
    const double v = down.ToDouble();
    if ((display_flags & custom_y_axis) || v == 0)
        return down;
    const std::int64_t t = axis_step(v, grid_lines_number);
    const auto q = static_cast<std::int64_t>(std::trunc(v));
    return bound_like(down, nice_axis_value(v - static_cast<double>(q % t + t)));
}

double Cost_histogram_data::nice_axis_value(double v) const noexcept {
    const double sign = v < 0 ? -1.0 : 1.0;
    const std::int32_t n = std::max(1, grid_lines_number);
    double step = std::fabs(v) / n;
    if (!(step > 0))
        return 0;
    // The power of ten at or below the step, fractions too: 0.13 is in tenths.
    const double m = std::pow(10.0, std::floor(std::log10(step)));
    const auto d = static_cast<int>(std::trunc(step / m + 1e-9));
    if (d == 1) {
        if (step > m * (1 + 1e-9))
            step = 2 * m;
    } else if (d == 2) {
        if (step > 2 * m * (1 + 1e-9))
            step = 5 * m;
    } else if (d < 5) {
        step = 5 * m;
    } else if (d == 5) {
        if (step > 5 * m * (1 + 1e-9))
            step = 10 * m;
    } else {
        step = 10 * m;
    }
    return step * n * sign;
}

double Cost_histogram_data::compute_summary_scale() {
    summary_scale = vq_number(1);
    if (interval_count() == 0)
        return summary_scale.GetDouble();
    // The custom bounds stand where the presentation gives them.
    const variant a =
        (display_flags & custom_y_axis)
            ? custom_max
            : round_axis_maximum(extreme_of(
                  series,
                  [](const Histogram_series& s) { return !(s.flags & (group_total | summary_value)); },
                  true));
    const variant b =
        (display_flags & custom_summary_y_axis)
            ? custom_summary_max
            : round_axis_maximum(extreme_of(
                  series, [](const Histogram_series& s) { return !(s.flags & group_total); }, true));
    const long whole_a = a.ToLong(), whole_b = b.ToLong();
    if (!a.IsFlagOn(variant::flag_invalid) && whole_a != 0)
        summary_scale =
            vq_number(std::max(1.0, static_cast<double>(whole_b) / static_cast<double>(whole_a)), 2);
    return summary_scale.GetDouble();
}

double Cost_histogram_data::custom_summary_scale() {
    if (!(display_flags & custom_summary_y_axis) || (display_flags & custom_y_axis))
        return summary_scale.GetDouble();
    const variant a = axis_maximum();
    const long whole_a = a.ToLong();
    summary_scale =
        vq_number(!a.IsFlagOn(variant::flag_invalid) && whole_a != 0
                      ? static_cast<double>(custom_summary_max.ToLong()) / static_cast<double>(whole_a)
                      : 1.0,
                  2);
    return summary_scale.GetDouble();
}

Histogram_point Cost_histogram_data::zero_line_start() const noexcept {
    const Histogram_point base = geometry.base_start_corner(geometry.plot);
    const Histogram_point up = scaled(geometry.fall_dx, geometry.fall_dy, zero_line_offset);
    return {base.x - up.x, base.y - up.y};
}

void Cost_histogram_data::compute_value_scale(double max, double min) {
    const std::int32_t n = std::max(1, grid_lines_number);
    const std::int32_t e = geometry.value_axis_length(geometry.plot);
    zero_line_offset = value_step_length = 0;
    // 0 of the kind it holds.
    if (value_step.IsEmpty() || value_step.GetType() == variant::vt_long)
        value_step = variant(0);
    else
        value_step = variant(vq_number(0), value_step.GetType());
    units_per_device_unit = 0;
    if (e <= 0)
        return;
    const auto bounded = [](double v) { return vq_number(std::clamp(v, -9.0e15, 9.0e15), 2); };
    const variant hi(bounded(max)), lo(bounded(min));
    const bool custom = display_flags & custom_y_axis;
    const vq_number h = hi.ToNumber(), l = lo.ToNumber(), whole_e(static_cast<long>(e));
    vq_number span = h - l;
    if (!custom && value_less(0L, hi) && value_less(0L, lo))
        span = h;
    else if (!custom && value_less(hi, variant(0)) && value_less(lo, variant(0)))
        span = vq_number(0) - l;
    // Units per device unit in hundredths; where that leaves nothing of a span that is not empty
    // (values of a few hundredths on a long axis) the exact ratio stands, so that small values keep
    // their scale and nothing below divides by zero.
    vq_number u_hundredths = span / whole_e;
    double u = u_hundredths != vq_number(0) ? u_hundredths.GetDouble() : span.GetDouble() / e;
    if (u == 0) {
        u = 1.0;
        u_hundredths = vq_number(1);
    }
    const auto over_u = [&](const vq_number& x) {
        return u_hundredths != vq_number(0) ? (x / u_hundredths).GetDouble() : x.GetDouble() / u;
    };
    const variant abs_hi = hi.Abs(), abs_lo = lo.Abs();
    const vq_number amax = abs_hi.ToNumber(), amin = abs_lo.ToNumber(), lines(static_cast<long>(n));
    vq_number step;
    double zero;
    if (custom && value_less_or_equal(0L, hi) && value_less_or_equal(0L, lo)) {
        step = (amax - amin) / lines;
        zero = e - std::trunc(over_u(amax));
    } else if (custom && value_greater_or_equal(0L, hi) && value_greater_or_equal(0L, lo)) {
        step = (amin - amax) / lines;
        zero = std::trunc(over_u(amin));
    } else {
        step = value_greater(abs_hi, abs_lo) ? amax / lines : amin / lines;
        zero = std::trunc(n * vq_number(over_u(step), 2).GetDouble());
        if (value_greater_or_equal(abs_hi, abs_lo))
            zero = e - zero;
    }
    const double step_length = vq_number(over_u(step), 2).GetDouble();
    zero_line_offset = static_cast<std::int32_t>(zero);
    value_step_length = static_cast<std::int32_t>(step_length + 0.5);
    value_step = variant(step);
    units_per_device_unit = u;
}

void Cost_histogram_data::compute_series_lengths() {
    if (series.get_count() == 0 || geometry.value_axis_length(geometry.plot) <= 0 ||
        units_per_device_unit == 0)
        return;
    const int m = interval_count();
    const double f = summary_scale_or_one().GetDouble();
    for (Histogram_series& s : series) {
        s.lengths.remove_all();
        const double factor = (s.flags & summary_value) ? f : 1.0;
        // A series shorter than the first has nothing in the intervals it lacks.
        for (int i = 0; i < m; ++i) {
            const double v = vq_number(s.value(static_cast<std::size_t>(i)), 2).GetDouble();
            s.lengths.insert_at(static_cast<std::int32_t>(v / units_per_device_unit / factor));
        }
    }
}

double Cost_histogram_data::summary_row_thickness() const noexcept {
    const int n = summary_row_count();
    const Histogram_rect& s = geometry.summary_span;
    const std::int32_t extent = geometry.time_is_horizontal() ? s.height() : s.width();
    return n > 0 ? static_cast<double>(extent) / n : 0.0;
}

variant Cost_histogram_data::cell_value(const variant& v) const {
    variant shown = v;
    if (display_flags & relative_s_curve) {
        // A maximum marked undefined counts as none.
        const variant m = max_stacked_value(true);
        shown = m.IsFlagOn(variant::flag_invalid) || m.ToDouble() == 0
                    ? zero_like(v)
                    : divided(v, vq_number(m.ToDouble())) * variant(vq_number(100.0));
    }
    return divisor.IsZero() ? shown : divided(shown, divisor);
}

std::string Cost_histogram_data::cell_text(double shown) const {
    const UI_formats ui = UI_formats::get_ui_formats();
    const vq_number n(std::clamp(shown, -9.0e15, 9.0e15));
    std::string text(n.GetFormattedNumber(!format_string.IsEmpty() ? format_string.c_str() : nullptr,
                                          ui.decimal_symbol.c_str(), -2, true)
                         .view());
    if (display_flags & relative_s_curve)
        text += "%";
    return text;
}

std::string Cost_histogram_data::format_value(double v, bool cell) const {
    const bool relative = display_flags & relative_s_curve;
    // A maximum marked undefined counts as none.
    const auto maximum = [&] {
        const variant m = max_stacked_value(true);
        return m.IsFlagOn(variant::flag_invalid) ? 0.0 : m.ToDouble();
    };
    std::string text;
    if (cell) {
        text = cell_text(cell_value(variant(vq_number(v))).ToDouble());
    } else {
        const UI_formats ui = UI_formats::get_ui_formats();
        const vq_number n(std::clamp(!divisor.IsZero() ? v / divisor.GetDouble() : v, -9.0e15, 9.0e15));
        text = std::string(n.GetFormattedNumber(nullptr, ui.decimal_symbol.c_str(), -2, true).view());
    }
    if (display_flags & show_currency)
        text.append(" ").append(currency_symbol.view());
    if (relative && !cell) {
        const double m = maximum();
        text += " (" + std::to_string(m == 0 ? 0L : static_cast<long>(v * 100 / m)) + " %)";
    }
    return text;
}

std::pair<std::int32_t, std::int32_t> side_by_side_slot(std::int32_t length, int bars,
                                                        double ratio) noexcept {
    if (bars <= 0)
        return {0, length};
    const std::int32_t slot = length / bars;
    const auto b = static_cast<std::int32_t>(ratio * slot);
    return {b, (slot - b) / 2};
}

Cost_accumulation cost_accumulation_of(std::string_view text) noexcept {
    const auto is = [&](std::string_view name) {
        return text.size() == name.size() &&
               std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (is("PlannedCost"))
        return Cost_accumulation::planned;
    if (is("EarnedCost"))
        return Cost_accumulation::earned;
    if (is("Script"))
        return Cost_accumulation::script;
    return Cost_accumulation::none;
}

std::vector<double> values_over_periods(const std::vector<Interval_value>& entries,
                                        const std::vector<double>& boundaries) {
    std::vector<double> out(boundaries.size() > 1 ? boundaries.size() - 1 : 0, 0.0);
    for (const Interval_value& e : entries) {
        const double from = std::min(e.from, e.to), to = std::max(e.from, e.to);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double a = boundaries[i], b = boundaries[i + 1];
            if (to == from) {
                if (from >= a && (from < b || (i + 1 == out.size() && from == b)))
                    out[i] += e.value;
                continue;
            }
            const double part = std::min(to, b) - std::max(from, a);
            if (part > 0)
                out[i] += e.value * part / (to - from);
        }
    }
    return out;
}

} // namespace histograms
