// The tracker of a part of a multi-chart: the line places the part, so the tracker offers neither
// moving nor sizing it; its body and its extra handles answer.
#pragma once

#include "figura/CSimpleRectTracker.h"

class CMultiChartPartTracker : public CSimpleRectTracker {
public:
    ~CMultiChartPartTracker() override;
    CMultiChartPartTracker(const CMultiChartPartTracker&) = default;
    CMultiChartPartTracker& operator=(const CMultiChartPartTracker&) = default;

    // The body inside the part's rectangle, the candidate elsewhere: a part has no sizing handles.
    long CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo* pInfo, CDrawArea* pArea) override;

protected:
    // A tracker of the given kind whose handles are numbered from the first code; its six switches
    // start cleared.
    CMultiChartPartTracker(long nFirstCode, long nKind) noexcept;
};
