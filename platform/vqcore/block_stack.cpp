#include "vqcore/block_stack.h"

#include "qvm_os/memory_manager.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>

namespace {

class Heap_allocator final : public Block_stack_allocator {
public:
    void* allocate(std::size_t min_bytes, std::size_t, std::size_t& granted) override {
        void* block = std::malloc(min_bytes);
        granted = block ? min_bytes : 0;
        return block;
    }
    void release(void* block, std::size_t) noexcept override { std::free(block); }
};

} // namespace

Block_stack_allocator& Block_stack_allocator::heap() noexcept {
    static Heap_allocator allocator;
    return allocator;
}

// ---- slabs ---------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t first_slab = std::size_t{64} << 10;
constexpr std::size_t pooled_limit = std::size_t{64} << 20;

// Large slabs of allocators that went, for the next ones. Shared by every thread.
class Slab_pool {
public:
    std::byte* take(std::size_t bytes) noexcept {
        std::lock_guard lock(m_mutex);
        for (auto it = m_slabs.begin(); it != m_slabs.end(); ++it)
            if (it->second == bytes) {
                std::byte* base = it->first;
                m_nBytes -= bytes;
                m_slabs.erase(it);
                return base;
            }
        return nullptr;
    }
    bool keep(std::byte* base, std::size_t bytes) noexcept {
        std::lock_guard lock(m_mutex);
        if (m_nBytes + bytes > pooled_limit)
            return false;
        try {
            m_slabs.emplace_back(base, bytes);
        } catch (...) {
            return false;
        }
        m_nBytes += bytes;
        // The system may take the pages back while nobody uses them; a later writer gets them again.
        madvise(base, bytes, MADV_FREE);
        return true;
    }
    std::size_t bytes() noexcept {
        std::lock_guard lock(m_mutex);
        return m_nBytes;
    }
    std::size_t release_all() noexcept {
        std::lock_guard lock(m_mutex);
        for (const auto& [base, bytes] : m_slabs)
            munmap(base, bytes);
        m_slabs.clear();
        return std::exchange(m_nBytes, 0);
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::byte*, std::size_t>> m_slabs;
    std::size_t m_nBytes = 0;
};

Slab_pool& slab_pool() noexcept {
    // Never destroyed: allocators in static objects may go after it would have.
    static auto* pool = new Slab_pool;
    return *pool;
}

// Whole huge pages on a huge-page boundary (over-mapped by one and trimmed), or null.
std::byte* map_huge(std::size_t bytes) noexcept {
    void* mapped =
        mmap(nullptr, bytes + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* raw = static_cast<std::byte*>(mapped);
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    std::byte* aligned = raw + (huge_page - at % huge_page) % huge_page;
    if (aligned > raw)
        munmap(raw, static_cast<std::size_t>(aligned - raw));
    std::byte* tail = aligned + bytes;
    if (std::byte* end = raw + bytes + huge_page; end > tail)
        munmap(tail, static_cast<std::size_t>(end - tail));
    madvise(aligned, bytes, MADV_HUGEPAGE);
    return aligned;
}

} // namespace

void* Block_stack_slab_allocator::allocate(std::size_t min_bytes, std::size_t, std::size_t& granted) {
    granted = 0;
    const std::size_t want = (min_bytes + 63) / 64 * 64;
    if (static_cast<std::size_t>(m_pEnd - m_pNext) < want) {
        m_nNextSlab = m_nNextSlab == 0 ? first_slab : std::min(m_nNextSlab * 2, huge_page);
        Slab slab{nullptr, std::max(m_nNextSlab, want), false};
        m_slabs.reserve(m_slabs.size() + 1);
        if (slab.bytes >= huge_page) {
            slab.bytes = (slab.bytes + huge_page - 1) / huge_page * huge_page;
            slab.base = slab_pool().take(slab.bytes);
            if (!slab.base)
                slab.base = map_huge(slab.bytes);
            slab.mapped = slab.base != nullptr;
        }
        if (!slab.base)
            slab.base = static_cast<std::byte*>(::operator new (slab.bytes, std::align_val_t{64}));
        m_slabs.push_back(slab);
        m_nBytes += slab.bytes;
        m_pNext = slab.base;
        m_pEnd = slab.base + slab.bytes;
    }
    void* block = m_pNext;
    m_pNext += want;
    granted = min_bytes;
    return block;
}

void Block_stack_slab_allocator::release_all() noexcept {
    for (const Slab& slab : m_slabs) {
        if (!slab.mapped)
            ::operator delete (slab.base, std::align_val_t{64});
        else if (!slab_pool().keep(slab.base, slab.bytes))
            munmap(slab.base, slab.bytes);
    }
    m_slabs.clear();
    m_pNext = m_pEnd = nullptr;
    m_nNextSlab = 0;
    m_nBytes = 0;
}

std::size_t Block_stack_slab_allocator::pooled_bytes() noexcept {
    return slab_pool().bytes();
}

std::size_t Block_stack_slab_allocator::release_pooled() noexcept {
    return slab_pool().release_all();
}

// ---- chunks of a memory manager --------------------------------------------------------------------------

Memory_manager* Memory_manager_chunks::manager() const {
    Memory_manager* m = m_pManager ? m_pManager : thread_memory_manager();
    if (!m)
        throw std::bad_alloc(); // a thread whose heap record has ended
    return m;
}

void* Memory_manager_chunks::allocate(std::size_t min_bytes, std::size_t max_bytes, std::size_t& granted) {
    Memory_manager* m = manager();
    if (m->allocation_strategy() == Memory_manager::strategy_pooled)
        return m->alloc_large_block(min_bytes, m->memory_pool(), m->free_blocks_list(), true, -1, min_bytes,
                                    max_bytes, granted);
    return m->alloc_large_block_short_term(min_bytes, Memory_manager::short_term_flags, min_bytes, max_bytes,
                                           granted);
}

void* Memory_manager_chunks::allocate_first(std::size_t min_bytes, std::size_t max_bytes,
                                            std::size_t& granted) {
    Memory_manager* m = manager();
    return m->alloc_large_block_by_strategy_short_term(min_bytes, m->allocation_strategy(), min_bytes,
                                                       max_bytes, granted);
}

void Memory_manager_chunks::release(void* block, std::size_t) noexcept {
    // Back through the stack's manager, or the releasing thread's: any manager takes back any block.
    if (Memory_manager* m = m_pManager ? m_pManager : thread_memory_manager())
        m->free_block(block);
    else
        Memory_manager::free_to_c_heap(block);
}
