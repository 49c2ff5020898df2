#include "vqcore/memory_cache.h"

#include "vqcore/cache_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vqcore::detail {

// Each element carries a mark, so that giving back an element twice, or one that never came from
// this cache, is caught at once instead of handing the same memory out twice later.
struct Cache_core::Slot_header {
    std::uint32_t mark;
    std::uint32_t in_use;
    const Cache_core* owner;
};

namespace {
constexpr std::uint32_t slot_mark = 0x7CAC4E01u;
constexpr const char* text_double_release = "APP ERROR: delete(ptr) called more times than ptr = new...";
constexpr const char* text_destroyed = "FATAL ERROR!: MEMORY DESTROYED";

std::size_t round16(std::size_t n) {
    return (n + 15) & ~std::size_t(15);
}
} // namespace

// A pool's entry in the cache manager: its line of the memory report, with the sizes it was made with.
class Cache_entry final : public CAbstractCache {
public:
    Cache_entry(const Cache_core* pool, std::size_t element_size, std::size_t block_elements)
        : m_pPool(pool), m_nElementSize(element_size), m_nBlockElements(block_elements) {}
    const char* GetCacheName() const override { return m_pPool->name(); }
    // The pool belongs to its class, which shuts it down.
    void DeleteCache() override {}
    void GetMemoryInfo(SCacheMemoryInfo& info) const override {
        info = SCacheMemoryInfo{};
        std::strncpy(info.name, m_pPool->name(), sizeof info.name - 1);
        info.element_size = m_nElementSize;
        info.block_elements = static_cast<long>(m_nBlockElements);
        info.delete_count = m_pPool->releases();
        info.new_count = m_pPool->in_use() + info.delete_count;
        info.block_count = static_cast<long>(m_pPool->elements() / m_nBlockElements);
        info.peak_in_use = m_pPool->peak();
        info.bytes = m_pPool->elements() * m_nElementSize;
    }
    const Cache_core* pool() const noexcept { return m_pPool; }

private:
    const Cache_core* m_pPool;
    std::size_t m_nElementSize;
    std::size_t m_nBlockElements;
};

// The entries of the pools that exist, to find a pool's entry again when it goes.
struct Cache_entries {
    std::mutex mutex;
    std::vector<Cache_entry*> entries;

    static Cache_entries& instance() {
        static Cache_entries* entries = new Cache_entries; // pools may go during static destruction
        return *entries;
    }
};

Cache_core::Cache_core(const char* name, std::size_t element_size, std::size_t block_elements)
    : m_pName(name), m_nSlotSize(sizeof(Slot_header) + round16(element_size ? element_size : 1)),
      m_nBlockElements(block_elements ? block_elements : 1) {
    spin_lock_init(m_lock);
    // A pool starts with its first block, which the memory report shows from then on.
    AllocNewBlock();
    auto* entry = new Cache_entry(this, element_size, m_nBlockElements);
    CreateCacheManager()->RegisterCache(entry, 0, false);
    Cache_entries& all = Cache_entries::instance();
    const std::lock_guard lock(all.mutex);
    all.entries.push_back(entry);
}

Cache_core::~Cache_core() {
    {
        Cache_entries& all = Cache_entries::instance();
        const std::lock_guard lock(all.mutex);
        for (auto it = all.entries.begin(); it != all.entries.end(); ++it)
            if ((*it)->pool() == this) {
                (*it)->m_pCacheManager->UnregisterCache((*it)->m_nCacheId);
                delete *it;
                all.entries.erase(it);
                break;
            }
    }
    for (std::size_t i = 0; i < m_nBlocks; ++i)
        std::free(m_pBlocks[i]);
    std::free(m_pBlocks);
    std::free(m_pQueue);
}

void Cache_core::fail(const char* text) {
    m_pError = text;
    std::fprintf(stderr, "%s cache: %s\n", m_pName, text);
    std::fflush(stderr);
    std::abort();
}

// Only called with the queue empty, so the ring can be rebuilt around the new elements. The ring
// holds every element the cache has; it grows by doubling, not by a block at a time.
void Cache_core::AllocNewBlock() {
    const std::size_t total = (m_nBlocks + 1) * m_nBlockElements;
    // Zeroed, and left untouched until its elements are handed out: a slot's header is written when
    // the slot is first taken (a zero header is a slot never handed out), so a large block that a
    // program never fills takes room in the address space only, not in memory.
    char* block = static_cast<char*>(std::calloc(m_nBlockElements, m_nSlotSize));
    void** blocks = static_cast<void**>(std::realloc(m_pBlocks, (m_nBlocks + 1) * sizeof(void*)));
    const std::size_t capacity =
        total > m_nQueueCapacity ? std::max(total, 2 * m_nQueueCapacity) : m_nQueueCapacity;
    void** queue =
        capacity != m_nQueueCapacity ? static_cast<void**>(std::malloc(capacity * sizeof(void*))) : m_pQueue;
    if (!block || !blocks || !queue) {
        std::free(block);
        if (queue != m_pQueue)
            std::free(queue);
        if (blocks)
            m_pBlocks = blocks;
        return;
    }
    m_pBlocks = blocks;
    m_pBlocks[m_nBlocks++] = block;
    if (queue != m_pQueue) {
        std::free(m_pQueue);
        m_pQueue = queue;
        m_nQueueCapacity = capacity;
    }
    for (std::size_t i = 0; i < m_nBlockElements; ++i)
        m_pQueue[i] = reinterpret_cast<Slot_header*>(block + i * m_nSlotSize) + 1;
    m_nGet = 0;
    m_nPut = m_nBlockElements % m_nQueueCapacity;
    m_bFull = m_nPut == m_nGet;
}

void* Cache_core::GetNew() {
    void* element;
    {
        Sync_guard trace("ACQUIRE CRITICAL_SECTION ", "cache_lock");
        Cache_lock_guard guard(this, &m_lock);
        if (m_nGet == m_nPut && !m_bFull) {
            AllocNewBlock();
            if (m_nGet == m_nPut && !m_bFull)
                return nullptr;
        }
        element = m_pQueue[m_nGet];
        m_nGet = (m_nGet + 1) % m_nQueueCapacity;
        m_bFull = false;
        Slot_header& header = static_cast<Slot_header*>(element)[-1];
        header.mark = slot_mark;
        header.owner = this;
        header.in_use = 1;
        if (++m_nInUse > m_nPeak)
            m_nPeak = m_nInUse;
    }
    std::memset(element, 0, m_nSlotSize - sizeof(Slot_header));
    return element;
}

void* Cache_core::next_in_use(std::size_t& position) {
    Cache_lock_guard guard(this, &m_lock);
    // Each slot says whether it is handed out: the queue's slots between its cursors keep the addresses
    // last taken from them, which elements given back in another order no longer are.
    for (; position < m_nBlocks * m_nBlockElements; ++position) {
        char* block = static_cast<char*>(m_pBlocks[position / m_nBlockElements]);
        auto* slot = reinterpret_cast<Slot_header*>(block + (position % m_nBlockElements) * m_nSlotSize);
        if (slot->in_use) {
            ++position;
            return slot + 1;
        }
    }
    return nullptr;
}

void Cache_core::Free(void* element) {
    Sync_guard trace("ACQUIRE CRITICAL_SECTION ", "cache_lock");
    Cache_lock_guard guard(this, &m_lock);
    auto* slot = static_cast<Slot_header*>(element) - 1;
    if (slot->mark != slot_mark || slot->owner != this)
        fail(text_destroyed);
    if (!slot->in_use || (m_nGet == m_nPut && m_bFull))
        fail(text_double_release);
    slot->in_use = 0;
    m_pQueue[m_nPut] = element;
    m_nPut = (m_nPut + 1) % m_nQueueCapacity;
    if (m_nPut == m_nGet)
        m_bFull = true;
    --m_nInUse;
    ++m_nReleases;
}

} // namespace vqcore::detail
