#include "script_ide/text_part_pools.h"

#include "qvm_os/memory_manager.h"
#include "qvm_os/process_point.h"
#include "script_ide/etBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr const char* text_no_errors = "NO ERRORS DETECTED";
constexpr const char* text_surplus_return = "APP ERROR: delete(ptr) called more times than ptr = new...";
constexpr const char* text_write_cut = "FATAL ERROR!: MEMORY DESTROYED";
constexpr const char* text_walk_cut_parts = "FATAL ERROR: MEMORY DESTROYED (SECOND LOOP)";
constexpr const char* text_walk_cut_blocks = "FATAL ERROR: MEMORY DESTROYED";

} // namespace

// ---- Edit_text_pool --------------------------------------------------------------------------------------

Edit_text_pool::Edit_text_pool(const char* name, std::size_t element_size, int per_block, bool zero_fill,
                               bool wrap_reading, const char* destroyed_text)
    : m_pName(name), m_pStatus(text_no_errors), m_nElementSize(element_size), m_nPerBlock(per_block),
      m_bZeroFill(zero_fill), m_bWrapReading(wrap_reading), m_pDestroyedText(destroyed_text) {
    if (!new_node_and_block())
        throw std::bad_alloc();
}

// A queue node holding the addresses of a new block's elements in address order, appended after the
// tail (the first one is the whole chain), and the block appended to the block chain.
bool Edit_text_pool::new_node_and_block() {
    auto* node = static_cast<Queue_node*>(heap_malloc(sizeof(Queue_node)));
    auto* slots = static_cast<void**>(heap_malloc(sizeof(void*) * static_cast<std::size_t>(m_nPerBlock)));
    auto* block = static_cast<Block*>(heap_malloc(sizeof(Block)));
    auto* data = static_cast<char*>(heap_malloc(m_nElementSize * static_cast<std::size_t>(m_nPerBlock)));
    if (node == nullptr || slots == nullptr || block == nullptr || data == nullptr) {
        free_if_not_null(node);
        free_if_not_null(slots);
        free_if_not_null(block);
        free_if_not_null(data);
        return false;
    }
    if (m_bZeroFill)
        std::memset(data, 0, m_nElementSize * static_cast<std::size_t>(m_nPerBlock));
    for (int i = 0; i < m_nPerBlock; ++i)
        slots[i] = data + static_cast<std::size_t>(i) * m_nElementSize;
    *node = Queue_node{nullptr, slots, slots + m_nPerBlock};
    *block = Block{nullptr, data};
    if (m_pTailNode != nullptr)
        m_pTailNode->next = node;
    m_pTailNode = node;
    if (m_pLastBlock != nullptr)
        m_pLastBlock->next = block;
    else
        m_pFirstBlock = block;
    m_pLastBlock = block;
    if (m_pReadNode == nullptr) { // the first node: the whole queue, full
        m_pWriteNode = m_pReadNode = node;
        m_pRead = m_pWrite = node->start;
    }
    m_bNonEmpty = true;
    m_nCapacity += m_nPerBlock;
    ++m_nBlocks;
    return true;
}

void Edit_text_pool::AllocNewBlock() {
    Queue_node* const before = m_pTailNode;
    if (!new_node_and_block() || m_pTailNode == before)
        return;
    m_pReadNode = m_pTailNode;
    m_pRead = m_pTailNode->start;
}

void* Edit_text_pool::take() {
    if (m_pRead == m_pWrite && !m_bNonEmpty) {
        const long blocks = m_nBlocks;
        AllocNewBlock();
        if (m_nBlocks == blocks)
            return nullptr; // no room for another block: nothing to hand out
        m_pWrite = m_pWriteNode->start;
    }
    void* element = *m_pRead++;
    if (m_pRead == m_pReadNode->end) {
        const long blocks = m_nBlocks;
        if (m_pReadNode->next != nullptr) {
            m_pReadNode = m_pReadNode->next;
            m_pRead = m_pReadNode->start;
        } else if (!m_bWrapReading && (AllocNewBlock(), m_nBlocks != blocks)) {
            // reading goes on in the new node
        } else {
            // The line-block pool, or a part pool that found no room for a block: the queue goes on at
            // the start of the write node.
            m_pReadNode = m_pWriteNode;
            m_pRead = m_pWriteNode->start;
        }
    }
    if (m_pRead == m_pWrite)
        m_bNonEmpty = false;
    ++m_nAllocations;
    if (m_nAllocations - m_nReturns > m_nPeak)
        m_nPeak = m_nAllocations - m_nReturns;
    return element;
}

bool Edit_text_pool::give(void* element) {
    if (m_pWrite == m_pRead && m_bNonEmpty) {
        m_pStatus = text_surplus_return;
        return false;
    }
    m_bNonEmpty = true;
    *m_pWrite++ = element;
    if (m_pWrite == m_pWriteNode->end) {
        if (m_pWriteNode->next != nullptr) {
            // The finished node goes to the end of the chain, to be read again after the others.
            Queue_node* finished = m_pWriteNode;
            m_pWriteNode = finished->next;
            m_pWrite = m_pWriteNode->start;
            finished->next = nullptr;
            m_pTailNode->next = finished;
            m_pTailNode = finished;
        } else {
            if (m_pWriteNode != m_pReadNode)
                m_pStatus = text_write_cut;
            // Never past the node's last slot, whatever the chain looks like.
            m_pWrite = m_pWriteNode->start;
        }
    }
    ++m_nReturns;
    return true;
}

void Edit_text_pool::surplus_return() {
    ++m_nTrap;
    std::fprintf(stderr, "%s pool: %s\n", m_pName, m_pStatus);
    std::fflush(stderr);
    std::abort();
}

template <class Visit> void Edit_text_pool::for_each_handed_out(Visit visit) {
    if (m_pWrite == nullptr || (m_pWrite == m_pRead && m_bNonEmpty))
        return; // every element is in the queue
    Queue_node* node = m_pWriteNode;
    void** slot = m_pWrite;
    // At most every slot once, whatever the chain looks like.
    for (long left = m_nCapacity; left > 0; --left) {
        visit(*slot);
        if (++slot == node->end) {
            if (node->next != nullptr) {
                node = node->next;
            } else {
                if (node != m_pReadNode)
                    m_pStatus = m_pDestroyedText;
                node = m_pWriteNode;
            }
            slot = node->start;
        }
        if (slot == m_pRead)
            return;
    }
}

Edit_text_pool::~Edit_text_pool() {
    for (Queue_node* node = m_pWriteNode; node != nullptr;) {
        Queue_node* next = node->next;
        std::free(node->start);
        std::free(node);
        node = next;
    }
    for (Block* block = m_pFirstBlock; block != nullptr;) {
        Block* next = block->next;
        std::free(block->data);
        std::free(block);
        block = next;
    }
    if (m_pCacheManager != nullptr)
        m_pCacheManager->UnregisterCache(m_nCacheId);
}

void Edit_text_pool::GetMemoryInfo(SCacheMemoryInfo& info) const {
    info = SCacheMemoryInfo{};
    std::strncpy(info.name, m_pName, sizeof info.name - 1);
    info.element_size = m_nElementSize;
    info.new_count = m_nAllocations;
    info.delete_count = m_nReturns;
    info.block_count = m_nBlocks;
    info.block_elements = m_nPerBlock;
    info.peak_in_use = m_nPeak;
}

// ---- SEditTextPart__MemoryCache --------------------------------------------------------------------------

constinit SEditTextPart__MemoryCache* SEditTextPart__MemoryCache::s_pInstance = nullptr;
constinit int SEditTextPart__MemoryCache::s_nState = text_pool_not_created;

SEditTextPart__MemoryCache::SEditTextPart__MemoryCache()
    : Edit_text_pool("SEditTextPart", sizeof(SEditTextPart), elements_per_block, false, false,
                     text_walk_cut_parts) {
    CreateCacheManager()->RegisterCache(this, cache_kind, false);
}

SEditTextPart__MemoryCache::~SEditTextPart__MemoryCache() {
    // Lines still in use at the end give their texts back; their records go with the blocks.
    for_each_handed_out([](void* element) { static_cast<SEditTextPart*>(element)->release_text(); });
    if (this == s_pInstance) {
        s_pInstance = nullptr;
        s_nState = text_pool_destroyed;
    }
}

int SEditTextPart__MemoryCache::Create() {
    if (s_nState == text_pool_not_created) {
        void* memory = heap_malloc(sizeof(SEditTextPart__MemoryCache));
        if (memory == nullptr)
            return 1;
        try {
            s_pInstance = new (memory) SEditTextPart__MemoryCache;
        } catch (const std::bad_alloc&) {
            std::free(memory);
            return 1;
        }
        s_nState = text_pool_live;
    }
    return 1;
}

SEditTextPart__MemoryCache* SEditTextPart__MemoryCache::Get() {
    if (s_nState == text_pool_not_created)
        Create();
    return s_pInstance;
}

void* SEditTextPart__MemoryCache::GetNew() {
    const Sync_guard traced("ACQUIRE CRITICAL_SECTION ", "cache_lock");
    Cache_lock_guard held(this, &m_lock);
    return take();
}

void SEditTextPart__MemoryCache::Free(void* element) {
    if (element == nullptr)
        return;
    bool queued = false;
    {
        const Process_point section(process_point_spin_lock);
        spin_lock_acquire(m_lock);
    }
    queued = give(element);
    sync_decrement(m_lock);
    if (!queued)
        surplus_return();
}

void SEditTextPart__MemoryCache::DeleteCache() {
    this->~SEditTextPart__MemoryCache();
    std::free(this);
}

void SEditTextPart__MemoryCache::GetMemoryInfo(SCacheMemoryInfo& info) const {
    Edit_text_pool::GetMemoryInfo(info);
    info.bytes = static_cast<std::size_t>(m_nBlocks) * elements_per_block * sizeof(SEditTextPart);
}

// ---- asciiedit_line_memblock__MemoryCache ----------------------------------------------------------------

constinit asciiedit_line_memblock__MemoryCache* asciiedit_line_memblock__MemoryCache::s_pInstance = nullptr;
constinit int asciiedit_line_memblock__MemoryCache::s_nState = text_pool_not_created;

asciiedit_line_memblock__MemoryCache::asciiedit_line_memblock__MemoryCache()
    : Edit_text_pool("asciiedit_line_memblock", block_size, elements_per_block, true, true,
                     text_walk_cut_blocks) {
    CreateCacheManager()->RegisterCache(this, cache_kind, false);
}

asciiedit_line_memblock__MemoryCache::~asciiedit_line_memblock__MemoryCache() {
    for_each_handed_out([](void*) {});
    if (this == s_pInstance) {
        s_pInstance = nullptr;
        s_nState = text_pool_destroyed;
    }
}

asciiedit_line_memblock__MemoryCache* asciiedit_line_memblock__MemoryCache::make() {
    void* memory = heap_malloc(sizeof(asciiedit_line_memblock__MemoryCache));
    if (memory == nullptr)
        return nullptr;
    try {
        s_pInstance = new (memory) asciiedit_line_memblock__MemoryCache;
    } catch (const std::bad_alloc&) {
        std::free(memory);
        return nullptr;
    }
    s_nState = text_pool_live;
    return s_pInstance;
}

asciiedit_line_memblock__MemoryCache* asciiedit_line_memblock__MemoryCache::Get() {
    if (s_nState == text_pool_not_created)
        return make();
    return s_pInstance;
}

asciiedit_line_memblock__MemoryCache* asciiedit_line_memblock__MemoryCache::GetForNewLine() {
    if (s_pInstance == nullptr)
        return make();
    return s_pInstance;
}

void* asciiedit_line_memblock__MemoryCache::GetNew() {
    return take();
}

void asciiedit_line_memblock__MemoryCache::Free(void* element) {
    if (element == nullptr)
        return;
    if (!give(element))
        surplus_return();
}

void asciiedit_line_memblock__MemoryCache::DeleteCache() {
    this->~asciiedit_line_memblock__MemoryCache();
    std::free(this);
}

void asciiedit_line_memblock__MemoryCache::GetMemoryInfo(SCacheMemoryInfo& info) const {
    Edit_text_pool::GetMemoryInfo(info);
    info.bytes = static_cast<std::size_t>(m_nBlocks) * block_size;
}

// ---- Lifetime --------------------------------------------------------------------------------------------

namespace {

// The part pool is made while the program starts and both pools go while its static data is torn down.
struct Text_pools_lifetime {
    Text_pools_lifetime() { SEditTextPart__MemoryCache::Create(); }
    ~Text_pools_lifetime() {
        if (SEditTextPart__MemoryCache* parts = SEditTextPart__MemoryCache::instance())
            parts->DeleteCache();
        if (asciiedit_line_memblock__MemoryCache* blocks = asciiedit_line_memblock__MemoryCache::instance())
            blocks->DeleteCache();
    }
};
const Text_pools_lifetime text_pools_lifetime;

} // namespace
