#include "vqcore/process_heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQ_HEAP_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VQ_HEAP_SANITIZED 1
#endif

#if defined(__GLIBC__) && !defined(VQ_HEAP_SANITIZED)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vq_heap {

Tuning tune_process_heap() {
    Tuning t;
#if defined(__GLIBC__) && !defined(VQ_HEAP_SANITIZED) && defined(MADV_HUGEPAGE)
    constexpr std::size_t mmap_threshold = std::size_t(32) << 20;
    constexpr std::size_t top_pad = std::size_t(64) << 20;
    constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
    // One heap for every thread: a worker's heap of its own would be a fresh mapping filled a 4 KB fault
    // at a time (collecting a sheet's rows makes megabytes there); small blocks still come from each
    // thread's own cache without a lock.
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(mmap_threshold)) != 1 ||
        mallopt(M_TOP_PAD, static_cast<int>(top_pad)) != 1 || mallopt(M_ARENA_MAX, 1) != 1)
        return t;
    // A block larger than what the heap has free makes it grow by the new room, which the block gives
    // back at once; the heap keeps the room (trimming keeps the pad).
    const auto old_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    void* volatile room = std::malloc(std::size_t(1) << 20); // kept from being optimised away
    const auto room_at = reinterpret_cast<std::uintptr_t>(static_cast<void*>(room));
    std::free(room);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t from = (old_end + large_page - 1) / large_page * large_page;
    const std::uintptr_t to = end / large_page * large_page;
    t.applied = true;
    if (to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0) {
        t.large_pages = to - from;
        // The free room starts where the freed block did, up to 2 MB below the first large page: the
        // blocks made there would take a fault for every 4 KB. A block that is never used nor freed spans
        // that stretch (only its header's page becomes resident), so what the program makes next comes
        // from large pages.
        if (room_at < from && from - room_at < large_page) {
            void* volatile gap = std::malloc(from - room_at);
            (void)gap;
        }
    }
#endif
    return t;
}

} // namespace vq_heap
