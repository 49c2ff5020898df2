// The per-class caches primitives are taken from: a primitive given back is kept (up to a bound) and
// handed out again, reset, at the next take. Every thread shares a class's cache; its lock,
// "cache_lock", is held only while one primitive is taken or given back.
#pragma once

#include "vqcore/sync.h"

#include <cstddef>
#include <new>
#include <vector>

namespace figura_detail {

template <class Primitive> class Primitive_cache {
public:
    static constexpr std::size_t limit = 4096;

    // A fresh primitive with the id; made anew when the cache holds none (null when memory ran out).
    static Primitive* take(long nId) {
        if (gone)
            return new (std::nothrow) Primitive(nId);
        Primitive_cache& cache = instance();
        Primitive* taken = nullptr;
        {
            const Sync_guard traced("ACQUIRE CRITICAL_SECTION ", "cache_lock");
            Cache_lock_guard held(&cache, &cache.m_lock);
            if (!cache.m_free.empty()) {
                taken = cache.m_free.back();
                cache.m_free.pop_back();
            }
        }
        if (!taken)
            return new (std::nothrow) Primitive(nId);
        *taken = Primitive(nId);
        return taken;
    }
    // Null is ignored.
    static void give_back(Primitive* p) noexcept {
        if (!p)
            return;
        if (gone) {
            delete p;
            return;
        }
        Primitive_cache& cache = instance();
        bool kept = false;
        {
            const Sync_guard traced("ACQUIRE CRITICAL_SECTION ", "cache_lock");
            Cache_lock_guard held(&cache, &cache.m_lock);
            if (cache.m_free.size() < limit) {
                try {
                    cache.m_free.push_back(p);
                    kept = true;
                } catch (...) {
                    kept = false;
                }
            }
        }
        if (!kept)
            delete p;
    }
    static std::size_t count() noexcept {
        if (gone)
            return 0;
        Primitive_cache& cache = instance();
        Cache_lock_guard held(&cache, &cache.m_lock);
        return cache.m_free.size();
    }

    Primitive_cache(const Primitive_cache&) = delete;
    Primitive_cache& operator=(const Primitive_cache&) = delete;
    ~Primitive_cache() {
        // Shapes of objects with static lifetime still give their primitives back after the cache
        // went at exit: those are freed at once.
        gone = true;
        for (Primitive* p : m_free)
            delete p;
    }

private:
    Primitive_cache() = default;
    static Primitive_cache& instance() {
        static Primitive_cache cache;
        return cache;
    }

    static constinit inline bool gone = false;
    Spin_lock m_lock; // starts free
    std::vector<Primitive*> m_free;
};

} // namespace figura_detail
