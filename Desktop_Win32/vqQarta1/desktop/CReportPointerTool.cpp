#include "desktop/CReportPointerTool.h"

#include "desktop/CReportGrid.h"
#include "desktop/CReportTrackTool.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

RECT report_band_rect(POINT a, POINT b) {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// A band that differs on both axes shows; a line or a point does not.
bool report_band_shows(POINT a, POINT b) {
    return a.x != b.x && a.y != b.y;
}

// The hit kinds the pointer asks of an area: a handle of a selected shape, a handle or the body of any
// shape, the body of any shape, and the selection (its bodies and handles) that a press drags.
constexpr long report_hit_handles = shape_hit::kind_handles;
constexpr long report_hit_handles_or_body = shape_hit::kind_handles | shape_hit::kind_any_body;
constexpr long report_hit_body = shape_hit::kind_any_body | shape_hit::kind_selected_body;
constexpr long report_hit_selection = shape_hit::kind_selected_body | shape_hit::kind_handles;

constexpr long report_idc_arrow = 32512;
constexpr long report_idc_cross = 32515;

} // namespace

CReportPointerTool::CReportPointerTool(CReportGrid& grid) : CTool(tool_id), m_grid(grid) {
    SetMessageSourceObject(&grid);
}

CReportPointerTool::~CReportPointerTool() = default;

int CReportPointerTool::OnLButtonDown(int x, int y, int) {
    if (IToolMessageSource* source = GetMessageSourceObject())
        source->OnToolPressBegin(*this);
    const bool toggle = TestKeyState(tool_key::ctrl) < 0;
    const bool alt = TestKeyState(tool_key::alt) < 0;
    m_grid.BringUpToDate();
    if (!toggle && !alt && start_drag(x, y, false))
        return 0;
    if (select_at(x, y, toggle, true)) {
        if (!toggle && !alt)
            start_drag(x, y, true);
        return 0;
    }
    // Nothing under the press: a rubber band, from a clean slate.
    for (CDrawArea* area : m_grid.GetAreas())
        area->UnselectAll();
    m_grid.RepaintGrid();
    m_bBanding = true;
    m_bandStart = m_bandEnd = POINT{x, y};
    return 0;
}

bool CReportPointerTool::select_at(int x, int y, bool toggle, bool exclusive) {
    CDrawArea* area = m_grid.area_at(x, y);
    if (area == nullptr)
        return false;
    const POINT lp = area->Medium2AreaLP(POINT{x, y});
    CShape* shape = area->HitTest(lp.x, lp.y, report_hit_handles, 1);
    if (shape == nullptr)
        shape = area->HitTest(lp.x, lp.y, report_hit_handles_or_body, 1);
    if (shape == nullptr)
        shape = area->HitTest(lp.x, lp.y, report_hit_body, 4);
    if (shape == nullptr)
        return false;
    const bool add = TestKeyState(tool_key::shift) < 0;
    if (area->IsSelected(shape) && toggle && !add) {
        area->UnselectShape(shape);
    } else {
        // Shift extends the selection: the other cells keep theirs.
        if (exclusive && !add)
            for (CDrawArea* other : m_grid.GetAreas())
                other->UnselectAll();
        area->SelectShape(shape, exclusive, add);
    }
    m_grid.RepaintGrid();
    return true;
}

bool CReportPointerTool::start_drag(int x, int y, bool after_select) {
    CDrawArea* area = m_grid.area_at(x, y);
    if (area == nullptr)
        return false;
    const POINT lp = area->Medium2AreaLP(POINT{x, y});
    HitTestInfo info;
    CShape* shape = area->HitTest(lp.x, lp.y, report_hit_selection, 2, &info);
    // Right after a selection only a part that can be tracked starts a drag: one a shared tracker
    // follows, or the body or a handle of a shape that the track tool moves itself.
    if (shape == nullptr || (after_select && info.tracker == nullptr && !shape->CanBeTracked(area)))
        return false;
    // A part of a shape with a tool of its own (a handle) is dragged by that tool; the selection of
    // every cell moves together.
    CTool* tool = info.tool;
    if (tool == nullptr) {
        CReportTrackTool& track = CReportTrackTool::Instance();
        track.SetGrid(&m_grid);
        tool = &track;
    }
    SToolInitInfo context = GetContext();
    context.window = m_grid.m_hWnd;
    context.area = area;
    context.shape = shape;
    context.tracker = info.tracker;
    tool->InitContext(context);
    const int answer = tool->OnLButtonDown(x, y, 1);
    if ((answer & tool_result::tracking_ended) != 0)
        OnLButtonUp(x, y, 0);
    // Before a selection the press is taken whatever the tool made of it; after one the tracker's
    // answer tells whether it took the press.
    return !after_select || answer != tool_result::none;
}

int CReportPointerTool::OnMouseMove(int x, int y, int) {
    if (!m_bBanding) {
        CDrawArea* area = m_grid.area_at(x, y);
        if (area == nullptr)
            return 0;
        area->NotifyMouseMove(x, y);
        const POINT lp = area->Medium2AreaLP(POINT{x, y});
        set_cursor_at(*area, lp);
        CShape* primary = area->HitTest(lp.x, lp.y, shape_hit::kind_any_body, 1);
        for (CDrawArea* other : m_grid.GetAreas())
            if (other != area && other->GetHiLightedFig() != nullptr)
                other->HiLightFigure(nullptr);
        if (area->GetHiLightedFig() != primary)
            area->HiLightFigure(primary);
        return 0;
    }
    if (report_band_shows(m_bandStart, m_bandEnd))
        draw_band();
    m_bandEnd = POINT{x, y};
    if (report_band_shows(m_bandStart, m_bandEnd))
        draw_band();
    return 0;
}

int CReportPointerTool::OnLButtonUp(int x, int y, int) {
    if (m_bBanding) {
        if (report_band_shows(m_bandStart, m_bandEnd))
            draw_band();
        m_bandEnd = POINT{x, y};
        m_bBanding = false;
        const RECT band = report_band_rect(m_bandStart, m_bandEnd);
        for (CDrawArea* area : m_grid.GetAreas())
            area->SelectShapesInRect(area->Medium2AreaLP(band), true);
        m_grid.RepaintGrid();
    }
    if (IToolMessageSource* source = GetMessageSourceObject())
        source->OnToolPressEnd(*this);
    return 0;
}

void CReportPointerTool::set_cursor_at(CDrawArea& area, POINT logical) {
    HitTestInfo info;
    if (area.HitTest(logical.x, logical.y, report_hit_handles, 2, &info) != nullptr &&
        info.code >= shape_hit::top && info.code <= shape_hit::bottom_left) {
        area.SetSystemCursor(info.cursor != 0 ? info.cursor : report_idc_arrow);
        return;
    }
    const bool over_shape = area.HitTest(logical.x, logical.y, report_hit_body, 1) != nullptr;
    area.SetSystemCursor(over_shape ? report_idc_cross : report_idc_arrow);
}

void CReportPointerTool::draw_band() const {
    HWND hwnd = m_grid.m_hWnd;
    if (hwnd == nullptr)
        return;
    m_grid.BringUpToDate();
    const win32::Window_dc window(hwnd);
    if (!window)
        return;
    HDC dc = window.get();
    const int oldRop = ::SetROP2(dc, R2_NOTXORPEN);
    const win32::Pen dotted{::CreatePen(PS_DOT, 1, RGB(0, 0, 0))};
    const win32::Selection pen(dc, dotted.get());
    const RECT r = report_band_rect(m_bandStart, m_bandEnd);
    const POINT corners[5] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    for (int i = 0; i < 4; ++i) {
        ::MoveToEx(dc, corners[i].x, corners[i].y, nullptr);
        ::LineTo(dc, corners[i + 1].x, corners[i + 1].y);
    }
    ::SetROP2(dc, oldRop);
}
