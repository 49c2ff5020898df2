#include "qvm_os/memory_manager.h"

#include "qvm_os/thread_heap.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

const dynamic_array_header realloc_factors[realloc_factor_classes] = {
    {0, 0, 0, 0},  {0, 0, 0, 1},  {0, 0, 0, 2},  {0, 0, 0, 3},  {0, 0, 0, 4},  {0, 0, 0, 5},
    {0, 0, 0, 6},  {0, 0, 0, 7},  {0, 0, 0, 8},  {0, 0, 0, 9},  {0, 0, 0, 10}, {0, 0, 0, 11},
    {0, 0, 0, 12}, {0, 0, 0, 13}, {0, 0, 0, 14}, {0, 0, 0, 15},
};

namespace {

void* raw_block(std::size_t size, std::uint16_t flags, std::uint16_t size_class) {
    if (size > 0xFFFFFFFFu - sizeof(Vm_block_header))
        return nullptr;
    auto* h = static_cast<Vm_block_header*>(std::malloc(sizeof(Vm_block_header) + size));
    if (!h)
        return nullptr;
    h->size = static_cast<std::uint32_t>(size);
    h->flags = flags;
    h->size_class = size_class;
    h->reserved = 0;
    return h + 1;
}

} // namespace

Memory_manager::~Memory_manager() {
    for (auto& head : m_free) {
        while (head) {
            Free_node* next = head->next;
            std::free(header_of(head));
            head = next;
        }
    }
    while (Free_blocks_list::Node* node = m_freeBlocks.head) {
        m_freeBlocks.head = node->next;
        std::free(header_of(node));
    }
    m_freeBlocks.count = 0;
}

namespace {

// The size a large request is granted: its minimum rounded up to whole granules, kept within the
// maximum; 0 when no size fits.
std::size_t large_grant(std::size_t min_bytes, std::size_t max_bytes) noexcept {
    if (min_bytes == 0 || max_bytes < min_bytes || min_bytes > 0xFFFFFFFFu - sizeof(Vm_block_header))
        return 0;
    const std::size_t g = Memory_manager::large_granule;
    const std::size_t rounded = (min_bytes + g - 1) / g * g;
    return rounded <= max_bytes ? rounded : max_bytes;
}

} // namespace

void* Memory_manager::alloc_large_block(std::size_t, Memory_pool& pool, Free_blocks_list& free_blocks,
                                        bool reuse, int pool_limit, std::size_t min_bytes,
                                        std::size_t max_bytes, std::size_t& granted) {
    granted = 0;
    const std::size_t grant = large_grant(min_bytes, max_bytes);
    if (!grant)
        return nullptr;
    void* block = nullptr;
    if (reuse) {
        for (Free_blocks_list::Node** at = &free_blocks.head; *at; at = &(*at)->next) {
            const std::size_t kept = header_of(*at)->size;
            if (kept >= min_bytes && kept <= max_bytes) {
                block = *at;
                *at = (*at)->next;
                --free_blocks.count;
                break;
            }
        }
    }
    if (!block) {
        if (pool_limit >= 0 && pool.bytes + grant > static_cast<std::size_t>(pool_limit))
            return nullptr;
        block = raw_block(grant, vm_block_managed | vm_block_pooled, 0);
        if (!block)
            return nullptr;
    }
    granted = header_of(block)->size;
    ++pool.blocks;
    pool.bytes += granted;
    return block;
}

void* Memory_manager::alloc_large_block_short_term(std::size_t, std::uint32_t flags, std::size_t min_bytes,
                                                   std::size_t max_bytes, std::size_t& granted) {
    granted = 0;
    const std::size_t grant = large_grant(min_bytes, max_bytes);
    void* block = grant ? raw_block(grant, vm_block_managed | vm_block_large, 0) : nullptr;
    if (!block)
        return nullptr;
    header_of(block)->reserved = flags;
    granted = grant;
    return block;
}

void* Memory_manager::alloc_large_block_by_strategy_short_term(std::size_t size, std::uint32_t strategy,
                                                               std::size_t min_bytes, std::size_t max_bytes,
                                                               std::size_t& granted) {
    if (strategy == strategy_pooled)
        return alloc_large_block(size, m_pool, m_freeBlocks, true, -1, min_bytes, max_bytes, granted);
    return alloc_large_block_short_term(size, short_term_flags, min_bytes, max_bytes, granted);
}

Vm_block_header* Memory_manager::header_of(void* block) noexcept {
    return static_cast<Vm_block_header*>(block) - 1;
}

void Memory_manager::free_to_c_heap(void* block) noexcept {
    if (block && (header_of(block)->flags & vm_block_managed))
        std::free(header_of(block));
}

void* Memory_manager::alloc_indexed_block(std::size_t size) {
    if (size > small_block_limit)
        return alloc_large_block_by_strategy_default(size);
    std::size_t cls = size == 0 ? 0 : (size - 1) / granule;
    if (Free_node* node = m_free[cls]) {
        m_free[cls] = node->next;
        --m_cached[cls];
        return node;
    }
    return raw_block((cls + 1) * granule, vm_block_managed, static_cast<std::uint16_t>(cls));
}

void* Memory_manager::alloc_large_block_by_strategy_default(std::size_t size) {
    return raw_block(size, vm_block_managed | vm_block_large, 0);
}

void* Memory_manager::vm_alloc_default(std::size_t size) {
    return alloc_indexed_block(size);
}

void Memory_manager::vm_free_default(void* block) {
    free_block(block);
}

void Memory_manager::free_block(void* block) {
    if (!block)
        return;
    Vm_block_header* h = header_of(block);
    if (!(h->flags & vm_block_managed))
        return;
    if (h->flags & vm_block_pooled) {
        // Back to this manager's pool (a block of another thread's pool joins this one's list).
        m_pool.bytes -= std::min<std::size_t>(m_pool.bytes, h->size);
        m_pool.blocks -= m_pool.blocks ? 1 : 0;
        if (m_freeBlocks.count >= max_cached_per_class) {
            std::free(h);
            return;
        }
        auto* node = static_cast<Free_blocks_list::Node*>(block);
        node->next = m_freeBlocks.head;
        m_freeBlocks.head = node;
        ++m_freeBlocks.count;
        return;
    }
    if (h->flags & vm_block_large || h->size_class >= size_classes ||
        m_cached[h->size_class] >= max_cached_per_class) {
        std::free(h);
        return;
    }
    auto* node = static_cast<Free_node*>(block);
    node->next = m_free[h->size_class];
    m_free[h->size_class] = node;
    ++m_cached[h->size_class];
}

std::size_t Memory_manager::cached_blocks() const noexcept {
    std::size_t n = 0;
    for (auto c : m_cached)
        n += c;
    return n;
}

bool Memory_manager::check_free_lists(std::string& damage) const {
    for (std::size_t cls = 0; cls < size_classes; ++cls) {
        std::size_t count = 0;
        for (const Free_node* node = m_free[cls]; node != nullptr; node = node->next) {
            // A list longer than it counts is broken, or runs in a circle.
            if (++count > m_cached[cls]) {
                damage = "free list " + std::to_string(cls) + " holds more blocks than the " +
                         std::to_string(m_cached[cls]) + " it counts";
                return false;
            }
            const Vm_block_header* h = header_of(const_cast<Free_node*>(node));
            if (h->flags != vm_block_managed || h->size_class != cls || h->size != (cls + 1) * granule) {
                damage = "a block on free list " + std::to_string(cls) + " has a damaged header (size " +
                         std::to_string(h->size) + ", class " + std::to_string(h->size_class) + ", flags " +
                         std::to_string(h->flags) + ")";
                return false;
            }
        }
        if (count != m_cached[cls]) {
            damage = "free list " + std::to_string(cls) + " holds " + std::to_string(count) +
                     " blocks, not the " + std::to_string(m_cached[cls]) + " it counts";
            return false;
        }
    }
    return true;
}

Memory_manager* thread_memory_manager() {
    return thread_heap()->memory_manager;
}

void* vm_thread_alloc(std::size_t size) {
    return thread_memory_manager()->vm_alloc_default(size);
}

void vm_thread_free(void* block) {
    if (block)
        thread_memory_manager()->vm_free_default(block);
}

void vm_thread_free_chain(Memory_manager* manager, void* block) {
    if (!manager)
        manager = thread_memory_manager();
    std::vector<void*> chain;
    for (void* b = block; b; b = static_cast<void**>(b)[3])
        chain.push_back(b);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        manager->vm_free_default(*it);
}

void* heap_malloc(std::size_t size) {
    return std::malloc(size);
}

void free_if_not_null(void* p) {
    if (p)
        std::free(p);
}
