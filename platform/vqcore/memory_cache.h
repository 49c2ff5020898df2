#pragma once

#include "vqcore/sync.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vqcore::detail {

// A cache name usable as a template argument.
template <std::size_t N> struct cache_name {
    char text[N];
    constexpr cache_name(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
};

// The pool behind every cache: free elements wait in a FIFO ring of pointers; elements are carved
// from blocks that live until the cache is shut down.
class Cache_core {
public:
    Cache_core(const char* name, std::size_t element_size, std::size_t block_elements);
    ~Cache_core();
    Cache_core(const Cache_core&) = delete;
    Cache_core& operator=(const Cache_core&) = delete;

    void* GetNew();
    // Gives an element back; a surplus or foreign release is fatal.
    void Free(void* element);

    const char* name() const noexcept { return m_pName; }
    long in_use() const noexcept { return m_nInUse; }
    long peak() const noexcept { return m_nPeak; }
    long releases() const noexcept { return m_nReleases; }
    std::size_t elements() const noexcept { return m_nBlocks * m_nBlockElements; }
    // The elements handed out now, walked in the order of their blocks: the first at or after slot
    // `position` (counted over all blocks), which moves past it; null at the end.
    void* next_in_use(std::size_t& position);
    // "NO ERRORS DETECTED" until the pool finds its queue inconsistent.
    const char* error_text() const noexcept { return m_pError ? m_pError : "NO ERRORS DETECTED"; }

private:
    struct Slot_header;
    void AllocNewBlock();
    [[noreturn]] void fail(const char* text);

    const char* m_pName;
    std::size_t m_nSlotSize;
    std::size_t m_nBlockElements;
    void** m_pBlocks = nullptr;
    std::size_t m_nBlocks = 0;
    void** m_pQueue = nullptr;
    std::size_t m_nQueueCapacity = 0;
    std::size_t m_nGet = 0;
    std::size_t m_nPut = 0;
    bool m_bFull = false; // with get == put: the ring is full (more gives than takes once it holds all)
    long m_nInUse = 0;
    long m_nPeak = 0;
    long m_nReleases = 0;
    const char* m_pError = nullptr;
    Spin_lock m_lock;
};

} // namespace vqcore::detail

enum : int { cache_state_not_created = 0, cache_state_ready = 1, cache_state_gone = 2 };

// A process-wide pool of fixed-size elements for one class. Made on first use, gone after
// shut_down (taking then answers null, giving back does nothing).
template <vqcore::detail::cache_name Name, std::size_t ElementSize, std::size_t BlockElements = 64>
class Memory_cache {
public:
    static int state() noexcept { return s_state.load(std::memory_order_acquire); }
    static vqcore::detail::Cache_core* instance() noexcept {
        return s_instance.load(std::memory_order_acquire);
    }

    static void init() {
        Sync_list_lock_guard guard(s_init_lock);
        if (state() == cache_state_not_created) {
            s_instance.store(new vqcore::detail::Cache_core(Name.text, ElementSize, BlockElements),
                             std::memory_order_release);
            s_state.store(cache_state_ready, std::memory_order_release);
        }
    }

    static void shut_down() {
        Sync_list_lock_guard guard(s_init_lock);
        s_state.store(cache_state_gone, std::memory_order_release);
        delete s_instance.exchange(nullptr);
    }

    static void* GetNew() {
        if (state() == cache_state_not_created)
            init();
        vqcore::detail::Cache_core* cache = instance();
        return cache ? cache->GetNew() : nullptr;
    }

    // The walk over the elements handed out: the first, then each next one; null at the end (and
    // without a pool).
    static void* GetFirstCachedElement(std::size_t& position) {
        position = 0;
        return GetNextCachedElement(position);
    }
    static void* GetNextCachedElement(std::size_t& position) {
        vqcore::detail::Cache_core* cache = instance();
        return cache ? cache->next_in_use(position) : nullptr;
    }

    static void Free(void* element) {
        if (!element)
            return;
        if (vqcore::detail::Cache_core* cache = instance())
            cache->Free(element);
    }

private:
    static inline std::atomic<int> s_state{cache_state_not_created};
    static inline std::atomic<vqcore::detail::Cache_core*> s_instance{nullptr};
    static inline Spin_lock s_init_lock;
};
