// The whole number of a value that holds a number or a text, for the program's settings and states
// that take one: an item's address is no number, nor is a reference to a live variable.
#pragma once

#include "vqcore/variant.h"

#include <cstdint>

// As ToLong for whole numbers, booleans, 32-bit values, texts, numbers, currencies and spans (a value
// flagged not valid gives 0 there); any other value gives 0.
inline long variant_whole_number(const variant& v) {
    const std::uint32_t type = v.GetType();
    const bool holds_number = type == variant::vt_long || type == variant::vt_bool ||
                              type == variant::vt_value32 || type == variant::vt_string ||
                              type == variant::vt_number || type == variant::vt_currency ||
                              type == variant::vt_span;
    return holds_number ? v.ToLong() : 0;
}
