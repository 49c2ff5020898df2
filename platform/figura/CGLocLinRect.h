// A rectangle of a chart by location (primitive kind 41): its start and extent along the location
// axis, and its start and extent across the rows (linear, in the area's logical units). Shapes take
// them from the library's high-precision rectangle cache and hand them back when done.
#pragma once

#include "figura/CGLocLinPoint.h"

#include <cstddef>

class CGLocLinRect {
public:
    static constexpr long primitive_kind = 41;

    explicit CGLocLinRect(long nId = 0) noexcept : m_nId(nId) {}

    long GetId() const noexcept { return m_nId; }
    double GetLocStart() const noexcept { return m_locStart; }
    double GetLocExtent() const noexcept { return m_locExtent; }
    double GetLinStart() const noexcept { return m_linStart; }
    double GetLinExtent() const noexcept { return m_linExtent; }
    void SetLocStart(double v) noexcept { m_locStart = v; }
    void SetLocExtent(double v) noexcept { m_locExtent = v; }
    void SetLinStart(double v) noexcept { m_linStart = v; }
    void SetLinExtent(double v) noexcept { m_linExtent = v; }
    // The corners: the start, and the start plus the extents.
    CGLocLinPoint GetStart() const noexcept { return CGLocLinPoint{m_locStart, m_linStart}; }
    CGLocLinPoint GetEnd() const noexcept {
        return CGLocLinPoint{m_locStart + m_locExtent, m_linStart + m_linExtent};
    }

    // A rectangle from the cache, constructed with the id (made anew when the cache is empty).
    static CGLocLinRect* TakeFromCache(long nId);
    // Back to the cache; null is ignored.
    static void GiveBackToCache(CGLocLinRect* pRect) noexcept;
    static std::size_t CachedCount() noexcept;

private:
    long m_nId;
    double m_locStart = 0.0, m_locExtent = 0.0;
    double m_linStart = 0.0, m_linExtent = 0.0;
};
