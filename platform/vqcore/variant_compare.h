#pragma once

// Equality of plain values with a variant, decided by the variant's type code. A null variant
// pointer counts as type code 1. Pairs with no rule raise variant error 50 on the variant. Each
// equality has an inequality twin answering the opposite, except that a variant flagged invalid
// makes both answer false.

class variant;
class vq_string;
class vq_number;
class vq_date;

bool long_eq_variant(long n, const variant* v);
bool long_ne_variant(long n, const variant* v);
bool variant_eq_long(const variant* v, long n);
bool variant_ne_long(const variant* v, long n);

bool vq_number_eq_variant(const vq_number& x, const variant* v);
bool vq_number_ne_variant(const vq_number& x, const variant* v);

bool vq_string_eq_variant(const vq_string& s, const variant* v);
bool vq_string_ne_variant(const vq_string& s, const variant* v);
bool variant_eq_vq_string(const variant* v, const vq_string& s);
bool variant_ne_vq_string(const variant* v, const vq_string& s);

bool vq_date_eq_variant(const vq_date& d, const variant* v);
bool vq_date_ne_variant(const vq_date& d, const variant* v);

// True when x is less than the variant's value: empty and null compare with 0, integers with their
// value, numbers with the number, spans as whole numbers; a flagged invalid variant gives false;
// other types raise error 50.
bool vq_number_less_than_variant(const vq_number& x, const variant* v);

// Two variants: by the first one's type, with the rules above (a long, text, number or date on
// the left is compared as that plain value); other types are equal when type and payload match.
// A flagged invalid operand makes both answer false.
bool variant_eq_variant(const variant* a, const variant* b);
bool variant_ne_variant(const variant* a, const variant* b);
// The same value: the same type and equal by the rules above. A pair that has no rule is not the
// same (rather than an error): for whoever asks whether a value changed.
bool same_variant_value(const variant& a, const variant& b) noexcept;

// Reference forms of the same.
inline bool long_eq_variant(long n, const variant& v) {
    return long_eq_variant(n, &v);
}
inline bool long_ne_variant(long n, const variant& v) {
    return long_ne_variant(n, &v);
}
inline bool variant_eq_long(const variant& v, long n) {
    return variant_eq_long(&v, n);
}
inline bool variant_ne_long(const variant& v, long n) {
    return variant_ne_long(&v, n);
}
inline bool vq_number_eq_variant(const vq_number& x, const variant& v) {
    return vq_number_eq_variant(x, &v);
}
inline bool vq_number_ne_variant(const vq_number& x, const variant& v) {
    return vq_number_ne_variant(x, &v);
}
inline bool vq_string_eq_variant(const vq_string& s, const variant& v) {
    return vq_string_eq_variant(s, &v);
}
inline bool vq_string_ne_variant(const vq_string& s, const variant& v) {
    return vq_string_ne_variant(s, &v);
}
inline bool variant_eq_vq_string(const variant& v, const vq_string& s) {
    return variant_eq_vq_string(&v, s);
}
inline bool variant_ne_vq_string(const variant& v, const vq_string& s) {
    return variant_ne_vq_string(&v, s);
}
inline bool vq_date_eq_variant(const vq_date& d, const variant& v) {
    return vq_date_eq_variant(d, &v);
}
inline bool vq_date_ne_variant(const vq_date& d, const variant& v) {
    return vq_date_ne_variant(d, &v);
}
inline bool vq_number_less_than_variant(const vq_number& x, const variant& v) {
    return vq_number_less_than_variant(x, &v);
}
inline bool variant_eq_variant(const variant& a, const variant& b) {
    return variant_eq_variant(&a, &b);
}
inline bool variant_ne_variant(const variant& a, const variant& b) {
    return variant_ne_variant(&a, &b);
}
