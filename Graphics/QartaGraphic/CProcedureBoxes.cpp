#include "CProcedureBoxes.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/blend.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr auto look = &sensor_calls<&CProcedureBoxDo::OnLookChanged>;

// A handle beside the box: where the placement code and the two values put it, answering its hit code.
STrackItem link_handle(long anchor, long dx, long dy, long id) {
    STrackItem item;
    item.anchor = anchor;
    item.dx = dx;
    item.dy = dy;
    item.id = id;
    item.kind = 257;
    item.reserved1 = -1;
    item.reserved2 = 256;
    item.cursor_x = item.cursor_y = 9;
    return item;
}

// The shared trackers, made when the library is loaded: with the handles and without.
struct Box_trackers {
    CSimpleRectTracker with_handles{16};
    CSimpleRectTracker without_handles{16};
};

Box_trackers& document_trackers() {
    static Box_trackers trackers = [] {
        Box_trackers t;
        // Left of the box at a fifth and four fifths of its height.
        t.with_handles.AddTrackItem(link_handle(54, -12, 20, 341));
        t.with_handles.AddTrackItem(link_handle(54, -12, 80, 342));
        return t;
    }();
    return trackers;
}

Box_trackers& responsible_trackers() {
    static Box_trackers trackers = [] {
        Box_trackers t;
        // Right of the box at half its height.
        t.with_handles.AddTrackItem(link_handle(150, 12, 50, 340));
        return t;
    }();
    return trackers;
}

// Made when the library is loaded, as the report frames' tracker is.
[[maybe_unused]] const bool trackers_made = (document_trackers(), responsible_trackers(), true);

} // namespace

// ---- both boxes ----

CProcedureBoxDo::CProcedureBoxDo(iSensor_class* pSensorClass, CShapeManager* pManager, COLORREF border)
    : CRectFrameDo(pSensorClass, data_layer, pManager), m_border(border) {
    SetDrawerKind(drawer_kind);
}

long CProcedureBoxDo::SensorNumber(long id) {
    const variant v = SensorGetValue(id);
    return v.IsEmpty() ? 0 : v.ToLong();
}

COLORREF CProcedureBoxDo::GetPenColor() const noexcept {
    return Gradient_mgr::lighten(m_border, 50);
}

COLORREF CProcedureBoxDo::GetBGColor() const noexcept {
    return Gradient_mgr::lighten(m_border, 85);
}

CTracker* CProcedureBoxDo::GetTracker(CDrawArea*) {
    return &tracker(ShowsLinkHandles());
}

void CProcedureBoxDo::Draw(HDC dc, long, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const int saved = ::SaveDC(dc);
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    LOGFONTA lf{};
    // Never below a pixel, however far the drawing is zoomed out.
    lf.lfHeight = -std::max(1L, std::lround(caption_points * 96.0 / 72.0 * zoom));
    lf.lfWeight = 700;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    HFONT font = ::CreateFontIndirect(&lf);
    HPEN pen = ::CreatePen(PS_SOLID, 1, GetPenColor());
    HBRUSH ground = ::CreateSolidBrush(GetBGColor());
    ::SelectObject(dc, font);
    ::SelectObject(dc, pen);
    ::SelectObject(dc, ground);
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    const variant v = SensorGetValue(PB_CAPTION);
    const std::string caption = v.IsEmpty() ? std::string() : v.ToString().str();
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, m_border);
    if (SensorNumber(PB_ICON_MODE) != 0) {
        // As an icon, the caption stands beneath the box.
        ::SetTextAlign(dc, TA_CENTER | TA_TOP);
        ::TextOut(dc, r.left + (r.right - r.left) / 2, r.bottom + 2, caption.c_str(),
                  static_cast<int>(caption.size()));
    } else {
        RECT inside = r;
        ::DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &inside,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::RestoreDC(dc, saved);
    ::DeleteObject(ground);
    ::DeleteObject(pen);
    ::DeleteObject(font);
}

bool CProcedureBoxDo::OnBeginTracking(long nKind, CDrawArea* pArea) {
    m_deferred = SensorNumber(PB_SAVE_AT_END) != 0;
    m_start = GetHimetricRect();
    m_dx = m_dy = m_hit = 0;
    return CRectFrameDo::OnBeginTracking(nKind, pArea);
}

bool CProcedureBoxDo::Track(long dx, long dy, long nHitCode, CDrawArea* pArea) {
    if (!m_deferred)
        return CRectFrameDo::Track(dx, dy, nHitCode, pArea);
    // The box follows the mouse on screen; its item learns the place when the drag ends.
    m_dx += dx;
    m_dy += dy;
    m_hit = nHitCode;
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    const Placement p = PlaceByHit(m_start, std::lround(convDP2Himetric(m_dx, zoom)),
                                   std::lround(convDP2Himetric(m_dy, zoom)), nHitCode);
    const RECT before = GetDrawRect(pArea);
    SetHimetricRect(RECT{static_cast<LONG>(p.x), static_cast<LONG>(p.y), static_cast<LONG>(p.x + p.cx),
                         static_cast<LONG>(p.y + p.cy)});
    RedrawShape(before);
    return true;
}

bool CProcedureBoxDo::OnEndTracking(long nKind, CDrawArea* pArea) {
    if (m_deferred && m_hit != 0) {
        const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
        RunMoveScript(PlaceByHit(m_start, std::lround(convDP2Himetric(m_dx, zoom)),
                                 std::lround(convDP2Himetric(m_dy, zoom)), m_hit),
                      true);
    }
    m_deferred = false;
    m_hit = 0;
    return CRectFrameDo::OnEndTracking(nKind, pArea);
}

// ---- document box ----

iSensor_class& CProcedureDocumentBoxDo::document_sensor_class() {
    static iSensor_class sensors("CProcedureDocumentBoxDo", &CRectFrameDo::frame_sensor_class(),
                                 {{PB_ICON, nullptr, 8, look},
                                  {PB_ICON_MODE, nullptr, 8, look},
                                  {PB_CAPTION, nullptr, 8, look},
                                  {PB_LINKS_ALLOWED, nullptr, 8, look},
                                  {PB_LINKS_LOCKED, nullptr, 8, look},
                                  {PB_SAVE_AT_END, nullptr, 1, nullptr}});
    return sensors;
}

CProcedureDocumentBoxDo::CProcedureDocumentBoxDo(CShapeManager* pManager)
    : CProcedureBoxDo(&document_sensor_class(), pManager, RGB(0, 90, 160)) {}

bool CProcedureDocumentBoxDo::ShowsLinkHandles() {
    return SensorNumber(PB_LINKS_LOCKED) == 0 && SensorNumber(PB_LINKS_ALLOWED) != 0;
}

CSimpleRectTracker& CProcedureDocumentBoxDo::tracker(bool with_handles) {
    return with_handles ? document_trackers().with_handles : document_trackers().without_handles;
}

// ---- responsible box ----

iSensor_class& CProcedureResponsibleBoxDo::responsible_sensor_class() {
    static iSensor_class sensors("CProcedureResponsibleBoxDo", &CRectFrameDo::frame_sensor_class(),
                                 {{PB_ICON, nullptr, 8, look},
                                  {PB_ICON_MODE, nullptr, 8, look},
                                  {PB_CAPTION, nullptr, 8, look},
                                  {PB_LINKS_LOCKED, nullptr, 8, look},
                                  {PB_SAVE_AT_END, nullptr, 1, nullptr}});
    return sensors;
}

CProcedureResponsibleBoxDo::CProcedureResponsibleBoxDo(CShapeManager* pManager)
    : CProcedureBoxDo(&responsible_sensor_class(), pManager, RGB(150, 60, 0)) {}

bool CProcedureResponsibleBoxDo::ShowsLinkHandles() {
    return SensorNumber(PB_LINKS_LOCKED) == 0;
}

CSimpleRectTracker& CProcedureResponsibleBoxDo::tracker(bool with_handles) {
    return with_handles ? responsible_trackers().with_handles : responsible_trackers().without_handles;
}
