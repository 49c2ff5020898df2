// The arena of a chart's lines: objects of one size in aligned chunks, each chunk given back to the
// system when its last object goes (one empty chunk kept), room reused before a chunk is added.
#include "charts/Shape_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(Shape_arena, ObjectsAreDistinctAlignedAndWholeAcrossChunksAndTheirChunksGoWithThem) {
    struct Case {
        std::size_t object_bytes;
        double chunks; // how many chunks' worth of objects
    };
    for (const Case& c : {Case{200, 2.5}, Case{8, 0.5}, Case{1000, 1.0}, Case{48, 1.01}}) {
        SCOPED_TRACE(c.object_bytes);
        Shape_arena arena(c.object_bytes);
        EXPECT_EQ(arena.object_bytes() % 16, 0u);
        EXPECT_GE(arena.object_bytes(), c.object_bytes);
        const std::size_t per_chunk = arena.objects_per_chunk();
        const std::size_t n =
            per_chunk ? static_cast<std::size_t>(static_cast<double>(per_chunk) * c.chunks) : 5000;
        std::vector<void*> objects;
        for (std::size_t i = 0; i < n; ++i) {
            void* p = arena.allocate();
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            // Every byte is the object's own: a later object overwrites nothing of it.
            std::memset(p, static_cast<int>(i & 0xFF), arena.object_bytes());
            objects.push_back(p);
        }
        EXPECT_EQ(arena.live_objects(), n);
        std::vector<void*> sorted = objects;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size(); ++i)
            ASSERT_GE(static_cast<char*>(sorted[i]) - static_cast<char*>(sorted[i - 1]),
                      static_cast<std::ptrdiff_t>(arena.object_bytes()));
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(*static_cast<unsigned char*>(objects[i]), static_cast<unsigned char>(i & 0xFF));
        if (per_chunk) {
            EXPECT_EQ(arena.chunk_count(), (n + per_chunk - 1) / per_chunk);
        }
        for (void* p : objects)
            arena.deallocate(p);
        arena.deallocate(nullptr);
        EXPECT_EQ(arena.live_objects(), 0u);
        // Only the kept empty chunk stays.
        if (per_chunk) {
            EXPECT_EQ(arena.chunk_count(), 1u);
        }
    }
}

TEST(Shape_arena, FreedRoomIsTakenAgainBeforeAChunkIsAdded) {
    Shape_arena arena(200);
    const std::size_t per_chunk = arena.objects_per_chunk();
    if (per_chunk == 0)
        GTEST_SKIP() << "objects come from the heap in this build";
    // Two full chunks, then every other object of the first freed: new objects fill those holes.
    std::vector<void*> objects;
    for (std::size_t i = 0; i < 2 * per_chunk; ++i)
        objects.push_back(arena.allocate());
    std::set<void*> freed;
    for (std::size_t i = 0; i < per_chunk; i += 2) {
        arena.deallocate(objects[i]);
        freed.insert(objects[i]);
    }
    for (std::size_t i = 0; i < per_chunk; i += 2) {
        objects[i] = arena.allocate();
        EXPECT_EQ(freed.count(objects[i]), 1u);
    }
    EXPECT_EQ(arena.chunk_count(), 2u);
    for (void* p : objects)
        arena.deallocate(p);
    // A chunk emptied while another is kept goes back; the one kept is used before a new one is mapped.
    Shape_arena small(200);
    void* first = small.allocate();
    small.deallocate(first);
    EXPECT_EQ(small.chunk_count(), 1u);
    void* again = small.allocate();
    EXPECT_EQ(again, first);
    EXPECT_EQ(small.chunk_count(), 1u);
    small.deallocate(again);
}

} // namespace
