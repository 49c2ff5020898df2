// Comparisons of histogram values by their kinds: whole numbers, booleans, decimals and time spans
// compare as numbers (a span by its length), texts by the platform's collation, dates by their order.
// A value compared with a kind it has no rule for raises variant error 50; a right-hand value that
// carries the undefined flag makes every comparison false.
#pragma once

#include "vqcore/variant.h"

namespace histograms {

// a < b, a > b. An empty a counts as the whole number 0 (as the empty text against a text, and below
// any date); an empty b counts as 0, and a text a is neither below nor above it.
bool value_less(const variant& a, const variant& b);
bool value_greater(const variant& a, const variant& b);
bool value_less(long a, const variant& b);
bool value_greater(long a, const variant& b);
// The same with <= and >=; against an empty b a text or a date counts as greater or equal.
bool value_less_or_equal(const variant& a, const variant& b);
bool value_greater_or_equal(const variant& a, const variant& b);
bool value_less_or_equal(long a, const variant& b);
bool value_greater_or_equal(long a, const variant& b);
bool value_less_or_equal(const variant& a, long b);
bool value_greater_or_equal(const variant& a, long b);

} // namespace histograms
