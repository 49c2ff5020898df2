#include "sheet_presenter/Sheet_clip_guard.h"

#include "win32/gdi_scoped.h"

#include <algorithm>

using sheet_paint::intersect;
using sheet_paint::rect_empty;

Sheet_clip_guard::Sheet_clip_guard(Sheet_dc_holder& holder, const Sheet_rect& rect, int mode,
                                   const Sheet_rect* limit)
    : m_holder(holder) {
    if (rect_empty(rect))
        return;
    m_saved = holder.clip;
    m_was_unknown = holder.clip_unknown();
    Sheet_rect clip;
    if (m_was_unknown) {
        RECT box{};
        const int kind = GetClipBox(holder.dc, &box);
        Sheet_rect b{box.left, box.top, box.right, box.bottom};
        if (holder.metafile)
            b = limit ? *limit : (b == Sheet_rect{0, 0, 1, 1} ? Sheet_rect{} : b);
        m_saved_dc = SaveDC(holder.dc);
        clip = (kind == NULLREGION || rect_empty(b)) && !holder.metafile ? Sheet_rect{}
               : rect_empty(b)                                           ? rect
                                                                         : intersect(rect, b);
    } else {
        combine_rects(clip, holder.clip, rect, mode);
    }
    m_enabled = true;
    if (rect_empty(clip)) {
        // Nothing may be drawn: an empty clip is selected rather than none.
        holder.clip = Sheet_rect{0, 0, 0, 0};
        select_clip_rect(holder.dc, holder.clip);
        return;
    }
    holder.clip = clip;
    select_clip_rect(holder.dc, clip);
}

void Sheet_clip_guard::select_clip_rect(HDC dc, const Sheet_rect& r) {
    // Clip regions are in device units.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(dc, corners, 2);
    const win32::Region region{
        CreateRectRgn(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                      std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y))};
    SelectClipRgn(dc, region.get());
}

void Sheet_clip_guard::restore() {
    if (!m_enabled)
        return;
    m_enabled = false;
    if (m_was_unknown) {
        RestoreDC(m_holder.dc, m_saved_dc);
        m_holder.clip = Sheet_rect{-1, -1, -1, -1};
    } else {
        m_holder.clip = m_saved;
        select_clip_rect(m_holder.dc, m_saved);
    }
}
