#include "vqcore/variant_compare.h"

#include <cstdint>

#include "vqcore/variant.h"
#include "vqcore/vq_exception.h"

namespace vqcore::detail {
namespace {

bool invalid(const variant* v) {
    return v && v->IsFlagOn(variant::flag_invalid);
}

// A null variant pointer raises as a null value.
[[noreturn]] void mismatch(const variant* v) {
    if (v)
        v->_Throw(variant_error::type_mismatch);
    variant null_value;
    null_value.Reset(variant::vt_null);
    null_value._Throw(variant_error::type_mismatch);
}

const vq_number& number_payload(const variant* v) {
    const vq_number* p = v->GetNumber();
    if (!p)
        v->_Throw(variant_error::type_mismatch);
    return *p;
}

// n as a number of hundredths compared without overflow.
bool number_equals_long(const vq_number& x, long n) {
    return static_cast<__int128>(x.GetRaw()) == static_cast<__int128>(n) * vq_number::scale;
}

long item_word(const variant* v) {
    return static_cast<long>(reinterpret_cast<std::intptr_t>(v->GetItem()));
}

} // namespace
} // namespace vqcore::detail

using namespace vqcore::detail;

bool long_eq_variant(long n, const variant* v) {
    if (invalid(v))
        return false;
    switch (variant::GetType(v)) {
    case variant::vt_empty:
    case variant::vt_null:
        return n == 0;
    case variant::vt_long:
    case variant::vt_value32:
        return v->GetLong() == n;
    case variant::vt_item:
        return item_word(v) == n;
    case variant::vt_long_ref: {
        const std::int32_t* p = v->GetLongRef();
        if (!p || reinterpret_cast<std::uintptr_t>(p) % alignof(std::int32_t) != 0)
            return n == 0;
        return *p == n;
    }
    case variant::vt_span:
        return v->GetSpan().GetLong() == n;
    case variant::vt_bool:
        return (v->GetLong() != 0) == (n != 0);
    case variant::vt_number:
    case variant::vt_currency:
        return number_equals_long(number_payload(v), n);
    case variant::vt_date:
        return false;
    default:
        mismatch(v);
    }
}

bool long_ne_variant(long n, const variant* v) {
    if (invalid(v))
        return false;
    if (variant::GetType(v) == variant::vt_date)
        mismatch(v);
    return !long_eq_variant(n, v);
}

bool variant_eq_long(const variant* v, long n) {
    return long_eq_variant(n, v);
}
bool variant_ne_long(const variant* v, long n) {
    return long_ne_variant(n, v);
}

bool vq_number_eq_variant(const vq_number& x, const variant* v) {
    if (invalid(v))
        return false;
    switch (variant::GetType(v)) {
    case variant::vt_empty:
    case variant::vt_null:
        return x.IsZero();
    case variant::vt_long:
    case variant::vt_value32:
        return number_equals_long(x, v->GetLong());
    case variant::vt_number:
    case variant::vt_currency:
        return x == number_payload(v);
    case variant::vt_span:
        return x.GetLong() == v->GetSpan().GetLong();
    default:
        mismatch(v);
    }
}

bool vq_number_ne_variant(const vq_number& x, const variant* v) {
    if (invalid(v))
        return false;
    return !vq_number_eq_variant(x, v);
}

bool vq_string_eq_variant(const vq_string& s, const variant* v) {
    if (invalid(v))
        return false;
    switch (variant::GetType(v)) {
    case variant::vt_empty:
    case variant::vt_null:
        return vq_string_eq_cstr(s, "");
    case variant::vt_string:
        return vq_string_eq_vq_string(s, v->GetString());
    default:
        mismatch(v);
    }
}

bool vq_string_ne_variant(const vq_string& s, const variant* v) {
    if (invalid(v))
        return false;
    return !vq_string_eq_variant(s, v);
}

bool variant_eq_vq_string(const variant* v, const vq_string& s) {
    return vq_string_eq_variant(s, v);
}
bool variant_ne_vq_string(const variant* v, const vq_string& s) {
    return vq_string_ne_variant(s, v);
}

bool vq_date_eq_variant(const vq_date& d, const variant* v) {
    if (invalid(v))
        return false;
    if (variant::GetType(v) != variant::vt_date)
        mismatch(v);
    return d == v->GetDate();
}

bool vq_date_ne_variant(const vq_date& d, const variant* v) {
    if (invalid(v))
        return false;
    if (variant::GetType(v) != variant::vt_date)
        mismatch(v);
    return d != v->GetDate();
}

bool vq_number_less_than_variant(const vq_number& x, const variant* v) {
    if (invalid(v))
        return false;
    switch (variant::GetType(v)) {
    case variant::vt_empty:
    case variant::vt_null:
        return x.GetRaw() < 0;
    case variant::vt_long:
    case variant::vt_value32:
        return static_cast<__int128>(x.GetRaw()) < static_cast<__int128>(v->GetLong()) * vq_number::scale;
    case variant::vt_number:
    case variant::vt_currency:
        return x < number_payload(v);
    case variant::vt_span:
        return x.GetLong() < v->GetSpan().GetLong();
    default:
        mismatch(v);
    }
}

bool variant_eq_variant(const variant* a, const variant* b) {
    if (invalid(a) || invalid(b))
        return false;
    switch (variant::GetType(a)) {
    case variant::vt_empty:
    case variant::vt_null:
        if (variant::GetType(b) == variant::vt_string)
            return vq_string_eq_variant(vq_string(), b);
        if (variant::GetType(b) == variant::vt_item)
            return b->GetItem() == nullptr;
        return long_eq_variant(0, b);
    case variant::vt_long:
    case variant::vt_value32:
    case variant::vt_bool:
        return long_eq_variant(a->GetLong(), b);
    case variant::vt_string:
        return vq_string_eq_variant(a->GetString(), b);
    case variant::vt_number:
    case variant::vt_currency:
        return vq_number_eq_variant(number_payload(a), b);
    case variant::vt_date:
        return vq_date_eq_variant(a->GetDate(), b);
    case variant::vt_span:
        return long_eq_variant(a->GetSpan().GetLong(), b);
    case variant::vt_long_ref:
        return long_eq_variant(a->ToLong(), b);
    case variant::vt_item:
        if (variant::GetType(b) == variant::vt_item)
            return a->GetItem() == b->GetItem();
        if (variant::GetType(b) == variant::vt_empty || variant::GetType(b) == variant::vt_null)
            return a->GetItem() == nullptr;
        mismatch(b);
    case variant::vt_memory:
        if (variant::GetType(b) != variant::vt_memory)
            mismatch(b);
        if (!a->GetMemory() || !b->GetMemory())
            return a->GetMemory() == b->GetMemory();
        return *a->GetMemory() == *b->GetMemory();
    case variant::vt_array: {
        if (variant::GetType(b) != variant::vt_array)
            mismatch(b);
        const variant_array* x = a->GetArray();
        const variant_array* y = b->GetArray();
        const int nx = x ? x->GetElementsNo() : 0;
        const int ny = y ? y->GetElementsNo() : 0;
        if (nx != ny)
            return false;
        for (int i = 0; i < nx; ++i)
            if (!variant_eq_variant(&x->GetAt(i), &y->GetAt(i)))
                return false;
        return true;
    }
    default:
        mismatch(a);
    }
}

bool same_variant_value(const variant& a, const variant& b) noexcept {
    if (a.GetType() != b.GetType())
        return false;
    try {
        return variant_eq_variant(&a, &b);
    } catch (...) {
        return false;
    }
}

bool variant_ne_variant(const variant* a, const variant* b) {
    if (invalid(a) || invalid(b))
        return false;
    return !variant_eq_variant(a, b);
}
