#include "win32/region.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

using win32::detail::Region;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels pixels_of(const Region& r) {
    Pixels out;
    for (const RECT& rc : r.rects()) {
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                out.insert({x, y});
    }
    return out;
}

Pixels pixels_of(const RECT& rc) {
    return pixels_of(Region(rc));
}

// The banded form: no overlaps, no empty rectangles, sorted by top then left.
void expect_canonical(const Region& r) {
    long long area = 0;
    for (std::size_t i = 0; i < r.rects().size(); ++i) {
        const RECT& a = r.rects()[i];
        EXPECT_LT(a.left, a.right);
        EXPECT_LT(a.top, a.bottom);
        area += static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
        if (i > 0) {
            const RECT& p = r.rects()[i - 1];
            EXPECT_TRUE(p.top < a.top || (p.top == a.top && p.right <= a.left));
        }
    }
    EXPECT_EQ(static_cast<long long>(pixels_of(r).size()), area) << "rectangles overlap";
}

} // namespace

TEST(Region, OperationsMatchPixelSets) {
    // Random regions built from a few rectangles, checked pixel by pixel against set algebra.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> coord(-5, 25);
    auto random_region = [&](Pixels* px) {
        Region r;
        for (int i = 0; i < 4; ++i) {
            int l = coord(rng), t = coord(rng), rr = coord(rng), b = coord(rng);
            RECT rc{std::min(l, rr), std::min(t, b), std::max(l, rr), std::max(t, b)};
            r |= Region(rc);
            for (auto p : pixels_of(rc))
                px->insert(p);
        }
        return r;
    };
    for (int round = 0; round < 60; ++round) {
        Pixels pa, pb;
        const Region a = random_region(&pa);
        const Region b = random_region(&pb);
        EXPECT_EQ(pixels_of(a), pa);
        Pixels u = pa, i, s, x;
        u.insert(pb.begin(), pb.end());
        for (auto p : pa) {
            if (pb.count(p))
                i.insert(p);
            else
                s.insert(p);
        }
        for (auto p : u) {
            if (pa.count(p) != pb.count(p))
                x.insert(p);
        }
        struct Case {
            const char* name;
            Region got;
            const Pixels& want;
        } cases[] = {{"union", a.united(b), u},
                     {"intersect", a.intersected(b), i},
                     {"subtract", a.subtracted(b), s},
                     {"xor", a.xored(b), x}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(pixels_of(c.got), c.want);
            expect_canonical(c.got);
        }
    }
}

TEST(Region, EqualCoverageGivesEqualRegions) {
    // Two ways to build the same L shape compare equal: update regions rely on it.
    Region a = Region(0, 0, 10, 5).united(Region(0, 5, 5, 10));
    Region b = Region(0, 0, 5, 10).united(Region(5, 0, 10, 5));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Region(0, 0, 10, 10));
}

TEST(Region, QueriesAndOffset) {
    Region r = Region(0, 0, 10, 10).subtracted(Region(3, 3, 6, 6));
    struct Case {
        LONG x, y;
        bool in;
    } cases[] = {{0, 0, true},  {9, 9, true}, {10, 10, false}, {3, 3, false},
                 {5, 5, false}, {6, 6, true}, {-1, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(r.contains(c.x, c.y), c.in) << c.x << "," << c.y;
    EXPECT_TRUE(r.intersects(RECT{2, 2, 4, 4}));
    EXPECT_FALSE(r.intersects(RECT{3, 3, 6, 6}));
    EXPECT_FALSE(r.intersects(RECT{5, 5, 5, 9})); // empty query
    EXPECT_EQ(r.area(), 100 - 9);
    r.offset(100, -50);
    const RECT b = r.bounds();
    EXPECT_EQ(b.left, 100);
    EXPECT_EQ(b.top, -50);
    EXPECT_EQ(b.right, 110);
    EXPECT_EQ(b.bottom, -40);
    EXPECT_TRUE(r.contains(109, -41));
}

TEST(Region, EmptyInputs) {
    EXPECT_TRUE(Region(5, 5, 5, 10).empty());
    EXPECT_TRUE(Region(RECT{10, 0, 0, 10}).empty()); // inverted
    const RECT zero = Region().bounds();
    EXPECT_EQ(zero.left | zero.top | zero.right | zero.bottom, 0);
    Region a(0, 0, 4, 4);
    EXPECT_EQ(a.united(Region()), a);
    EXPECT_TRUE(a.intersected(Region()).empty());
    EXPECT_EQ(a.subtracted(Region()), a);
    EXPECT_TRUE(a.subtracted(a).empty());
    EXPECT_TRUE(a.xored(a).empty());
}
