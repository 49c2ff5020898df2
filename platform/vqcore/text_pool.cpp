#include "vqcore/text_pool.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

namespace vq_text_pool {
namespace {

constexpr std::size_t classes = largest_block / 8;
// A thread's store takes this many blocks at a time from the shared one, and gives back as many once
// it holds twice that.
constexpr std::size_t batch = 32;
constexpr std::size_t first_chunk = 4096;
constexpr std::size_t largest_chunk = 64 * 1024;

constexpr std::size_t class_of(std::size_t bytes) noexcept {
    return block_bytes(bytes) / 8 - 1;
}

// A free block holds the next one of its list in its first word.
void* next_of(void* block) noexcept {
    return *static_cast<void**>(block);
}
void set_next(void* block, void* next) noexcept {
    *static_cast<void**>(block) = next;
}

// The shared store: per class a list of free blocks and the untaken rest of the class's last chunk.
// Never destroyed: texts may outlive the statics of the program.
struct Shared {
    struct Class {
        std::mutex mutex;
        void* free = nullptr;
        char* next = nullptr;
        char* end = nullptr;
        std::size_t chunk = first_chunk;
    };
    Class of[classes];
    std::atomic<std::size_t> chunk_bytes{0};
};

Shared& shared() {
    static Shared& s = *new Shared;
    return s;
}

// Fills `list` with up to `batch` blocks of class `c` from the shared store; answers how many.
std::size_t refill(std::size_t c, void*& list) {
    Shared& s = shared();
    Shared::Class& k = s.of[c];
    const std::size_t size = (c + 1) * 8;
    std::lock_guard lock(k.mutex);
    std::size_t n = 0;
    for (; n < batch && k.free; ++n) {
        void* b = k.free;
        k.free = next_of(b);
        set_next(b, list);
        list = b;
    }
    if (n)
        return n;
    if (k.next == k.end) {
        // Each chunk twice the last, up to 64 KB: a program that keeps few texts takes little, and a
        // load's last chunk of each size leaves little room untaken beside its texts.
        auto* chunk = static_cast<char*>(::operator new(k.chunk));
        k.next = chunk;
        k.end = chunk + k.chunk / size * size;
        s.chunk_bytes.fetch_add(k.chunk, std::memory_order_relaxed);
        if (k.chunk < largest_chunk)
            k.chunk *= 2;
    }
    for (; n < batch && k.next != k.end; ++n, k.next += size) {
        set_next(k.next, list);
        list = k.next;
    }
    return n;
}

// Gives `count` blocks of the list's head back to the shared store.
void spill(std::size_t c, void*& list, std::size_t count) noexcept {
    if (!count)
        return;
    void* first = list;
    void* last = list;
    for (std::size_t i = 1; i < count; ++i)
        last = next_of(last);
    list = next_of(last);
    Shared::Class& k = shared().of[c];
    std::lock_guard lock(k.mutex);
    set_next(last, k.free);
    k.free = first;
}

// A thread's own store. At the thread's end its blocks go back to the shared store; a text let go
// after that (by another thread-local's destructor) goes there directly.
struct Local {
    void* list[classes] = {};
    std::size_t count[classes] = {};
    ~Local();
};
thread_local bool t_local_gone = false;
thread_local Local t_local;

Local::~Local() {
    for (std::size_t c = 0; c < classes; ++c)
        spill(c, list[c], count[c]);
    t_local_gone = true;
}

} // namespace

void* take(std::size_t bytes) {
    const std::size_t c = class_of(bytes);
    if (t_local_gone) [[unlikely]] {
        void* list = nullptr;
        const std::size_t n = refill(c, list);
        void* b = list;
        list = next_of(b);
        spill(c, list, n - 1);
        return b;
    }
    Local& local = t_local;
    if (!local.list[c])
        local.count[c] = refill(c, local.list[c]);
    void* b = local.list[c];
    local.list[c] = next_of(b);
    --local.count[c];
    return b;
}

void give(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
    const std::size_t c = class_of(bytes);
    if (t_local_gone) [[unlikely]] {
        set_next(block, nullptr);
        spill(c, block, 1);
        return;
    }
    Local& local = t_local;
    set_next(block, local.list[c]);
    local.list[c] = block;
    if (++local.count[c] >= 2 * batch) {
        spill(c, local.list[c], batch);
        local.count[c] -= batch;
    }
}

std::size_t chunk_bytes() noexcept {
    return shared().chunk_bytes.load(std::memory_order_relaxed);
}

} // namespace vq_text_pool
