// Room for many objects of one size (a chart's activity lines) in large aligned chunks mapped from the
// system: no allocator header and no search per object, and a chunk goes back to the system as soon as
// its last object goes, so a closed chart leaves nothing behind. An object's chunk is found from its
// address by the chunk alignment. One empty chunk is kept, so that a small chart whose lines come and go
// does not map and unmap a chunk each time. Every call is serialised; the arena must outlive its objects
// (the ones of the program live as long as the process). Under the address sanitizer every object is
// taken from the heap instead, where the sanitizer sees each one's life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class Shape_arena {
public:
    // One huge page: a chart of many lines takes its memory in few faults, and gives it back in few.
    static constexpr std::size_t chunk_bytes = std::size_t{2} << 20;

    // Objects of `object_bytes` (rounded up to 16); larger than a chunk's room is refused at use.
    explicit Shape_arena(std::size_t object_bytes) noexcept;
    ~Shape_arena();
    Shape_arena(const Shape_arena&) = delete;
    Shape_arena& operator=(const Shape_arena&) = delete;

    // Room for one object; throws std::bad_alloc when the system gives none.
    void* allocate();
    // Gives the room back; null is ignored.
    void deallocate(void* p) noexcept;

    std::size_t object_bytes() const noexcept { return m_nObject; }
    std::size_t live_objects() const noexcept;
    // Chunks mapped, the kept empty one included.
    std::size_t chunk_count() const noexcept;
    // Objects per chunk; 0 when they come from the heap (under the address sanitizer).
    std::size_t objects_per_chunk() const noexcept;

private:
    struct Free_slot {
        Free_slot* next;
    };
    struct Chunk {
        // Chunks that have room, linked both ways.
        Chunk* prev;
        Chunk* next;
        Free_slot* free;
        std::uint32_t live;
        std::uint32_t fresh; // slots never handed out start here
        bool listed;
    };
    std::size_t slots_per_chunk() const noexcept;
    std::byte* slot_base(Chunk* c) const noexcept;
    Chunk* map_chunk();
    static void unmap_chunk(Chunk* c) noexcept;
    void list(Chunk* c) noexcept;
    void unlist(Chunk* c) noexcept;

    mutable std::mutex m_lock;
    std::size_t m_nObject;
    Chunk* m_pAvailable = nullptr;
    Chunk* m_pSpare = nullptr;
    std::size_t m_nChunks = 0;
    std::size_t m_nLive = 0;
};
