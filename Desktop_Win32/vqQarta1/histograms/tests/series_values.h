// Series values for the histogram tests: decimals from plain numbers, and back.
#pragma once

#include "histograms/Cost_histogram.h"

#include "vqcore/variant.h"
#include "vqcore/vq_number.h"

#include <initializer_list>
#include <vector>

namespace histograms::testing {

inline dynamic_array<variant> numbers(const std::vector<double>& values) {
    dynamic_array<variant> out;
    for (const double v : values)
        out.insert_at(variant(vq_number(v, 2)));
    return out;
}

// The values as doubles; a value without one reads as NaN, so that it never passes for 0.
inline std::vector<double> doubles(const dynamic_array<variant>& values) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(values.get_count()));
    for (const variant& v : values)
        out.push_back(v.IsEmpty() ? __builtin_nan("") : v.ToDouble());
    return out;
}

// A growable array of a list's elements.
template <class T> dynamic_array<T> array_of(const std::vector<T>& values) {
    dynamic_array<T> out;
    for (const T& v : values)
        out.insert_at(v);
    return out;
}
template <class T> dynamic_array<T> array_of(std::initializer_list<T> values) {
    return array_of(std::vector<T>(values));
}

// A length array from a list, and an array's elements as a list, for comparing.
inline dynamic_array<std::int32_t> lengths_of(std::initializer_list<std::int32_t> values) {
    dynamic_array<std::int32_t> out;
    for (const std::int32_t v : values)
        out.insert_at(v);
    return out;
}
inline dynamic_array<std::int32_t> lengths_of(const std::vector<std::int32_t>& values) {
    dynamic_array<std::int32_t> out;
    for (const std::int32_t v : values)
        out.insert_at(v);
    return out;
}
inline std::vector<std::int32_t> elements(const dynamic_array<std::int32_t>& values) {
    return std::vector<std::int32_t>(values.begin(), values.end());
}

} // namespace histograms::testing
