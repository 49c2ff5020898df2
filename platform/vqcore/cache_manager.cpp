#include "vqcore/cache_manager.h"

#include <algorithm>

CAbstractCache::~CAbstractCache() = default;

int CCacheManager::RegisterCache(CAbstractCache* pCache, int nKind, bool bOwned) {
    if (pCache == nullptr)
        return 0;
    const std::lock_guard lock(m_mutex);
    const int id = m_nNextId++;
    m_entries.push_back(Entry{id, nKind, bOwned, pCache});
    pCache->m_nCacheId = id;
    pCache->m_pCacheManager = this;
    return id;
}

void CCacheManager::UnregisterCache(int nId) {
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [nId](const Entry& e) { return e.id == nId; });
}

int CCacheManager::GetCacheKind(int nId) const {
    const std::lock_guard lock(m_mutex);
    for (const Entry& e : m_entries)
        if (e.id == nId)
            return e.kind;
    return -1;
}

std::vector<SCacheMemoryInfo> CCacheManager::GetMemoryReport() const {
    const std::lock_guard lock(m_mutex);
    std::vector<SCacheMemoryInfo> report(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].cache->GetMemoryInfo(report[i]);
    return report;
}

bool CCacheManager::GetMemoryInfo(const std::string& name, SCacheMemoryInfo& info) const {
    const std::lock_guard lock(m_mutex);
    for (const Entry& e : m_entries)
        if (name == e.cache->GetCacheName()) {
            e.cache->GetMemoryInfo(info);
            return true;
        }
    return false;
}

CCacheManager* CreateCacheManager() {
    static CCacheManager* manager = new CCacheManager;
    return manager;
}

std::vector<SCacheMemoryInfo> cache_memory_report() {
    return CreateCacheManager()->GetMemoryReport();
}

bool cache_memory_info(const std::string& name, SCacheMemoryInfo& info) {
    return CreateCacheManager()->GetMemoryInfo(name, info);
}
