// A rectangle of the HIMETRIC layer (2, primitive kind 2): the data of report and diagram shapes. Taken
// from the class's cache and handed back when done.
#pragma once

#include "win32/win32_types.h"

#include <cstddef>

class CGRectangle {
public:
    static constexpr long primitive_kind = 2;

    explicit CGRectangle(long nId = 0) noexcept : m_nId(nId) {}

    long GetId() const noexcept { return m_nId; }
    const RECT& GetRect() const noexcept { return m_rect; }
    void SetRect(const RECT& rect) noexcept { m_rect = rect; }

    static CGRectangle* TakeFromCache(long nId);
    // Null is ignored.
    static void GiveBackToCache(CGRectangle* pRect) noexcept;
    static std::size_t CachedCount() noexcept;

private:
    long m_nId;
    RECT m_rect{0, 0, 0, 0};
};
