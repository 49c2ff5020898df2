#include "vqcore/process_heap.h"

#include "qvm_os/address_sanitizer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && !VQ_ADDRESS_SANITIZED
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vq_heap {

#if defined(__GLIBC__) && !VQ_ADDRESS_SANITIZED && defined(MADV_HUGEPAGE)
namespace {
constexpr std::uintptr_t large_page = std::uintptr_t(2) << 20;
// Where the process heap ended when it was tuned (0 until then): it starts below.
std::atomic<std::uintptr_t> tuned_heap_end{0};
// The stretch of it advised onto large pages.
std::atomic<std::uintptr_t> large_from{0}, large_to{0};
} // namespace
#endif

Tuning tune_process_heap(Heap_growth start) {
    Tuning t;
#if defined(__GLIBC__) && !VQ_ADDRESS_SANITIZED && defined(MADV_HUGEPAGE)
    if (tuned_heap_end.load(std::memory_order_acquire) != 0) {
        // Tuned before: the room left takes the growth asked for now.
        t.applied = true;
        const std::size_t room = expect_heap_growth(start);
        t.large_pages = start == Heap_growth::bulk ? room : 0;
        return t;
    }
    constexpr std::size_t mmap_threshold = std::size_t(32) << 20;
    constexpr std::size_t top_pad = std::size_t(64) << 20;
    if (mallopt(M_MMAP_THRESHOLD, static_cast<int>(mmap_threshold)) != 1 ||
        mallopt(M_TOP_PAD, static_cast<int>(top_pad)) != 1)
        return t;
    // A block larger than what the heap has free makes it grow by the new room, which the block gives
    // back at once; the heap keeps the room (trimming keeps the pad).
    constexpr std::size_t probe = std::size_t(1) << 20;
    const auto old_end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    void* volatile room = std::malloc(probe); // kept from being optimised away
    const auto room_at = reinterpret_cast<std::uintptr_t>(static_cast<void*>(room));
    std::free(room);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::uintptr_t from = (old_end + large_page - 1) / large_page * large_page;
    // Making the block wrote a header just past it, and a stretch that already holds a written page
    // never becomes a large page: the large pages start above it.
    while (from < room_at + probe + 64)
        from += large_page;
    const std::uintptr_t to = end / large_page * large_page;
    t.applied = true;
    tuned_heap_end.store(end, std::memory_order_release);
    const int advice = start == Heap_growth::bulk ? MADV_HUGEPAGE : MADV_NOHUGEPAGE;
    if (to > from && ::madvise(reinterpret_cast<void*>(from), to - from, advice) == 0) {
        t.large_pages = start == Heap_growth::bulk ? to - from : 0;
        large_from.store(from, std::memory_order_relaxed);
        large_to.store(to, std::memory_order_relaxed);
        // The free room starts where the freed block did, below the first large page: the blocks made
        // there would take a fault for every 4 KB. A block that is never used nor freed spans that
        // stretch (only the pages of its header and of the room's next header become resident), so what
        // the program makes next comes from large pages.
        if (room_at < from && from - room_at <= 2 * large_page) {
            void* gap = std::malloc(from - room_at);
            if (gap != static_cast<void*>(room))
                std::free(gap); // the room went elsewhere: no stretch to span
        }
    }
#else
    (void)start;
#endif
    return t;
}

std::size_t expect_heap_growth(Heap_growth growth) {
#if defined(__GLIBC__) && !VQ_ADDRESS_SANITIZED && defined(MADV_HUGEPAGE)
    const std::uintptr_t from_tuned = large_from.load(std::memory_order_relaxed);
    const std::uintptr_t to = large_to.load(std::memory_order_relaxed);
    if (from_tuned == 0)
        return 0;
    // The heap's top block is its free room: the rest of the heap ends where it starts. The large
    // page that holds the heap's last bytes is in use, and stays as it is.
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::size_t top = mallinfo2().keepcost;
    if (top > end)
        return 0;
    const std::uintptr_t from = std::max(from_tuned, (end - top + large_page - 1) / large_page * large_page);
    if (from >= to)
        return 0;
    const int advice = growth == Heap_growth::bulk ? MADV_HUGEPAGE : MADV_NOHUGEPAGE;
    return ::madvise(reinterpret_cast<void*>(from), to - from, advice) == 0 ? to - from : 0;
#else
    (void)growth;
    return 0;
#endif
}

bool give_back_free_pages(std::size_t at_least) {
#if defined(__GLIBC__) && !VQ_ADDRESS_SANITIZED
    // Only when the free blocks below the top come to `at_least`: a small project's load leaves little,
    // and its pages stay for what comes next rather than be faulted in again.
    const struct mallinfo2 heap = ::mallinfo2();
    if (heap.fordblks < heap.keepcost || heap.fordblks - heap.keepcost < at_least)
        return false;
    // The free blocks' whole pages go, and the room at the top; the heap takes its tuned pad again
    // when it next grows.
    return ::malloc_trim(0) == 1;
#else
    (void)at_least;
    return false;
#endif
}

bool tune_thread_heap() {
#if defined(__GLIBC__) && !VQ_ADDRESS_SANITIZED && defined(MADV_HUGEPAGE)
    // The allocator gives a thread a heap of its own: a mapping aligned to its largest size, 64 MB, with
    // the heap's own header at its start and the first block right after. With the process heap tuned,
    // the whole mapping is writable from the start.
    constexpr std::uintptr_t thread_heap = std::uintptr_t(64) << 20;
    const std::uintptr_t process_heap_end = tuned_heap_end.load(std::memory_order_acquire);
    if (process_heap_end == 0)
        return false;
    void* first = std::malloc(64);
    const auto at = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t base = at / thread_heap * thread_heap;
    // Not a fresh heap of the thread's own (the process heap, or one an ended thread left with blocks
    // still in use, whose pages are written already): left as it is.
    if (!first || at < process_heap_end + thread_heap || at - base > (std::uintptr_t(64) << 10)) {
        std::free(first);
        return false;
    }
    const std::uintptr_t from = base + large_page;
    if (::madvise(reinterpret_cast<void*>(from), thread_heap - large_page, MADV_HUGEPAGE) != 0) {
        std::free(first);
        return false;
    }
    // As for the process heap: a block never used spans the rest of the first 2 MB, which holds the
    // written header, so the thread's next blocks come from large pages. The first block stays too.
    const std::uintptr_t next = at + 64;
    if (from > next + 64) {
        void* gap = std::malloc(from - next - 32);
        const auto gap_at = reinterpret_cast<std::uintptr_t>(gap);
        if (gap && (gap_at < next || gap_at > next + 64))
            std::free(gap); // it came from elsewhere: no stretch to span
    }
    // A heap an ended thread left can have its blocks freed back to its start, so the first block sits
    // where a fresh heap's would, while free room remains below the large pages: a block made now
    // then still comes from written 4 KB pages. Only a heap whose next room lies in the large pages is
    // tuned. (The probe is small: the header after it lands in the first large page, which the
    // thread's next blocks take anyway.)
    void* probe = std::malloc(std::size_t(64) << 10);
    const bool above = reinterpret_cast<std::uintptr_t>(probe) >= from;
    std::free(probe);
    return above;
#else
    return false;
#endif
}

} // namespace vq_heap
