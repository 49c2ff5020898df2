// A rectangle of a chart's time-location layer (20): its top-left and bottom-right corners, each a
// time and a location. Shapes take their rectangles from one process-wide cache and hand them back
// when done; the cache's lock is held only while one rectangle is taken or given back.
#pragma once

#include "figura/CTimeLocShapeManager.h"

#include <cstddef>
#include <memory>

class CGTLRect {
public:
    explicit CGTLRect(long nId = 0) noexcept : m_nId(nId) {}

    long GetId() const noexcept { return m_nId; }
    const CTimeLocPoint& GetTopLeft() const noexcept { return m_topLeft; }
    const CTimeLocPoint& GetBottomRight() const noexcept { return m_bottomRight; }
    CTimeLocPoint& TopLeft() noexcept { return m_topLeft; }
    CTimeLocPoint& BottomRight() noexcept { return m_bottomRight; }
    void SetTopLeftTime(const vq_date& time) noexcept { m_topLeft.time = time; }
    void SetBottomRightTime(const vq_date& time) noexcept { m_bottomRight.time = time; }

    // A rectangle from the cache, constructed with the id (made anew when the cache is empty).
    static CGTLRect* TakeFromCache(long nId);
    // Back to the cache; null is ignored.
    static void GiveBackToCache(CGTLRect* pRect) noexcept;
    // How many rectangles the cache holds now.
    static std::size_t CachedCount() noexcept;

    // Hands a rectangle back to the cache when its owner goes.
    struct Cache_return {
        void operator()(CGTLRect* p) const noexcept { GiveBackToCache(p); }
    };
    using Owned = std::unique_ptr<CGTLRect, Cache_return>;

private:
    long m_nId;
    CTimeLocPoint m_topLeft, m_bottomRight;
};

// Sets a time-location point (time, then location).
inline void SetTimeLocPoint(CTimeLocPoint& point, const vq_date& time, double location) noexcept {
    point.time = time;
    point.location = location;
}
