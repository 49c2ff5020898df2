// A region as a set of non-overlapping rectangles, kept in horizontal bands. Used for window update
// areas and, by the GDI, for HRGN objects and clipping. Pure C++: no drawing library behind it.
#pragma once

#include "win32/win32_types.h"

#include <vector>

namespace win32::detail {

class Region {
public:
    Region() = default;
    explicit Region(const RECT& r);
    Region(LONG left, LONG top, LONG right, LONG bottom);

    // Rectangles sorted by top, then left; no two overlap; an empty rectangle is never stored.
    const std::vector<RECT>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }
    // Smallest rectangle holding the whole region; all zero when empty.
    RECT bounds() const;
    bool contains(LONG x, LONG y) const;
    bool intersects(const RECT& r) const;
    // Total covered area (in pixels).
    long long area() const;

    void clear() { rects_.clear(); }
    void offset(LONG dx, LONG dy);

    Region united(const Region& o) const;
    Region intersected(const Region& o) const;
    Region subtracted(const Region& o) const;
    Region xored(const Region& o) const;

    Region& operator|=(const Region& o) { return *this = united(o); }
    Region& operator&=(const Region& o) { return *this = intersected(o); }
    Region& operator-=(const Region& o) { return *this = subtracted(o); }
    Region& operator^=(const Region& o) { return *this = xored(o); }

    // Same covered points (the banded form is canonical, so this compares rectangles).
    bool operator==(const Region& o) const;
    bool operator!=(const Region& o) const { return !(*this == o); }

private:
    enum class Op { unite, intersect, subtract, exclusive };
    static Region combine(const Region& a, const Region& b, Op op);

    std::vector<RECT> rects_;
};

} // namespace win32::detail
