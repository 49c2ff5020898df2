#include "charts/Shape_arena.h"

#include "qvm_os/address_sanitizer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace {

// Under the sanitizer the slots come from the heap, where it sees every one of them.
constexpr bool arena_on_heap = VQ_ADDRESS_SANITIZED != 0;

constexpr std::size_t arena_round_up(std::size_t n, std::size_t to) noexcept {
    return (n + to - 1) / to * to;
}

} // namespace

Shape_arena::Shape_arena(std::size_t object_bytes) noexcept
    : m_nObject(arena_round_up(object_bytes < sizeof(Free_slot) ? sizeof(Free_slot) : object_bytes, 16)) {}

Shape_arena::~Shape_arena() {
    // Chunks whose objects outlive the arena stay mapped: those objects must stay usable.
    std::lock_guard<std::mutex> hold(m_lock);
    while (Chunk* c = m_pAvailable) {
        unlist(c);
        if (c->live == 0)
            unmap_chunk(c);
    }
    if (m_pSpare)
        unmap_chunk(std::exchange(m_pSpare, nullptr));
}

std::size_t Shape_arena::slots_per_chunk() const noexcept {
    const std::size_t header = arena_round_up(sizeof(Chunk), 16);
    return header + m_nObject <= chunk_bytes ? (chunk_bytes - header) / m_nObject : 0;
}

std::byte* Shape_arena::slot_base(Chunk* c) const noexcept {
    return reinterpret_cast<std::byte*>(c) + arena_round_up(sizeof(Chunk), 16);
}

Shape_arena::Chunk* Shape_arena::map_chunk() {
    // Twice the size is mapped and trimmed to one chunk on its alignment.
    void* raw = ::mmap(nullptr, 2 * chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = arena_round_up(start, chunk_bytes);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const std::uintptr_t end = start + 2 * chunk_bytes;
    if (end > aligned + chunk_bytes)
        ::munmap(reinterpret_cast<void*>(aligned + chunk_bytes), end - (aligned + chunk_bytes));
    ::madvise(reinterpret_cast<void*>(aligned), chunk_bytes, MADV_HUGEPAGE);
    auto* c = new (reinterpret_cast<void*>(aligned)) Chunk{nullptr, nullptr, nullptr, 0, 0, false};
    ++m_nChunks;
    return c;
}

void Shape_arena::unmap_chunk(Chunk* c) noexcept {
    c->~Chunk();
    ::munmap(c, chunk_bytes);
}

void Shape_arena::list(Chunk* c) noexcept {
    c->prev = nullptr;
    c->next = m_pAvailable;
    if (m_pAvailable)
        m_pAvailable->prev = c;
    m_pAvailable = c;
    c->listed = true;
}

void Shape_arena::unlist(Chunk* c) noexcept {
    if (c->prev)
        c->prev->next = c->next;
    else
        m_pAvailable = c->next;
    if (c->next)
        c->next->prev = c->prev;
    c->prev = c->next = nullptr;
    c->listed = false;
}

void* Shape_arena::allocate() {
    const std::size_t slots = slots_per_chunk();
    if (slots == 0)
        throw std::bad_alloc();
    std::lock_guard<std::mutex> hold(m_lock);
    if (arena_on_heap) {
        void* p = ::operator new(m_nObject);
        ++m_nLive;
        return p;
    }
    Chunk* c = m_pAvailable;
    if (!c) {
        c = m_pSpare ? std::exchange(m_pSpare, nullptr) : map_chunk();
        list(c);
    }
    void* p;
    if (Free_slot* slot = c->free) {
        c->free = slot->next;
        p = slot;
    } else {
        p = slot_base(c) + std::size_t{c->fresh} * m_nObject;
        ++c->fresh;
    }
    ++c->live;
    ++m_nLive;
    if (!c->free && c->fresh == slots)
        unlist(c);
    return p;
}

void Shape_arena::deallocate(void* p) noexcept {
    if (!p)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    --m_nLive;
    if (arena_on_heap) {
        ::operator delete(p);
        return;
    }
    auto* c = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(p) & ~(chunk_bytes - 1));
    --c->live;
    if (c->live == 0) {
        if (c->listed)
            unlist(c);
        if (m_pSpare) {
            unmap_chunk(c);
            --m_nChunks;
        } else {
            c->free = nullptr;
            c->fresh = 0;
            m_pSpare = c;
        }
        return;
    }
    c->free = new (p) Free_slot{c->free};
    if (!c->listed)
        list(c);
}

std::size_t Shape_arena::live_objects() const noexcept {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_nLive;
}

std::size_t Shape_arena::chunk_count() const noexcept {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_nChunks;
}

std::size_t Shape_arena::objects_per_chunk() const noexcept {
    return arena_on_heap ? 0 : slots_per_chunk();
}
