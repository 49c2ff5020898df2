#include "figura/CGTLRect.h"

#include "vqcore/sync.h"

#include <vector>

namespace {

// Set once the cache has gone at exit: shapes of objects with static lifetime still give their
// rectangles back after it, and those are freed at once instead of kept in a vector that is no more.
constinit bool rect_cache_gone = false;

// The rectangles given back, ready to be taken again; kept to the end of the process.
struct Rect_cache {
    Spin_lock lock; // starts free
    std::vector<CGTLRect*> free;
    ~Rect_cache() {
        rect_cache_gone = true;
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
    if (rect_cache_gone)
        return new CGTLRect(nId);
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
    if (rect_cache_gone) {
        delete pRect;
        return;
    }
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
    if (rect_cache_gone)
        return 0;
    Rect_cache& cache = rect_cache();
    Cache_lock_guard held(&cache, &cache.lock);
    return cache.free.size();
}
