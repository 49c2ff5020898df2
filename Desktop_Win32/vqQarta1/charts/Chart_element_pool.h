// The elements of one chart, dense in 512-element chunks: a deleted element's place is filled by the
// last one. Everything outside the pool names an element by its handle, which stays valid while the
// element moves and goes stale (answering null) once the element is deleted, so a parent link, a list
// of changed figures or the element index never points at a moved or freed element.
#pragma once

#include "figura/Quad_index.h"
#include "vqcore/block_stack.h"

#include <cstdint>
#include <vector>

// An element index entry: the row item's key and the element's handle.
struct Element_key {
    std::int32_t type = 0;
    std::int32_t id = 0;
    std::uint32_t handle = 0;
};

class Chart_element_pool {
public:
    static constexpr std::size_t chunk_elements = 512;

    // The first chunk is there from the start: the chart's first rows allocate nothing.
    Chart_element_pool() { m_pool.next_chunk(chunk_elements); }
    Chart_element_pool(const Chart_element_pool&) = delete;
    Chart_element_pool& operator=(const Chart_element_pool&) = delete;

    // A new element with the rectangle and info, flags 0x20, its handle in info.self.
    Quad_element_info* push(const Quad_rect& rect, const Shape_info& info);
    std::size_t size() const noexcept { return m_pool.size(); }
    Quad_element_info* at(std::size_t i) const noexcept { return m_pool.at(i); }
    Quad_element_info* back() const noexcept { return m_pool.back(); }
    // The place of a handle among the handles there have been (below slot_count), for tables that
    // stand beside the pool; a handle that went leaves its place to the next element made.
    static std::uint32_t slot_of(std::uint32_t handle) noexcept { return (handle & index_mask) - 1; }
    std::size_t slot_count() const noexcept { return m_slots.size(); }
    // Null for a handle whose element went.
    Quad_element_info* element_of(std::uint32_t handle) const noexcept;
    // Takes the element out: the last element moves into its place (its ring entries follow it).
    // Answers the element now in that place when one moved, else null.
    Quad_element_info* remove(Quad_element_info* e);
    // Every element destroyed; chunks and the handle table's room kept, every handle stale.
    void reset();
    std::size_t memory_bytes() const noexcept {
        return m_pool.memory_bytes() + m_slots.capacity() * sizeof(Slot) +
               m_free.capacity() * sizeof(std::uint32_t);
    }
    template <class F> void for_each(F&& f) const { m_pool.for_each(f); }
    // The chunks, for checks: how many, and whether the next push fills the first.
    std::size_t chunk_count() const noexcept { return m_pool.chunk_count(); }
    bool first_chunk_current() const noexcept { return m_pool.current_chunk() == m_pool.first_chunk(); }

private:
    static constexpr std::uint32_t index_bits = 22;
    static constexpr std::uint32_t index_mask = (1u << index_bits) - 1;
    struct Slot {
        std::uint32_t place;      // index in the pool
        std::uint32_t generation; // raised when the handle is freed
        bool live;
    };
    std::uint32_t place_of(const Quad_element_info* e) const noexcept;

    Block_stack_slab_allocator m_allocator; // outlives the pool
    Block_stack<Quad_element_info> m_pool{chunk_elements, &m_allocator};
    std::vector<Slot> m_slots;
    std::vector<std::uint32_t> m_free;
};
