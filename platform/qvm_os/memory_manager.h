#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every script-machine block starts with this header, so that any thread's manager can take back a
// block that another thread's manager handed out.
struct Vm_block_header {
    std::uint32_t size;       // usable bytes behind the header
    std::uint16_t flags;      // vm_block_managed, vm_block_large
    std::uint16_t size_class; // free-list index of a small block
    std::uint64_t reserved;   // keeps the payload 16-byte aligned
};

enum : std::uint16_t {
    vm_block_managed = 1, // taken from a memory manager: released through one
    vm_block_large = 2,   // released to the C heap instead of a free list
    vm_block_pooled = 4,  // a large block of a manager's pool: kept on its free-blocks list for reuse
};

// The per-thread heap of the script machine: small blocks are kept on free lists by size class and
// reused; large blocks go straight to the C heap. A manager is used by its own thread only, but it
// accepts blocks that were allocated by any other thread's manager.
class Memory_manager {
public:
    static constexpr std::size_t small_block_limit = 1024;
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t size_classes = small_block_limit / granule;
    static constexpr unsigned max_cached_per_class = 64;

    // How the manager hands out large blocks: 8 keeps them in its own pool and free-blocks list,
    // anything else takes them from the C heap.
    enum : std::uint32_t { strategy_pooled = 8 };
    // The request flags of a short-term large block.
    enum : std::uint32_t { short_term_flags = 0x200C };
    // Large blocks are granted in whole granules, never beyond the maximum asked.
    static constexpr std::size_t large_granule = 64;

    // The large blocks a manager's pool has handed out and not yet had back.
    struct Memory_pool {
        std::size_t blocks = 0;
        std::size_t bytes = 0;
    };
    // Large blocks given back to the pool, kept for the next requests.
    struct Free_blocks_list {
        struct Node {
            Node* next;
        };
        Node* head = nullptr;
        std::size_t count = 0;
    };

    Memory_manager() = default;
    ~Memory_manager();
    Memory_manager(const Memory_manager&) = delete;
    Memory_manager& operator=(const Memory_manager&) = delete;

    void* vm_alloc_default(std::size_t size);
    void vm_free_default(void* block);
    void* alloc_indexed_block(std::size_t size);
    void* alloc_large_block_by_strategy_default(std::size_t size);
    // A large block of at least `min_bytes` and at most `max_bytes` (`size` is the size wanted);
    // `granted` gets the usable size, which may be more than asked. Null, with 0 granted, when the
    // range is empty or the memory is not there.
    // From a pool: with `reuse` a kept block of the free-blocks list that fits is taken first; the
    // pool holds at most `pool_limit` bytes at once (-1: no limit).
    void* alloc_large_block(std::size_t size, Memory_pool& pool, Free_blocks_list& free_blocks, bool reuse,
                            int pool_limit, std::size_t min_bytes, std::size_t max_bytes,
                            std::size_t& granted);
    // From the C heap, for a block that does not live long; the request flags stay in its header.
    void* alloc_large_block_short_term(std::size_t size, std::uint32_t flags, std::size_t min_bytes,
                                       std::size_t max_bytes, std::size_t& granted);
    // Strategy 8 takes the block from this manager's pool, any other from the C heap short-term.
    void* alloc_large_block_by_strategy_short_term(std::size_t size, std::uint32_t strategy,
                                                   std::size_t min_bytes, std::size_t max_bytes,
                                                   std::size_t& granted);
    std::uint32_t allocation_strategy() const noexcept { return m_nStrategy; }
    void set_allocation_strategy(std::uint32_t strategy) noexcept { m_nStrategy = strategy; }
    Memory_pool& memory_pool() noexcept { return m_pool; }
    Free_blocks_list& free_blocks_list() noexcept { return m_freeBlocks; }

    // Releases a block by its header: a block that no manager handed out is left alone.
    void free_block(void* block);

    std::size_t cached_blocks() const noexcept;
    // Walks the blocks kept for reuse: each must carry the header of its own size class, and each list
    // as many blocks as it counts. False at the first damage, described in `damage`.
    bool check_free_lists(std::string& damage) const;

    static Vm_block_header* header_of(void* block) noexcept;
    // Releases a managed block without any manager (when the owning threads are gone).
    static void free_to_c_heap(void* block) noexcept;

private:
    struct Free_node {
        Free_node* next;
    };
    Free_node* m_free[size_classes] = {};
    std::uint16_t m_cached[size_classes] = {};
    std::uint32_t m_nStrategy = 0;
    Memory_pool m_pool;
    Free_blocks_list m_freeBlocks;
};

// The calling thread's memory manager (the first member of its thread heap record).
Memory_manager* thread_memory_manager();

// Blocks of the calling thread's script-machine heap; a block may be freed on any thread.
void* vm_thread_alloc(std::size_t size);
void vm_thread_free(void* block);
// Gives back a script-machine block whose contents need no destruction (null is ignored).
inline void vm_heap_delete(void* block) {
    vm_thread_free(block);
}
// Frees a chain of blocks linked through their fourth pointer-sized word, the last block first.
void vm_thread_free_chain(Memory_manager* manager, void* block);

// The C run-time heap.
void* heap_malloc(std::size_t size);
void free_if_not_null(void* p);

// Header of a growable array (the elements follow it). An array without storage points at the
// shared header of its growth class in realloc_factors, which is never written.
struct dynamic_array_header {
    std::uint32_t count;
    std::uint16_t reserve;
    std::uint8_t flags;    // dynamic_array_own_block
    std::uint8_t exponent; // growth step = 2 << exponent
};
static_assert(sizeof(dynamic_array_header) == 8);

enum : std::uint8_t { dynamic_array_own_block = 0x80 };

inline constexpr int realloc_factor_classes = 16;
extern const dynamic_array_header realloc_factors[realloc_factor_classes];
