#include "figura/Quad_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <random>
#include <set>
#include <vector>

namespace {

int ring_size(const Quad_element_info& e) {
    if (!e.first_entry)
        return 0;
    int n = 0;
    const Quad_entry* p = e.first_entry;
    do {
        ++n;
        p = p->next;
    } while (p != e.first_entry);
    return n;
}

bool meets(const Quad_rect& a, const Quad_rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

TEST(QuadIndex, SignQuadrantsAreHalfOpen) {
    struct Case {
        const char* name;
        Quad_rect r;
        std::uint32_t signs;
    };
    const Case cases[] = {
        {"all positive", {1, 1, 5, 5}, 1},
        {"crossing both axes", {-5, -5, 5, 5}, 15},
        {"right edge at zero stays negative", {-5, 1, 0, 5}, 2},
        {"left edge at zero is positive", {0, 1, 5, 5}, 1},
        {"bottom edge at zero stays negative", {1, -5, 5, 0}, 4},
        {"a point at the origin", {0, 0, 0, 0}, 1},
        {"negative point", {-3, -3, -3, -3}, 8},
        {"crossing x only", {-5, 2, 5, 9}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quad_index::sign_quadrants_of(c.r), c.signs) << c.name;
}

TEST(QuadIndex, ClippingMirrorsEachQuadrantToPositive) {
    const Quad_rect r{-10, -20, 30, 40};
    const auto c1 = Quad_index::clip_to_sign(r, 1);
    EXPECT_EQ(c1.left, 0);
    EXPECT_EQ(c1.right, 30);
    EXPECT_EQ(c1.bottom, 40);
    const auto c8 = Quad_index::clip_to_sign(r, 8);
    EXPECT_EQ(c8.left, 0);
    EXPECT_EQ(c8.right, 10);
    EXPECT_EQ(c8.top, 0);
    EXPECT_EQ(c8.bottom, 20);
    EXPECT_EQ(Quad_index::root_slot_of(1), 3);
    EXPECT_EQ(Quad_index::root_slot_of(8), 0);
    EXPECT_EQ(Quad_index::root_slot_of(3), 0);
}

TEST(QuadIndex, ElementsGetOneTwoOrFourEntriesByTheNodesTheyTouch) {
    Quad_index q(Quad_rect{0, 0, 1024, 1024});
    struct Case {
        const char* name;
        Quad_rect r;
        int level;
        int entries;
    };
    // The root over 1024 x 1024 is 2^11 x 2^12 (the vertical search starts one power higher), level 19;
    // its nodes of level 23 are 128 wide and 256 high.
    const Case cases[] = {
        {"inside one node", {10, 10, 20, 20}, 23, 1},
        {"across a vertical border", {120, 10, 140, 20}, 23, 2},
        {"across a horizontal border", {10, 250, 20, 260}, 23, 2},
        {"across a corner", {120, 250, 140, 260}, 23, 4},
    };
    std::deque<Quad_element_info> elements;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quad_element_info& e = elements.emplace_back();
        e.rect = c.r;
        ASSERT_EQ(q.add_element_at_level(e, c.level), c.level);
        EXPECT_EQ(ring_size(e), c.entries);
        EXPECT_NE(e.sign_mask & 0x0f, 0);
        EXPECT_EQ(q.check_invariants(), "");
    }
    for (auto& e : elements) {
        q.remove_placed(e);
        EXPECT_EQ(e.first_entry, nullptr);
        EXPECT_EQ(e.sign_mask & 0x0f, 0);
        EXPECT_EQ(q.check_invariants(), "");
    }
    EXPECT_EQ(q.node_count(), 1u) << "only the root stays";
}

TEST(QuadIndex, CrossingElementsLiveInEveryQuadrantTheyTouchAndLeaveNothing) {
    Quad_index q(Quad_rect{-100, -100, 100, 100});
    Quad_element_info cross, small;
    cross.rect = Quad_rect{-30, -30, 40, 50};
    small.rect = Quad_rect{-8, -8, -2, -2};
    ASSERT_GE(q.add_element_auto(cross), 0);
    ASSERT_GE(q.add_element_auto(small), 0);
    EXPECT_GE(ring_size(cross), 4);
    EXPECT_EQ(q.check_invariants(), "");
    q.remove_placed(cross);
    EXPECT_EQ(q.check_invariants(), "");
    int left = 0;
    q.for_each_entry([&](const Quad_index::Node&, const Quad_entry& entry) {
        EXPECT_EQ(entry.element, &small);
        ++left;
    });
    EXPECT_EQ(left, ring_size(small));
}

TEST(QuadIndex, FarElementsGrowTheRootAndImpossibleOnesStayOut) {
    Quad_index q(Quad_rect{0, 0, 64, 64});
    const int start_level = q.root(1)->level();
    Quad_element_info far;
    far.rect = Quad_rect{100000, 100000, 100010, 100010};
    ASSERT_GE(q.add_element_auto(far), 0);
    EXPECT_LT(q.root(1)->level(), start_level) << "grown toward level 0";
    EXPECT_EQ(q.check_invariants(), "");

    // Beyond 2^30 on an axis no root can be made: the element stays out, nothing changes.
    Quad_index empty(Quad_rect{});
    Quad_element_info huge;
    huge.rect = Quad_rect{0, 0, INT32_MAX, 10};
    const std::size_t nodes = empty.node_count();
    EXPECT_EQ(empty.add_element_auto(huge), -1);
    EXPECT_EQ(huge.first_entry, nullptr);
    EXPECT_EQ(huge.sign_mask & 0x0f, 0);
    EXPECT_EQ(empty.node_count(), nodes);
    EXPECT_EQ(empty.check_invariants(), "");

    // An empty extent and zero-sized elements still get roots and levels.
    Quad_element_info dot;
    dot.rect = Quad_rect{5, 5, 5, 5};
    EXPECT_GE(empty.add_element_auto(dot), 0);
    EXPECT_LE(dot.level, Quad_index::max_element_level);
    EXPECT_EQ(ring_size(dot), 1);
}

// A thin extent's short side is widened to a thousandth of its long side, rounded to the nearest, before
// the root is sized: a 1 x 1500 extent sizes its root as 2 wide (4 across, level 28), a 1 x 1400 one as
// 1 wide (2 across, level 29); a ratio of 1000 is left alone.
TEST(QuadIndex, AThinExtentIsWidenedToAThousandthOfItsLengthRounded) {
    struct Case {
        Quad_rect extent;
        std::int64_t across;
        int level;
    };
    // The vertical search starts one power higher than the horizontal one.
    const Case cases[] = {{Quad_rect{0, 0, 1, 1500}, 4, 28},
                          {Quad_rect{0, 0, 1, 1400}, 2, 29},
                          {Quad_rect{0, 0, 1500, 1}, 8, 27},
                          {Quad_rect{0, 0, 1000, 1}, 4, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extent.right);
        const Quad_index q(c.extent);
        ASSERT_NE(q.root(1), nullptr);
        const auto& root = *q.root(1);
        const std::int64_t across =
            c.extent.bottom > c.extent.right ? root.right - root.left : root.bottom - root.top;
        EXPECT_EQ(across, c.across);
        EXPECT_EQ(root.level(), c.level);
    }
}

TEST(QuadIndex, AnElementASignCannotHoldIsTakenOutOfTheSignsAlreadyAdded) {
    Quad_index q(Quad_rect{-100, -100, 100, 100});
    Quad_element_info near, wide;
    near.rect = Quad_rect{-20, -20, 20, 20};
    ASSERT_GE(q.add_element_auto(near), 0);
    // Quadrants 8, 4 and 2 take it at level 20; quadrant 1 cannot reach 2^31 even from level 0.
    wide.rect = Quad_rect{-50, -50, INT32_MAX, 50};
    EXPECT_EQ(q.add_element_at_level(wide, 20), -1);
    EXPECT_EQ(wide.first_entry, nullptr);
    EXPECT_EQ(wide.sign_mask & 0x0f, 0);
    int entries = 0;
    q.for_each_entry([&](const Quad_index::Node&, const Quad_entry& e) {
        EXPECT_EQ(e.element, &near);
        ++entries;
    });
    EXPECT_EQ(entries, ring_size(near));
    EXPECT_EQ(q.check_invariants(), "");
    q.remove_placed(near);
    EXPECT_EQ(q.check_invariants(), "");
}

TEST(QuadIndex, PseudoRootHoldsUnplacedElements) {
    Quad_index q(Quad_rect{0, 0, 100, 100});
    Quad_element_info a, b;
    q.attach_to_pseudo_root(a);
    q.attach_to_pseudo_root(b);
    EXPECT_EQ(a.level, -1);
    EXPECT_EQ(q.pseudo_root().entries.count, 2u);
    std::vector<Quad_element_info*> seen;
    q.query(Quad_rect{5000, 5000, 5001, 5001}, [&](Quad_element_info& e) { seen.push_back(&e); });
    EXPECT_EQ(seen.size(), 2u) << "whole-chart elements show everywhere";
    q.remove_from_pseudo_root(a);
    EXPECT_EQ(q.pseudo_root().entries.count, 1u);
    EXPECT_EQ(b.first_entry->element, &b) << "the moved entry still names its element";
    EXPECT_EQ(b.first_entry->next, b.first_entry);
    EXPECT_EQ(a.sign_mask & 0x0f, 0) << "off the pseudo-root: out of the index";
    EXPECT_EQ(b.sign_mask & 0x0f, 1) << "before any add: the pseudo-root's position, unmirrored";

    // The bit follows the orientation of the sign last added (8 mirrors both axes: position 0 is 3).
    Quad_element_info placed, c;
    placed.rect = Quad_rect{-20, -20, -10, -10};
    ASSERT_GE(q.add_element_auto(placed), 0);
    q.attach_to_pseudo_root(c);
    EXPECT_EQ(c.sign_mask & 0x0f, 1 << 3);
}

TEST(QuadIndex, AnExtentWithoutAreaMakesTheFirstQuadrantMain) {
    const Quad_index flat(Quad_rect{-50, 7, 50, 7});
    EXPECT_EQ(flat.main_sign(), 1u);
    const Quad_index left(Quad_rect{-50, 0, 10, 20});
    EXPECT_EQ(left.main_sign(), 2u) << "the quadrant holding the larger part";
    EXPECT_NE(left.root(1), nullptr) << "the other quadrant of the extent gets its mirror image";
    EXPECT_EQ(left.root(1)->level(), left.root(2)->level());
}

TEST(QuadIndex, ABatchPlacedInKeyOrderIsWholeAndQueriesFindEveryMeetingElement) {
    std::mt19937 rng(9);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Quad_index q(Quad_rect{-5000, -5000, 5000, 5000});
    std::vector<Quad_element_info> elements(4000);
    std::vector<Quad_placement> batch;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Mostly small ones, some across the axes, some far enough to grow a root.
        const int span = i % 50 == 0 ? 40000 : 4000;
        const int x = uniform(-span, span), y = uniform(-span, span);
        elements[i].rect = Quad_rect{x, y, x + uniform(0, i % 9 ? 80 : 3000), y + uniform(0, 80)};
        if (i % 97 == 1) // the same corner twice
            elements[i].rect = elements[i - 1].rect;
        batch.push_back(Quad_placement{0, &elements[i], static_cast<std::int32_t>(i), -1});
    }
    std::vector<std::int32_t> order;
    std::vector<std::pair<std::uint64_t, std::int32_t>> keys;
    Quad_index::place_batch(batch, [&](const Quad_placement& p) {
        order.push_back(p.status);
        keys.emplace_back(p.key, p.status);
        ASSERT_GE(q.add_element_auto(*p.element), 0);
    });
    ASSERT_EQ(order.size(), elements.size()) << "every element placed once, with its own status";
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end())) << "placed by key, not as given";
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "by key, equal keys in the given order";
    ASSERT_EQ(q.check_invariants(), "");
    for (int k = 0; k < 40; ++k) {
        const int x = uniform(-6000, 6000), y = uniform(-6000, 6000);
        const Quad_rect area{x, y, x + uniform(0, 2000), y + uniform(0, 2000)};
        std::set<const Quad_element_info*> found;
        q.query(area, [&](Quad_element_info& e) { found.insert(&e); });
        for (const Quad_element_info& e : elements) {
            if (meets(e.rect, area)) {
                ASSERT_TRUE(found.count(&e)) << "query " << k << " missed an element";
            }
        }
    }
}

// A seeded random walk over an index of the plane round the origin: the elements it makes stay in
// `storage`, those in the index are listed in `in`.
struct Index_walk {
    explicit Index_walk(unsigned seed) : rng(seed) {}
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    std::mt19937 rng;
    Quad_index q{Quad_rect{-5000, -5000, 5000, 5000}};
    std::deque<Quad_element_info> storage;
    std::vector<Quad_element_info*> in;
};

TEST(QuadIndex, RandomAddAndRemoveKeepInvariantsAndQueriesFindEveryMeetingElement) {
    for (unsigned seed : {5u, 77u, 4242u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Index_walk walk(seed);
        std::vector<Quad_element_info*> out;
        for (int step = 0; step < 6000; ++step) {
            const int op = walk.uniform(0, 99);
            if (op < 55 || walk.in.empty()) {
                Quad_element_info* e;
                if (!out.empty() && op % 2) {
                    e = out.back();
                    out.pop_back();
                } else {
                    e = &walk.storage.emplace_back();
                }
                // Mostly small elements, some wide ones, some far away, some across the axes.
                const int span = op < 10 ? 20000 : 600;
                const int x = walk.uniform(-span, span), y = walk.uniform(-span, span);
                const int w = op % 7 == 0 ? walk.uniform(0, 4000) : walk.uniform(0, 60);
                const int h = op % 5 == 0 ? walk.uniform(0, 3000) : walk.uniform(0, 60);
                e->rect = Quad_rect{x, y, x + w, y + h};
                // The owner's way of placing it: a few are points, whose drawing may reach far.
                e->sign_mask =
                    static_cast<std::uint8_t>((e->sign_mask & Quad_element_info::index_bits) |
                                              (walk.uniform(0, 9) == 0 ? Quad_element_info::placed_point
                                                                       : Quad_element_info::placed_rect));
                ASSERT_GE(walk.q.add_element_auto(*e), 0) << "step " << step;
                walk.in.push_back(e);
            } else {
                const std::size_t k =
                    static_cast<std::size_t>(walk.uniform(0, static_cast<int>(walk.in.size()) - 1));
                Quad_element_info* e = walk.in[k];
                walk.q.remove_placed(*e);
                ASSERT_EQ(e->first_entry, nullptr);
                walk.in.erase(walk.in.begin() + static_cast<std::ptrdiff_t>(k));
                out.push_back(e);
            }
            if (step % 10 == 0) {
                const std::string fault = walk.q.check_invariants();
                ASSERT_TRUE(fault.empty()) << "step " << step << ": " << fault;
                int entries = 0;
                walk.q.for_each_entry([&](const Quad_index::Node&, const Quad_entry&) { ++entries; });
                int rings = 0;
                for (Quad_element_info* e : walk.in)
                    rings += ring_size(*e);
                ASSERT_EQ(entries, rings) << "step " << step;
            }
            if (step % 25 == 0) {
                const int x = walk.uniform(-3000, 3000), y = walk.uniform(-3000, 3000);
                const Quad_rect area{x, y, x + walk.uniform(0, 800), y + walk.uniform(0, 800)};
                std::set<Quad_element_info*> found;
                walk.q.query(area, [&](Quad_element_info& e) {
                    ASSERT_TRUE(found.insert(&e).second) << "reported twice";
                });
                for (Quad_element_info* e : walk.in) {
                    if (meets(e->rect, area)) {
                        ASSERT_TRUE(found.count(e)) << "step " << step << " missed an element";
                    }
                }
                // Asked for the meeting ones only, the index reports exactly those.
                std::set<Quad_element_info*> meeting, expected;
                walk.q.query_meeting(area, [&](Quad_element_info& e) { meeting.insert(&e); });
                for (Quad_element_info* e : walk.in)
                    if (meets(e->rect, area))
                        expected.insert(e);
                ASSERT_EQ(meeting, expected) << "step " << step;
                // Asked to pass over what is placed by a rectangle far from a wider box, the index
                // reports what the plain query reports less exactly those, in the same order.
                const Quad_rect near{area.left - 300, area.top - 300, area.right + 300, area.bottom + 300};
                auto kept = [&](const Quad_element_info& e) {
                    const Quad_rect& r = e.rect;
                    return (e.sign_mask & Quad_element_info::placed_point) ||
                           !(r.right < near.left || r.left > near.right || r.bottom < near.top ||
                             r.top > near.bottom);
                };
                std::vector<Quad_element_info*> plain, passed;
                walk.q.query(area, [&](Quad_element_info& e) {
                    if (kept(e))
                        plain.push_back(&e);
                });
                walk.q.query_near(area, near, [&](Quad_element_info& e) { passed.push_back(&e); });
                ASSERT_EQ(passed, plain) << "step " << step;
            }
        }
        for (Quad_element_info* e : walk.in)
            walk.q.remove_placed(*e);
        EXPECT_EQ(walk.q.check_invariants(), "");
        int roots = 0;
        for (std::uint32_t s : {1u, 2u, 4u, 8u})
            roots += walk.q.root(s) ? 1 : 0;
        EXPECT_EQ(walk.q.node_count(), static_cast<std::size_t>(roots)) << "every emptied node was freed";
    }
}

} // namespace

TEST(QuadIndex, AnOutlineMeetsTheSpotsItsLineCrossesAndNoOtherPartOfItsRectangle) {
    // A line over the rectangle (0, 0)-(100, 50), one way or the other.
    struct Case {
        const char* what;
        std::uint8_t outline;
        Quad_rect spot;
        bool meets;
    };
    const Case cases[] = {
        {"unknown: every spot of the box", Quad_element_info::outline_unknown, {80, 2, 82, 4}, true},
        {"falling: on the line", Quad_element_info::outline_falling, {49, 24, 51, 26}, true},
        {"falling: at its start corner", Quad_element_info::outline_falling, {-3, -3, 0, 0}, true},
        {"falling: at its end corner", Quad_element_info::outline_falling, {100, 50, 104, 54}, true},
        {"falling: the other corner", Quad_element_info::outline_falling, {96, 0, 100, 4}, false},
        {"falling: beside the line", Quad_element_info::outline_falling, {50, 30, 52, 32}, false},
        {"falling: a spot the line crosses corner to corner",
         Quad_element_info::outline_falling,
         {60, 20, 70, 40},
         true},
        {"rising: on the line", Quad_element_info::outline_rising, {49, 24, 51, 26}, true},
        {"rising: the corner the falling line starts at",
         Quad_element_info::outline_rising,
         {-3, -3, 0, 0},
         false},
        {"rising: at its start corner", Quad_element_info::outline_rising, {-2, 50, 0, 52}, true},
        {"rising: beside the line", Quad_element_info::outline_rising, {50, 30, 52, 32}, false},
        {"outside the box", Quad_element_info::outline_falling, {200, 100, 210, 110}, false},
    };
    for (const Case& c : cases) {
        Quad_element_info e;
        e.rect = Quad_rect{0, 0, 100, 50};
        e.outline = c.outline;
        EXPECT_EQ(outline_meets(e, c.spot), c.meets) << c.what;
    }
    // Far apart corners do not overflow.
    Quad_element_info wide;
    wide.rect = Quad_rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    wide.outline = Quad_element_info::outline_rising;
    EXPECT_TRUE(outline_meets(wide, Quad_rect{-1, -1, 1, 1}));
    EXPECT_FALSE(outline_meets(wide, Quad_rect{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}));
}

TEST(QuadIndex, LinesNearASpotAreTheElementsWhoseBoxAndLineMeetItAsTheIndexChanges) {
    // Long lines stacked in copies at one place, short ones, vertical ones, some across the axes: nodes
    // of many entries answer from their grids, which follow every placement, removal and outline change.
    for (unsigned seed : {3u, 91u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Index_walk walk(seed);
        auto add = [&](const Quad_rect& r, std::uint8_t outline) {
            Quad_element_info* e = &walk.storage.emplace_back();
            e->rect = r;
            e->outline = outline;
            ASSERT_GE(walk.q.add_element_auto(*e), 0);
            walk.in.push_back(e);
        };
        auto outline = [&] { return static_cast<std::uint8_t>(walk.uniform(0, 2)); };
        for (int i = 0; i < 1500; ++i) {
            const int x = walk.uniform(-4000, 4000), y = walk.uniform(-4000, 4000);
            if (i % 10 == 0) {
                const Quad_rect stacked{x, y, x + walk.uniform(0, 300), y + walk.uniform(500, 3000)};
                const std::uint8_t o = outline();
                for (int copy = 0; copy < 12; ++copy)
                    add(stacked, o);
            } else {
                const int w = i % 7 == 0 ? 0 : walk.uniform(0, i % 3 ? 200 : 5000);
                add(Quad_rect{x, y, x + w, y + walk.uniform(0, i % 2 ? 3000 : 80)}, outline());
            }
        }
        int checked = 0;
        for (int round = 0; round < 400; ++round) {
            if (round % 4 == 1) {
                // One element out and back, moved; or an outline that changes in place.
                Quad_element_info* e =
                    walk.in[static_cast<std::size_t>(walk.uniform(0, static_cast<int>(walk.in.size()) - 1))];
                if (round % 8 == 1) {
                    walk.q.remove_placed(*e);
                    e->rect.left += walk.uniform(-50, 50);
                    e->rect.right = e->rect.left + walk.uniform(0, 400);
                    e->outline = outline();
                    ASSERT_GE(walk.q.add_element_auto(*e), 0);
                } else {
                    e->outline = outline();
                    walk.q.outlines_changed();
                }
            }
            const int x = walk.uniform(-4500, 4500), y = walk.uniform(-4500, 4500),
                      reach = walk.uniform(0, 40);
            const Quad_rect area{x - reach, y - reach, x + reach, y + reach};
            const Quad_rect line_area{area.left - 1, area.top - 1, area.right + 1, area.bottom + 1};
            std::set<Quad_element_info*> found, expected;
            walk.q.query_lines_near(area, line_area, [&](Quad_element_info& e) {
                EXPECT_TRUE(found.insert(&e).second) << "reported twice";
            });
            for (Quad_element_info* e : walk.in)
                if (meets(e->rect, area) && outline_meets(*e, line_area))
                    expected.insert(e);
            ASSERT_EQ(found, expected) << "round " << round;
            checked += static_cast<int>(expected.size());
        }
        EXPECT_GT(checked, 100) << "the spots met lines";
        EXPECT_GT(walk.q.line_grid_count(), 0u) << "nodes of many entries answered from grids";
        EXPECT_EQ(walk.q.check_invariants(), "");
        for (Quad_element_info* e : walk.in)
            walk.q.remove_placed(*e);
        int roots = 0;
        for (std::uint32_t s : {1u, 2u, 4u, 8u})
            roots += walk.q.root(s) ? 1 : 0;
        EXPECT_LE(walk.q.line_grid_count(), static_cast<std::size_t>(roots))
            << "freed nodes gave up their grids";
    }
}
