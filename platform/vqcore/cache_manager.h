// The cache manager of the block pools: every pool enters it when it is made and leaves it when it is
// shut down, so the memory report lists the pools that exist.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

// What the memory report shows of a pool.
struct SCacheMemoryInfo {
    char name[200] = {};
    std::size_t element_size = 0;
    long new_count = 0;
    long delete_count = 0;
    long block_count = 0;
    long block_elements = 0;
    long peak_in_use = 0;
    std::size_t bytes = 0;
};

class CCacheManager;

// A pool as the cache manager sees it.
class CAbstractCache {
public:
    CAbstractCache() = default;
    virtual ~CAbstractCache();
    CAbstractCache(const CAbstractCache&) = delete;
    CAbstractCache& operator=(const CAbstractCache&) = delete;

    virtual const char* GetCacheName() const = 0;
    // Destroys the pool; whatever it handed out may no longer be given back to it.
    virtual void DeleteCache() = 0;
    virtual void GetMemoryInfo(SCacheMemoryInfo& info) const = 0;

    // Filled by CCacheManager::RegisterCache.
    int m_nCacheId = 0;
    CCacheManager* m_pCacheManager = nullptr;
};

class CCacheManager {
public:
    // Enters the pool under its kind; answers the registration id, which the pool keeps.
    int RegisterCache(CAbstractCache* pCache, int nKind, bool bOwned);
    void UnregisterCache(int nId);
    // The kind a registered pool was entered with; -1 for an id not registered.
    int GetCacheKind(int nId) const;
    // The pools that exist now, in the order they were registered.
    std::vector<SCacheMemoryInfo> GetMemoryReport() const;
    bool GetMemoryInfo(const std::string& name, SCacheMemoryInfo& info) const;

private:
    struct Entry {
        int id;
        int kind;
        bool owned;
        CAbstractCache* cache;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_nNextId = 1;
};

// The process's cache manager, made by the first call and kept to the end of the process (pools may go
// while static data is torn down).
CCacheManager* CreateCacheManager();

// The memory report: the pools that exist now, in the order they were made.
std::vector<SCacheMemoryInfo> cache_memory_report();
// One pool's line of the report; false (info untouched) when no pool of that name exists.
bool cache_memory_info(const std::string& name, SCacheMemoryInfo& info);
