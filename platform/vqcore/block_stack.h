// A stack of fixed-size records in chained chunks: no allocation per record, records never move while
// the stack grows, chunks emptied by pops stay chained and are reused by the next pushes. A record is
// found by index through a table of the chunks (by arithmetic while every chunk has the asked size).
// Chunks are never freed one by one; `reset`, `forget` and `release_chunks` act on the whole stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Where a stack takes its chunks: at least `min_bytes`, at most `max_bytes`; `granted` gets the size
// given. A refused allocation throws std::bad_alloc: a stack never hands out a record it has no room for.
class Block_stack_allocator {
public:
    virtual ~Block_stack_allocator() = default;
    virtual void* allocate(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) = 0;
    // The first chunk of a stack that never had one (by default as any other).
    virtual void* allocate_first(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) {
        return allocate(min_bytes, max_bytes, granted);
    }
    virtual void release(void* block, std::size_t bytes) noexcept = 0;
    // The C heap, granting exactly the minimum.
    static Block_stack_allocator& heap() noexcept;
};

// Chunks carved from slabs that grow with use up to whole huge pages: a big stack maps its memory in a
// few large pages rather than thousands of small ones, and the large slabs of an allocator that goes are
// kept (up to a limit) for the next one, so a structure built again from scratch reuses memory that is
// mapped already. Chunks go back only all at once, with the allocator, which must outlive its stacks.
class Block_stack_slab_allocator final : public Block_stack_allocator {
public:
    Block_stack_slab_allocator() noexcept = default;
    ~Block_stack_slab_allocator() override { release_all(); }
    Block_stack_slab_allocator(const Block_stack_slab_allocator&) = delete;
    Block_stack_slab_allocator& operator=(const Block_stack_slab_allocator&) = delete;

    void* allocate(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) override;
    void release(void*, std::size_t) noexcept override {}
    // Every slab given up (its chunks with it).
    void release_all() noexcept;
    std::size_t slab_bytes() const noexcept { return m_nBytes; }
    // Large slabs kept for later allocators, and handing them all back to the system.
    static std::size_t pooled_bytes() noexcept;
    static std::size_t release_pooled() noexcept;

private:
    struct Slab {
        std::byte* base;
        std::size_t bytes;
        bool mapped;
    };
    std::vector<Slab> m_slabs;
    std::byte* m_pNext = nullptr;
    std::byte* m_pEnd = nullptr;
    std::size_t m_nNextSlab = 0;
    std::size_t m_nBytes = 0;
};

class Memory_manager;

// Chunks straight from a script-machine memory manager, or from the manager of the thread that pushes
// when none is given. A stack's first chunk is asked for by the manager's allocation strategy; later
// chunks come from the manager's own pool when its strategy is 8, else short-term from the C heap.
// Chunks may be released on any thread, and after the managers are gone.
class Memory_manager_chunks final : public Block_stack_allocator {
public:
    explicit Memory_manager_chunks(Memory_manager* manager = nullptr) noexcept : m_pManager(manager) {}
    void* allocate(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) override;
    void* allocate_first(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) override;
    void release(void* block, std::size_t bytes) noexcept override;
    Memory_manager* memory_manager() const noexcept { return m_pManager; }

private:
    Memory_manager* manager() const;
    Memory_manager* m_pManager;
};

template <class T> class Block_stack {
    struct Chunk {
        T* next_free; // the slot the next push takes; first() when the chunk is empty
        T* last;      // the chunk's last slot
        Chunk* next;
        std::size_t bytes;
        std::size_t number; // its place in the chain
        T* first() noexcept {
            return reinterpret_cast<T*>(reinterpret_cast<std::byte*>(this) + header_bytes());
        }
        std::size_t capacity() noexcept { return static_cast<std::size_t>(last - first()) + 1; }
        std::size_t used() noexcept { return static_cast<std::size_t>(next_free - first()); }
    };
    static constexpr std::size_t header_bytes() noexcept {
        return (sizeof(Chunk) + alignof(T) - 1) / alignof(T) * alignof(T);
    }

public:
    explicit Block_stack(std::size_t records_per_chunk, Block_stack_allocator* allocator = nullptr) noexcept
        : m_nPerChunk(records_per_chunk ? records_per_chunk : 1),
          m_pAllocator(allocator ? allocator : &Block_stack_allocator::heap()) {}
    ~Block_stack() { destroy(); }
    Block_stack(const Block_stack&) = delete;
    Block_stack& operator=(const Block_stack&) = delete;

    std::size_t size() const noexcept { return m_nCount; }
    bool empty() const noexcept { return m_nCount == 0; }
    std::size_t records_per_chunk() const noexcept { return m_nPerChunk; }

    // A new record at the end, constructed from the arguments.
    template <class... Args> T* push(Args&&... args) {
        T* slot = take_slot();
        try {
            ::new (static_cast<void*>(slot)) T(std::forward<Args>(args)...);
        } catch (...) {
            --m_pCurrent->next_free;
            --m_nCount;
            throw;
        }
        return slot;
    }

    // A new record at the end, default-initialised: a trivial record is left as the memory was, for
    // records the caller fills whole (no clearing of parts that are never read).
    T* push_default() {
        T* slot = take_slot();
        try {
            ::new (static_cast<void*>(slot)) T;
        } catch (...) {
            --m_pCurrent->next_free;
            --m_nCount;
            throw;
        }
        return slot;
    }

    // Record i, or null past the end. Every chunk before the current one is full.
    T* at(std::size_t i) const noexcept {
        if (i >= m_nCount)
            return nullptr;
        if (m_bUniform)
            return m_chunks[i / m_nPerChunk]->first() + i % m_nPerChunk;
        for (Chunk* c = m_pFirst; c; c = c->next) {
            const std::size_t used = c->used();
            if (i < used)
                return c->first() + i;
            i -= used;
        }
        return nullptr;
    }
    T* back() const noexcept {
        if (!m_nCount)
            return nullptr;
        if (m_bUniform)
            return at(m_nCount - 1);
        Chunk* c = m_pCurrent;
        while (c->next_free == c->first())
            c = previous_of(c);
        return c->next_free - 1;
    }

    // Destroys the last record.
    void pop_back() noexcept {
        if (!m_nCount)
            return;
        while (m_pCurrent->next_free == m_pCurrent->first())
            m_pCurrent = previous_of(m_pCurrent);
        --m_pCurrent->next_free;
        m_pCurrent->next_free->~T();
        --m_nCount;
    }

    // Every record destroyed; the chunks stay for the next pushes.
    void reset() noexcept {
        for (Chunk* c = m_pFirst; c; c = c->next) {
            destroy_range(c->first(), c->next_free);
            c->next_free = c->first();
        }
        m_nCount = 0;
        m_pCurrent = m_pFirst;
    }
    // The records are given up without being destroyed (records that need no destructor).
    void forget() noexcept {
        static_assert(std::is_trivially_destructible_v<T>, "forget drops records without destroying them");
        for (Chunk* c = m_pFirst; c; c = c->next)
            c->next_free = c->first();
        m_nCount = 0;
        m_pCurrent = m_pFirst;
    }
    // Every record destroyed and every chunk freed.
    void destroy() noexcept {
        reset();
        release_chunks_only();
    }

    // The chunk after the current one: the chained one, else a new one of at least n records chained
    // there. Used by push when the current chunk is full; on a stack without chunks the new one is
    // first and current both (an owner that wants its first chunk before the first push).
    Chunk* next_chunk(std::size_t n) {
        if (m_pCurrent && m_pCurrent->next)
            return m_pCurrent->next;
        Chunk* c = allocate_chunk(n);
        if (m_pCurrent)
            m_pCurrent->next = c;
        else
            m_pFirst = m_pCurrent = c;
        return c;
    }
    // The chunk the next push fills (null before the first chunk), for checks.
    const void* current_chunk() const noexcept { return m_pCurrent; }
    const void* first_chunk() const noexcept { return m_pFirst; }

    // Slots of every chunk, for tests and accounting.
    std::size_t chunk_count() const noexcept { return m_chunks.size(); }
    std::size_t capacity() const noexcept {
        std::size_t n = 0;
        for (Chunk* c = m_pFirst; c; c = c->next)
            n += c->capacity();
        return n;
    }
    std::size_t memory_bytes() const noexcept {
        std::size_t n = 0;
        for (Chunk* c = m_pFirst; c; c = c->next)
            n += c->bytes;
        return n;
    }

    // Calls f(record) for every record in order.
    template <class F> void for_each(F&& f) const {
        for (Chunk* c = m_pFirst; c; c = c->next)
            for (T* p = c->first(); p != c->next_free; ++p)
                f(*p);
    }

private:
    T* take_slot() {
        if (!m_pFirst) {
            m_pFirst = m_pCurrent = allocate_chunk(m_nPerChunk, true);
        }
        while (m_pCurrent->next_free > m_pCurrent->last)
            m_pCurrent = next_chunk(m_nPerChunk);
        ++m_nCount;
        return m_pCurrent->next_free++;
    }

    Chunk* allocate_chunk(std::size_t n, bool first = false) {
        const std::size_t want = header_bytes() + n * sizeof(T);
        std::size_t granted = 0;
        void* block = first ? m_pAllocator->allocate_first(want, 2 * want, granted)
                            : m_pAllocator->allocate(want, 2 * want, granted);
        if (!block || granted < header_bytes() + sizeof(T)) {
            if (block)
                m_pAllocator->release(block, granted);
            throw std::bad_alloc();
        }
        Chunk* c = static_cast<Chunk*>(block);
        c->next_free = c->first();
        c->last = c->first() + (granted - header_bytes()) / sizeof(T) - 1;
        c->next = nullptr;
        c->bytes = granted;
        c->number = m_chunks.size();
        try {
            m_chunks.push_back(c);
        } catch (...) {
            m_pAllocator->release(block, granted);
            throw;
        }
        m_bUniform = m_bUniform && c->capacity() == m_nPerChunk;
        return c;
    }

    Chunk* previous_of(Chunk* chunk) const noexcept {
        return chunk->number ? m_chunks[chunk->number - 1] : nullptr;
    }

    void release_chunks_only() noexcept {
        for (Chunk* c = m_pFirst; c;) {
            Chunk* next = c->next;
            m_pAllocator->release(c, c->bytes);
            c = next;
        }
        m_pFirst = m_pCurrent = nullptr;
        m_nCount = 0;
        m_chunks.clear();
        m_bUniform = true;
    }

    static void destroy_range(T* from, T* to) noexcept {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; from != to; ++from)
                from->~T();
    }

    Chunk* m_pFirst = nullptr;
    Chunk* m_pCurrent = nullptr;
    std::size_t m_nCount = 0;
    std::size_t m_nPerChunk;
    Block_stack_allocator* m_pAllocator;
    std::vector<Chunk*> m_chunks;
    bool m_bUniform = true; // every chunk holds exactly m_nPerChunk records
};
