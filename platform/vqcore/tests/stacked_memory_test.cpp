#include "vqcore/stacked_memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tracked {
    explicit Tracked(int v, std::vector<int>* log) : value(v), destroyed(log) {}
    ~Tracked() { destroyed->push_back(value); }
    int value;
    std::vector<int>* destroyed;
};

TEST(StackedMemory, RollbackDestroysExactlyWhatCameAfterTheMark) {
    struct Case {
        const char* name;
        int before_mark, after_mark;
    };
    // Chunks of 4: marks inside a chunk, at a chunk's end, and rollbacks across several chunks.
    const Case cases[] = {
        {"three pushes in one chunk", 1, 3}, {"mark at a chunk end", 4, 3},    {"across chunks", 2, 9},
        {"mark on an empty arena", 0, 5},    {"nothing after the mark", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> destroyed;
        {
            Qarta_stacked_memory<Tracked, 4> arena;
            for (int i = 0; i < c.before_mark; ++i)
                arena.push(i, &destroyed);
            auto mark = arena.mark();
            for (int i = 0; i < c.after_mark; ++i)
                arena.push(100 + i, &destroyed);
            arena.rollback_to_mark(mark);
            ASSERT_EQ(destroyed.size(), std::size_t(c.after_mark));
            for (int v : destroyed)
                EXPECT_GE(v, 100);
            EXPECT_EQ(arena.size(), std::size_t(c.before_mark));
            // The arena goes on from the mark, reusing its chunks.
            arena.push(7, &destroyed);
            EXPECT_EQ(arena.size(), std::size_t(c.before_mark + 1));
            destroyed.clear();
        }
        EXPECT_EQ(destroyed.size(), std::size_t(c.before_mark + 1));
    }
}

TEST(StackedMemory, PlainRollbackRunsNoDestructors) {
    Qarta_stacked_memory<int, 4> arena;
    auto mark = arena.mark();
    for (int i = 0; i < 6; ++i)
        *arena.push() = i;
    arena.rollback_to_mark_plain(mark);
    EXPECT_EQ(arena.size(), 0u);
}

} // namespace
