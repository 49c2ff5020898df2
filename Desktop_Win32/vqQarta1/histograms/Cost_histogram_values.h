// The values of a cost histogram's series: the periods of an accumulator's memory or of a period index
// turned into values per interval, running sums, the opposed subtract group, the two group totals and
// the balance series of the add and subtract groups.
#pragma once

#include "histograms/Cost_histogram.h"

#include "vqcore/variant.h"

#include <cstdint>
#include <vector>

class Acc_period_index;
class Data_accumulator_definition;

namespace histograms {

// A whole number n as a fresh whole-number value, then minus (times) v; long_minus_value (0, v) negates
// v. Kinds the arithmetic knows no rule for raise variant error 50.
variant long_minus_value(long n, const variant& v);
variant long_times_value(long n, const variant& v);

// Zero in a value's own type (an empty value gives the whole number 0), and a value divided in its own
// type: whole numbers and spans as whole numbers, a yes/no as whether the quotient is not 0, an empty
// value as a number. Other kinds raise variant error 50.
variant zero_like(const variant& v);
variant divided(const variant& v, const vq_number& divisor);

// Adds `added` to `value` by the kind of `added` (whole number, time span, decimal, text or date; any
// other kind raises variant error 50), keeping the two marker flags of `added` (bits 28 and 29) where
// `value` lacks them. A `value` that is empty or has no kind takes a copy of `added`.
void add_by_kind(variant& value, const variant& added);

// Appends a period's value to a series: a series with `summary_value` adds the value before it.
void append_period_value(Histogram_series& series, variant value);

// The series' values from an accumulator's memory (one value per period; null: none): a missing or
// empty value counts as the whole number 0; with the opposed groups (grouping flag 0x4) a series of
// group 2 takes the values negated; a summary series sums them up.
void fill_series_from_memory(Histogram_series& series, const std::vector<variant>* memory, int periods,
                             std::uint32_t grouping_flags);

// The last interval a series with `summary_value` and `stops_at_last` draws up to the report date:
// the first period whose start is later than it, less one; the last period when none is. `boundaries`
// holds the period starts (and the end of the last one, not read).
std::int32_t last_interval_for(const std::vector<std::int64_t>& boundaries, std::int64_t report) noexcept;

// A series whose accumulator holds a period index: per time period of the definition, the largest
// load of the entries starting in it, else the load carried from the entry before; decimal values,
// negated for group 2 with the opposed groups, summed up for a summary series. Without an index, or
// with an index holding no periods, the series gets no values. The index is read under its guard
// (shared) for the calling kernel thread.
void fill_series_from_period_index(Histogram_series& series, const Data_accumulator_definition& definition,
                                   const Cost_histogram_data& data, Acc_period_index* index);

// Appends the add-group total and then the subtract-group total: per interval, the sums of the values
// of the series of group 1 (2) and, as second values, of those values over their factor (the summary
// scale for a summary series, else 1); a series counts only in the intervals it has values for. With "show
// group summary", without the balance grouping and with its group marked, a total is shown in the summary
// strip.
void append_group_totals(Cost_histogram_data& data, int periods);

// Fills a balance series from the series that first contributes to its slot: chart and balance flags
// (and the summary strip with "show group summary"), the summary flag where asked, the template's
// filled line, value kind, colour and pattern, the record's balance colours and background.
void set_up_balance_series(Histogram_series& balance, const Cost_histogram_data& data,
                           const Histogram_series& model, const vq_string& label, bool summary);

// With the balance grouping: per interval the signed sums of the add group (+) and the subtract group
// (-) of the series that are no group totals, bars and lines and summary and other series each in a
// slot of their own, appended in the order of the slots' first use; the record's balance series count
// becomes their number when there is one.
void build_balance_series(Cost_histogram_data& data, int interval_count);

} // namespace histograms
