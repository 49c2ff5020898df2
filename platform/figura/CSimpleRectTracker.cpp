#include "figura/CSimpleRectTracker.h"

#include "figura/gdi_objects.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

CSimpleRectTracker::~CSimpleRectTracker() = default;

RECT CSimpleRectTracker::GetTrackerRect(const CDrawArea* pArea) const {
    if (!m_pShape)
        return RECT{0, 0, 0, 0};
    RECT r = m_pShape->GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

void CSimpleRectTracker::GetHandleRects(const RECT& r, RECT (&handles)[8]) const {
    const int h = CShape::handle_size / 2;
    const LONG cx = r.left + (r.right - r.left) / 2;
    const LONG cy = r.top + (r.bottom - r.top) / 2;
    const POINT centres[8] = {
        {cx, r.top},     {r.left, cy},     {cx, r.bottom},      {r.right, cy},
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
    };
    for (int i = 0; i < 8; ++i)
        handles[i] = RECT{centres[i].x - h, centres[i].y - h, centres[i].x + h + 1, centres[i].y + h + 1};
}

POINT CSimpleRectTracker::GetTrackItemPos(int nItem, const CDrawArea* pArea) const {
    const std::vector<STrackItem>& items = GetActiveTrackItemSet(pArea);
    if (nItem < 0 || static_cast<std::size_t>(nItem) >= items.size())
        return POINT{0, 0};
    return items[static_cast<std::size_t>(nItem)].position(GetTrackerRect(pArea));
}

RECT CSimpleRectTracker::GetTrackItemRect(int nItem, const CDrawArea* pArea) const {
    const std::vector<STrackItem>& items = GetActiveTrackItemSet(pArea);
    if (nItem < 0 || static_cast<std::size_t>(nItem) >= items.size())
        return RECT{0, 0, 0, 0};
    const POINT p = GetTrackItemPos(nItem, pArea);
    const int h = CShape::handle_size / 2;
    return RECT{p.x - h, p.y - h, p.x + h + 1, p.y + h + 1};
}

long CSimpleRectTracker::HitTest(int x, int y, HitTestInfo* pInfo, CDrawArea* pArea) {
    if (!m_pShape)
        return 0;
    const POINT p{x, y};
    const std::vector<STrackItem>& items = GetActiveTrackItemSet(pArea);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RECT r = GetTrackItemRect(static_cast<int>(i), pArea);
        if (::PtInRect(&r, p)) {
            if (pInfo) {
                pInfo->shape = m_pShape;
                pInfo->tracker = this;
                pInfo->code = items[i].id;
                pInfo->tool = items[i].tool;
            }
            return items[i].id;
        }
    }
    const long code = CalculateHitTestValue(x, y, 0, pInfo, pArea);
    if (pInfo && code) {
        pInfo->shape = m_pShape;
        pInfo->tracker = this;
        pInfo->code = code;
        pInfo->tool = GetTool(code, 0, pArea);
    }
    return code;
}

long CSimpleRectTracker::CalculateHitTestValue(int x, int y, long nCandidate, HitTestInfo*,
                                               CDrawArea* pArea) {
    if (!m_pShape)
        return nCandidate;
    const RECT r = GetTrackerRect(pArea);
    RECT handles[8];
    GetHandleRects(r, handles);
    const POINT p{x, y};
    // Corners first: where a short rectangle's edge handles overlap its corners, the corner wins.
    for (int i : {4, 5, 6, 7, 0, 1, 2, 3})
        if (::PtInRect(&handles[i], p))
            return m_nFirstCode + i;
    if (::PtInRect(&r, p))
        return shape_hit::body;
    return nCandidate;
}

CTool* CSimpleRectTracker::GetTool(long nHitCode, long, CDrawArea* pArea) {
    for (const STrackItem& item : GetActiveTrackItemSet(pArea))
        if (item.id == nHitCode)
            return item.tool;
    return nullptr;
}

void CSimpleRectTracker::Draw(HDC dc, CShape*, long nFlags, CDrawArea* pArea) {
    if (!m_pShape)
        return;
    RECT handles[8];
    GetHandleRects(GetTrackerRect(pArea), handles);
    const win32::Brush black(::CreateSolidBrush(RGB(0, 0, 0)));
    for (const RECT& h : handles)
        ::FillRect(dc, &h, black.get());
    if ((nFlags & draw_no_additional_tools) == 0)
        DrawTrackerAdditionalTools(dc, pArea);
}

void CSimpleRectTracker::DrawTrackerAdditionalTools(HDC dc, CDrawArea* pArea) {
    if (!m_pShape || m_items.empty())
        return;
    // The set is the tracker's own: draw_tool may write back into an item (its icon, say).
    const std::vector<STrackItem>& active = GetActiveTrackItemSet(pArea);
    for (std::vector<STrackItem>& set : m_items) {
        if (&set != &active)
            continue;
        for (std::size_t i = 0; i < set.size(); ++i) {
            const POINT p = GetTrackItemPos(static_cast<int>(i), pArea);
            draw_tool(dc, set[i], p.x, p.y);
        }
    }
}

void CSimpleRectTracker::draw_tool(HDC dc, STrackItem&, LONG x, LONG y) {
    const int h = CShape::handle_size / 2;
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
    gdi.SetBrush(dc, RGB(255, 255, 255));
    ::Ellipse(dc, x - h, y - h, x + h + 1, y + h + 1);
}
