#include "figura/CGTLRect.h"

#include "vqcore/sync.h"

#include <vector>

namespace {

// The rectangles given back, ready to be taken again; kept to the end of the process.
struct Rect_cache {
    Spin_lock lock; // starts free
    std::vector<CGTLRect*> free;
    ~Rect_cache() {
        for (CGTLRect* p : free)
            delete p;
    }
};

Rect_cache& rect_cache() {
    static Rect_cache cache;
    return cache;
}

constexpr std::size_t rect_cache_limit = 4096;

} // namespace

CGTLRect* CGTLRect::TakeFromCache(long nId) {
    Rect_cache& cache = rect_cache();
    CGTLRect* taken = nullptr;
    {
        const Sync_guard traced("ACQUIRE CRITICAL_SECTION ", "cache_lock");
        Cache_lock_guard held(&cache, &cache.lock);
        if (!cache.free.empty()) {
            taken = cache.free.back();
            cache.free.pop_back();
        }
    }
    if (!taken)
        return new CGTLRect(nId);
    *taken = CGTLRect(nId);
    return taken;
}

void CGTLRect::GiveBackToCache(CGTLRect* pRect) noexcept {
    if (!pRect)
        return;
    Rect_cache& cache = rect_cache();
    bool kept = false;
    {
        const Sync_guard traced("ACQUIRE CRITICAL_SECTION ", "cache_lock");
        Cache_lock_guard held(&cache, &cache.lock);
        if (cache.free.size() < rect_cache_limit) {
            try {
                cache.free.push_back(pRect);
                kept = true;
            } catch (...) {
                kept = false;
            }
        }
    }
    if (!kept)
        delete pRect;
}

std::size_t CGTLRect::CachedCount() noexcept {
    Rect_cache& cache = rect_cache();
    Cache_lock_guard held(&cache, &cache.lock);
    return cache.free.size();
}
