// The two block pools of the text buffer: line records and short line texts. Each is one object of the
// process reached through its class's pointer, next to a state word (not made yet, live, destroyed).
#pragma once

#include "vqcore/cache_manager.h"
#include "vqcore/sync.h"

#include <cstddef>

enum : int { text_pool_not_created = 0, text_pool_live = 1, text_pool_destroyed = 2 };

// The free elements wait in a chain of queue nodes, read at one end and written at the other; the
// elements themselves are carved from blocks that stay until the pool goes. Elements come back into use
// in the order they were returned, after those that were never handed out.
class Edit_text_pool : public CAbstractCache {
public:
    struct Queue_node {
        Queue_node* next;
        void** start;
        void** end; // one past the last slot
    };
    struct Block {
        Block* next;
        char* data;
    };

    ~Edit_text_pool() override;

    const char* GetCacheName() const override { return m_pName; }
    void GetMemoryInfo(SCacheMemoryInfo& info) const override;

    const char* GetStatus() const noexcept { return m_pStatus; }
    long GetAllocations() const noexcept { return m_nAllocations; }
    long GetReturns() const noexcept { return m_nReturns; }
    long GetBlocks() const noexcept { return m_nBlocks; }
    long GetCapacity() const noexcept { return m_nCapacity; }
    long GetPeak() const noexcept { return m_nPeak; }
    long in_use() const noexcept { return m_nAllocations - m_nReturns; }

protected:
    // wrap_reading: reading past the last queue node goes back to the write node instead of taking a
    // new block. destroyed_text: the status when the walk of the handed-out elements finds the chain cut.
    Edit_text_pool(const char* name, std::size_t element_size, int per_block, bool zero_fill,
                   bool wrap_reading, const char* destroyed_text);

    void* take();
    // False when every element is already in the queue (a surplus return); nothing is queued then.
    bool give(void* element);
    void AllocNewBlock();
    // Visits the elements still handed out: the slots from the write position up to the read position.
    template <class Visit> void for_each_handed_out(Visit visit);
    [[noreturn]] void surplus_return();

    const char* m_pName;
    Queue_node* m_pWriteNode = nullptr;
    Queue_node* m_pReadNode = nullptr;
    Queue_node* m_pTailNode = nullptr;
    void** m_pRead = nullptr;
    void** m_pWrite = nullptr;
    Block* m_pFirstBlock = nullptr;
    Block* m_pLastBlock = nullptr;
    bool m_bNonEmpty = false;
    long m_nAllocations = 0;
    long m_nReturns = 0;
    long m_nBlocks = 0;
    long m_nTrap = 0; // written only when a surplus return is caught
    long m_nCapacity = 0;
    long m_nPeak = 0;
    const char* m_pStatus;

private:
    bool new_node_and_block();

    std::size_t m_nElementSize;
    int m_nPerBlock;
    bool m_bZeroFill;
    bool m_bWrapReading;
    const char* m_pDestroyedText;
};

// The line records of every text buffer of the process; made at start-up, shared by all threads and
// guarded by its spin lock.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the pool's name, which the memory report shows
class SEditTextPart__MemoryCache final : public Edit_text_pool {
public:
    static constexpr int elements_per_block = 100;
    static constexpr int cache_kind = 10;

    // Makes the pool when it was never made; always answers 1.
    static int Create();
    // The pool, made on demand when start-up has not made it; null once destroyed.
    static SEditTextPart__MemoryCache* Get();
    static SEditTextPart__MemoryCache* instance() noexcept { return s_pInstance; }
    static int state() noexcept { return s_nState; }

    void* GetNew();
    void Free(void* element);
    void DeleteCache() override;
    void GetMemoryInfo(SCacheMemoryInfo& info) const override;

    // The process's pool is made by Create or Get; another one stands on its own (the checks make some).
    SEditTextPart__MemoryCache();
    ~SEditTextPart__MemoryCache() override;

private:
    Sync_long m_lock{spin_lock_free};

    static SEditTextPart__MemoryCache* s_pInstance;
    static int s_nState;
};

// The 100-byte texts of short lines; made by the first request, used on the UI thread only.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the pool's name, as its pair above
class asciiedit_line_memblock__MemoryCache final : public Edit_text_pool {
public:
    static constexpr int block_size = 100;
    static constexpr int elements_per_block = 200;
    static constexpr int cache_kind = 9;

    // The pool, made when it was never made; null once destroyed.
    static asciiedit_line_memblock__MemoryCache* Get();
    // The pool, made anew even after it was destroyed (a line being built with a short text).
    static asciiedit_line_memblock__MemoryCache* GetForNewLine();
    static asciiedit_line_memblock__MemoryCache* instance() noexcept { return s_pInstance; }
    static int state() noexcept { return s_nState; }

    void* GetNew();
    void Free(void* element);
    void DeleteCache() override;
    void GetMemoryInfo(SCacheMemoryInfo& info) const override;

    // The process's pool is made by Create or Get; another one stands on its own (the checks make some).
    asciiedit_line_memblock__MemoryCache();
    ~asciiedit_line_memblock__MemoryCache() override;

private:
    static asciiedit_line_memblock__MemoryCache* make();

    static asciiedit_line_memblock__MemoryCache* s_pInstance;
    static int s_nState;
};
