#include "figura/Shape_live_ptr.h"

#include "figura/CShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The pointers in a shape's list, head first, checked against the backward links on the way.
std::vector<const Shape_live_ptr*> listed_on(const CShape& shape) {
    std::vector<const Shape_live_ptr*> out;
    const Shape_live_ptr::List* list = Shape_live_ptr::list_of(&shape);
    if (list == nullptr)
        return out;
    const Shape_live_ptr* before = nullptr;
    for (const Shape_live_ptr* p = list->head; p != nullptr; p = p->next()) {
        EXPECT_EQ(p->prev(), before);
        out.push_back(p);
        before = p;
    }
    EXPECT_EQ(list->tail, before);
    return out;
}

// A drawing's shapes in walking order; a removal lets the walks standing on the shape move on first.
class Live_walk_shapes : public Shape_sequence {
public:
    explicit Live_walk_shapes(int count) {
        for (int i = 0; i < count; ++i)
            m_shapes.push_back(std::make_unique<CShape>());
    }
    CShape* at(int i) const { return m_shapes[static_cast<std::size_t>(i)].get(); }
    void remove(CShape* shape) {
        const auto it =
            std::find_if(m_shapes.begin(), m_shapes.end(), [&](const auto& s) { return s.get() == shape; });
        ASSERT_NE(it, m_shapes.end());
        shape_leaving(shape, next_shape(shape), prev_shape(shape));
        m_shapes.erase(it);
    }

    CShape* first_shape() const override { return m_shapes.empty() ? nullptr : m_shapes.front().get(); }
    CShape* last_shape() const override { return m_shapes.empty() ? nullptr : m_shapes.back().get(); }
    CShape* next_shape(CShape* shape) const override { return step(shape, 1); }
    CShape* prev_shape(CShape* shape) const override { return step(shape, -1); }

private:
    CShape* step(CShape* shape, int by) const {
        for (std::size_t i = 0; i < m_shapes.size(); ++i) {
            if (m_shapes[i].get() != shape)
                continue;
            const auto j = static_cast<std::ptrdiff_t>(i) + by;
            return j < 0 || j >= static_cast<std::ptrdiff_t>(m_shapes.size())
                       ? nullptr
                       : m_shapes[static_cast<std::size_t>(j)].get();
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<CShape>> m_shapes;
};

using Reg = Shape_live_ptr::Registration;

TEST(Shape_live_ptr, AssigningKeepsEachPointerInTheListOfTheShapeItStandsOn) {
    CShape a, b;
    Shape_live_ptr p;
    EXPECT_EQ(p.registration(), Reg::not_registered);

    p = &a;
    p = &a; // the same shape again changes nothing
    EXPECT_EQ(listed_on(a), (std::vector<const Shape_live_ptr*>{&p}));
    EXPECT_EQ(p.registration(), Reg::listed);

    p = &b;
    EXPECT_TRUE(listed_on(a).empty());
    EXPECT_EQ(listed_on(b), (std::vector<const Shape_live_ptr*>{&p}));

    p = nullptr;
    EXPECT_TRUE(listed_on(b).empty());
    EXPECT_EQ(p.registration(), Reg::not_registered);
    EXPECT_EQ(p.get(), nullptr);
}

TEST(Shape_live_ptr, APlainPointerNeverEntersAList) {
    CShape a, b;
    Shape_live_ptr plain{Shape_live_ptr::Plain_tag{}};
    for (CShape* s : {&a, &b, static_cast<CShape*>(nullptr), &a}) {
        plain = s;
        EXPECT_EQ(plain.get(), s);
        EXPECT_EQ(plain.registration(), Reg::never_registered);
    }
    plain.link(&b);
    EXPECT_TRUE(listed_on(a).empty());
    EXPECT_TRUE(listed_on(b).empty());
}

TEST(Shape_live_ptr, WalksOnOneShapeAreListedLatestFirstAndLeaveInAnyOrder) {
    CShape a;
    std::array<Shape_live_ptr, 3> walks;
    for (auto& w : walks)
        w = &a;
    EXPECT_EQ(listed_on(a), (std::vector<const Shape_live_ptr*>{&walks[2], &walks[1], &walks[0]}));

    walks[1] = nullptr; // from the middle
    EXPECT_EQ(listed_on(a), (std::vector<const Shape_live_ptr*>{&walks[2], &walks[0]}));
    walks[2] = nullptr; // the head: the other one is head and tail
    EXPECT_EQ(listed_on(a), (std::vector<const Shape_live_ptr*>{&walks[0]}));
    {
        Shape_live_ptr scoped;
        scoped = &a;
    } // a pointer that goes away leaves the list
    EXPECT_EQ(listed_on(a), (std::vector<const Shape_live_ptr*>{&walks[0]}));
}

TEST(Shape_live_ptr, EndingAWalkLeavesTheListClearsTheTagAndReleasesTheHolder) {
    Live_walk_shapes shapes(2);
    Shapes_read_context context;
    auto* held = new h_target;
    context.holder = held;
    ASSERT_EQ(get_first(shapes, context), shapes.at(0));
    EXPECT_NE(context.current.m_nTag, 0u);

    context.end_walk();
    EXPECT_EQ(context.current.get(), nullptr);
    EXPECT_EQ(context.current.m_nTag, 0u);
    EXPECT_EQ(context.holder.get(), nullptr);
    EXPECT_EQ(Shape_live_ptr::list_of(shapes.at(0)), nullptr) << "a shape nobody stands on keeps no list";
    delete held;
}

// Shapes A, B, C; the walk stands on one of them when it is removed, then takes its next step.
TEST(Shape_live_ptr, AWalkGoesOnFromTheNeighbourOfARemovedShape) {
    struct Case {
        const char* name;
        bool forward;
        int stand_on; // the walk's steps before the removal lead it here
        int removed;
        int expected; // index in the original three, -1 the end
    };
    const Case cases[] = {
        {"forward on B, B removed: C next", true, 1, 1, 2},
        {"backward on B, B removed: A next", false, 1, 1, 0},
        {"forward on C, C removed: the end", true, 2, 2, -1},
        {"backward on A, A removed: the end", false, 0, 0, -1},
        {"forward on A, B removed: C next", true, 0, 1, 2},
        {"backward on C, B removed: A next", false, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Live_walk_shapes shapes(3);
        const std::array<CShape*, 3> original{shapes.at(0), shapes.at(1), shapes.at(2)};
        Shapes_read_context context;
        CShape* here = c.forward ? get_first(shapes, context) : get_last(shapes, context);
        while (here != original[static_cast<std::size_t>(c.stand_on)])
            here = c.forward ? get_next(shapes, context) : get_prev(shapes, context);

        shapes.remove(original[static_cast<std::size_t>(c.removed)]);
        CShape* step = c.forward ? get_next(shapes, context) : get_prev(shapes, context);
        EXPECT_EQ(step, c.expected < 0 ? nullptr : original[static_cast<std::size_t>(c.expected)]);
        // The walk goes on normally from there.
        if (step != nullptr) {
            EXPECT_EQ(c.forward ? get_next(shapes, context) : get_prev(shapes, context), nullptr);
        }
        context.end_walk();
    }
}

TEST(Shape_live_ptr, TwoWalksOnARemovedShapeEachMoveInTheirOwnDirection) {
    Live_walk_shapes shapes(3);
    CShape* a = shapes.at(0);
    CShape* b = shapes.at(1);
    CShape* c = shapes.at(2);
    Shapes_read_context forward, backward;
    get_first(shapes, forward);
    get_next(shapes, forward);
    get_last(shapes, backward);
    get_prev(shapes, backward);
    ASSERT_EQ(listed_on(*b).size(), 2u);

    shapes.remove(b);
    EXPECT_EQ(listed_on(*c), (std::vector<const Shape_live_ptr*>{&forward.current}));
    EXPECT_EQ(listed_on(*a), (std::vector<const Shape_live_ptr*>{&backward.current}));
    EXPECT_EQ(get_next(shapes, forward), c);
    EXPECT_EQ(get_prev(shapes, backward), a);
    forward.end_walk();
    backward.end_walk();
}

TEST(Shape_live_ptr, WalksOnSeveralThreadsKeepTheListsWhole) {
    std::array<CShape, 3> shapes;
    constexpr int threads = 4;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&shapes, t] {
            std::array<Shape_live_ptr, 4> walks;
            for (int i = 0; i < 2000; ++i) {
                auto& w = walks[static_cast<std::size_t>(i % 4)];
                w = &shapes[static_cast<std::size_t>((i + t) % 3)];
            }
        });
    }
    for (auto& w : workers)
        w.join();
    for (const CShape& s : shapes)
        EXPECT_EQ(Shape_live_ptr::list_of(&s), nullptr);
}

} // namespace

namespace {

TEST(Shape_live_ptr, AManagersShapeTakenOutMovesTheWalksOnItFirst) {
    CShapeManager manager;
    for (int i = 0; i < 3; ++i)
        manager.AddShape(std::make_unique<CRectShape>(&manager));
    const Manager_shapes walk_order(manager);
    Shapes_read_context walk;
    ASSERT_EQ(get_first(walk_order, walk), manager.get_first());
    CShape* second = get_next(walk_order, walk);
    CShape* third = manager.get_next(second);

    std::unique_ptr<CShape> taken = remove_shape_keeping_walks(manager, second);
    EXPECT_EQ(taken.get(), second);
    EXPECT_FALSE(manager.HoldsShape(second));
    EXPECT_EQ(get_next(walk_order, walk), third);
    EXPECT_EQ(get_next(walk_order, walk), nullptr);
    EXPECT_EQ(remove_shape_keeping_walks(manager, second), nullptr) << "a shape the manager no longer holds";
    walk.end_walk();
}

TEST(Shape_live_ptr, TheManagersWalksKeepTheirPlaceAndAShapeThatGoesLeavesNoPointerOnIt) {
    CShapeManager manager;
    for (int i = 0; i < 3; ++i)
        manager.AddShape(std::make_unique<CRectShape>(&manager));
    Shapes_read_context walk;
    CShape* first = manager.get_first(walk);
    ASSERT_EQ(first, manager.get_first());
    EXPECT_EQ(listed_on(*first), (std::vector<const Shape_live_ptr*>{&walk.current}));
    CShape* second = manager.get_next(walk);
    EXPECT_EQ(second, manager.get_next(first));
    EXPECT_TRUE(listed_on(*first).empty()) << "the walk moved on";
    EXPECT_EQ(manager.get_prev(walk), first);
    EXPECT_EQ(manager.get_last(walk), manager.get_last());

    // A shape destroyed under a walk leaves the walk pointing at nothing, unregistered.
    Shapes_read_context stranded;
    manager.get_first(stranded);
    ASSERT_TRUE(manager.DeleteShape(manager.get_first()));
    EXPECT_EQ(stranded.current.get(), nullptr);
    EXPECT_EQ(stranded.current.registration(), Shape_live_ptr::Registration::not_registered);
    stranded.end_walk();
    walk.end_walk();
    EXPECT_EQ(walk.current.get(), nullptr);
    EXPECT_EQ(walk.current.m_nTag, 0u);
}

} // namespace
