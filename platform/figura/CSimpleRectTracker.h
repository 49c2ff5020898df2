// The tracker of a rectangular shape: eight handles on its corners and edges, numbered from a first
// hit code (16: 16 top, 17 left, 18 bottom, 19 right, 20 top-left, 21 top-right, 22 bottom-right,
// 23 bottom-left), the body (1) inside, and the extra handles of its track items.
#pragma once

#include "figura/CShape.h"
#include "figura/CTool.h"

class CSimpleRectTracker : public CTracker {
public:
    explicit CSimpleRectTracker(long nFirstCode = 16) noexcept : CTracker(160), m_nFirstCode(nFirstCode) {}
    ~CSimpleRectTracker() override;
    CSimpleRectTracker(const CSimpleRectTracker&) = default;
    CSimpleRectTracker& operator=(const CSimpleRectTracker&) = default;

    long GetFirstCode() const noexcept { return m_nFirstCode; }

    // The rectangle the handles follow: the current shape's, normalised; empty without a shape.
    virtual RECT GetTrackerRect(const CDrawArea* pArea) const;
    // The handle squares, indexed by hit code minus the first code.
    void GetHandleRects(const RECT& r, RECT (&handles)[8]) const;
    // The place of an item of the active set, from the current shape's rectangle.
    virtual POINT GetTrackItemPos(int nItem, const CDrawArea* pArea) const;
    // The square an item of the active set is drawn in and hit on.
    virtual RECT GetTrackItemRect(int nItem, const CDrawArea* pArea) const;

    // What lies at a point: an extra handle's id, else what CalculateHitTestValue makes of the handle
    // or body found there (0 none).
    virtual long HitTest(int x, int y, HitTestInfo* pInfo, CDrawArea* pArea);
    // The handle or body at the point; the candidate when there is neither. Subclasses narrow it.
    virtual long CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo* pInfo, CDrawArea* pArea);
    // The tool that drags a part: the extra handle's own tool; none in the base for the handles.
    virtual CTool* GetTool(long nHitCode, long nFlags, CDrawArea* pArea);
    // Flag of Draw: the handles only, without the extra handles (a drag image, say).
    static constexpr long draw_no_additional_tools = 4;
    // The handles around the current shape (the shape drawn for; the tracker follows its current one),
    // then, unless the flags hold draw_no_additional_tools, the extra handles.
    virtual void Draw(HDC dc, CShape* pShape, long nFlags, CDrawArea* pArea);
    // Each extra handle of the active set through draw_tool, at its place.
    virtual void DrawTrackerAdditionalTools(HDC dc, CDrawArea* pArea);
    // One extra handle whose place is (x, y): a round handle centred there.
    virtual void draw_tool(HDC dc, STrackItem& item, LONG x, LONG y);

protected:
    // A tracker of another kind than the plain rectangle's.
    CSimpleRectTracker(long nFirstCode, long nKind) noexcept : CTracker(nKind), m_nFirstCode(nFirstCode) {}

    long m_nFirstCode;
};
