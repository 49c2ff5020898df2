#include "histograms/Histogram_value_compare.h"

#include "vqcore/string_collate.h"
#include "vqcore/vq_exception.h"

#include <cstdlib>

namespace histograms {

namespace {

enum class Op { less, greater, less_equal, greater_equal };

bool holds(int order, Op op) noexcept {
    switch (op) {
    case Op::less:
        return order < 0;
    case Op::greater:
        return order > 0;
    case Op::less_equal:
        return order <= 0;
    case Op::greater_equal:
        return order >= 0;
    }
    return false;
}

template <class T> int order_of(T x, T y) noexcept {
    return x < y ? -1 : (y < x ? 1 : 0);
}

bool is_whole(std::uint32_t t) noexcept {
    return t == variant::vt_long || t == variant::vt_bool || t == variant::vt_value32;
}

bool is_decimal(std::uint32_t t) noexcept {
    return t == variant::vt_number || t == variant::vt_currency;
}

bool compare(const variant& a, const variant& b, Op op) {
    if (b.IsFlagOn(variant::flag_invalid))
        return false;
    const bool or_equal = op == Op::less_equal || op == Op::greater_equal;
    const std::uint32_t at = a.GetType(), bt = b.GetType();
    const bool b_empty = b.IsEmpty();
    if (a.IsEmpty()) {
        if (bt == variant::vt_string)
            return holds(string_collate_compare("", b.GetString().c_str()), op);
        if (bt == variant::vt_date)
            return op == Op::less || op == Op::less_equal;
        return compare(variant(0), b, op);
    }
    if (is_whole(at) || is_decimal(at)) {
        const vq_number x = is_whole(at) ? vq_number(static_cast<long>(a.GetLong())) : a.ToNumber();
        if (b_empty)
            return holds(order_of(x, vq_number(0)), op);
        if (is_whole(bt) || is_decimal(bt))
            return holds(order_of(x, b.ToNumber()), op);
        if (bt == variant::vt_span)
            return holds(order_of(x.GetLong(), static_cast<long>(b.GetSpan().GetData())), op);
        if (bt == variant::vt_string && is_decimal(at) && op == Op::greater)
            return holds(order_of(x, vq_number(std::atol(b.GetString().c_str()))), op);
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_string) {
        if (b_empty)
            return or_equal && op == Op::greater_equal;
        if (bt == variant::vt_string)
            return holds(string_collate_compare(a.GetString().c_str(), b.GetString().c_str()), op);
        b._Throw(variant_error::type_mismatch);
    }
    if (at == variant::vt_date) {
        if (b_empty && or_equal)
            return op == Op::greater_equal;
        if (bt == variant::vt_date)
            return holds(order_of(a.GetDate().GetData(), b.GetDate().GetData()), op);
        b._Throw(variant_error::type_mismatch);
    }
    a._Throw(variant_error::type_mismatch);
}

} // namespace

bool value_less(const variant& a, const variant& b) {
    return compare(a, b, Op::less);
}
bool value_greater(const variant& a, const variant& b) {
    return compare(a, b, Op::greater);
}
bool value_less(long a, const variant& b) {
    return compare(variant(a), b, Op::less);
}
bool value_greater(long a, const variant& b) {
    return compare(variant(a), b, Op::greater);
}
bool value_less_or_equal(const variant& a, const variant& b) {
    return compare(a, b, Op::less_equal);
}
bool value_greater_or_equal(const variant& a, const variant& b) {
    return compare(a, b, Op::greater_equal);
}
bool value_less_or_equal(long a, const variant& b) {
    return compare(variant(a), b, Op::less_equal);
}
bool value_greater_or_equal(long a, const variant& b) {
    return compare(variant(a), b, Op::greater_equal);
}
bool value_less_or_equal(const variant& a, long b) {
    return compare(a, variant(b), Op::less_equal);
}
bool value_greater_or_equal(const variant& a, long b) {
    return compare(a, variant(b), Op::greater_equal);
}

} // namespace histograms
