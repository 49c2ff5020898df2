#include "figura/CMultiChartPartTracker.h"

#include "win32/win32_gdi.h"

CMultiChartPartTracker::CMultiChartPartTracker(long nFirstCode, long nKind) noexcept
    : CSimpleRectTracker(nFirstCode, nKind) {
    for (int n = 1; n <= 6; ++n)
        SetSwitch(n, false);
}

CMultiChartPartTracker::~CMultiChartPartTracker() = default;

long CMultiChartPartTracker::CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo*,
                                                   CDrawArea* pArea) {
    if (!m_pShape)
        return nCandidate;
    const RECT r = GetTrackerRect(pArea);
    const POINT p{x, y};
    return ::PtInRect(&r, p) ? shape_hit::body : nCandidate;
}
