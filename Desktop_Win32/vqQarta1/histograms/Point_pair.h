// Small operations on the painters' points and on the arrays they read.
#pragma once

#include "histograms/Histogram_geometry.h"

#include "vqcore/dynamic_array.h"

namespace histograms {

struct Point_pair {
    // (a.x * b.x, a.y * b.y).
    static Histogram_point multiply(Histogram_point a, Histogram_point b) noexcept {
        return {a.x * b.x, a.y * b.y};
    }
    // Each coordinate times s, truncated toward zero on its own.
    static Histogram_point scale(Histogram_point a, float s) noexcept {
        return {static_cast<std::int32_t>(static_cast<float>(a.x) * s),
                static_cast<std::int32_t>(static_cast<float>(a.y) * s)};
    }
    static void copy_to(Histogram_point a, Histogram_point& out) noexcept { out = a; }
    static Histogram_point& multiply_in_place(Histogram_point& a, Histogram_point b) noexcept {
        a.x *= b.x;
        a.y *= b.y;
        return a;
    }
};

// The first element of an array, null while it holds no storage.
template <class T> const T* dynamic_array_data(const dynamic_array<T>& a) noexcept {
    return a.get_data();
}

// The clean-up of plain elements: nothing to do.
inline void no_cleanup(void*) noexcept {}

} // namespace histograms
