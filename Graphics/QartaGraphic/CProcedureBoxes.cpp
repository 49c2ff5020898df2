#include "CProcedureBoxes.h"

#include "diagram_icons.h"
#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CSimpleRectTracker.h"
#include "figura/blend.h"
#include "figura/edit_tools.h"
#include "figura/gdi_objects.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr auto look = &sensor_calls<&CProcedureBoxDo::OnLookChanged>;

// A box's link handle: where the placement code and the two values put it, answering its hit code.
STrackItem link_handle(long anchor, long dx, long dy, long id, CTool* tool) {
    return ::link_handle(anchor, dx, dy, id, tool, 257);
}

// The tools the handles run: each draws a link of its template to the box it is released over.
CLinkTool document_first_link(0, 786825246);
CLinkTool document_second_link(0, 786825247);
CLinkTool responsible_link(0, 786825242);

// The shared trackers, made when the library is loaded: with the handles and without.
struct Box_trackers {
    CSimpleRectTracker with_handles{16};
    CSimpleRectTracker without_handles{16};
};

Box_trackers& document_trackers() {
    static Box_trackers trackers = [] {
        Box_trackers t;
        // Left of the box at a fifth and four fifths of its height.
        t.with_handles.AddTrackItem(link_handle(54, -12, 20, 341, &document_first_link));
        t.with_handles.AddTrackItem(link_handle(54, -12, 80, 342, &document_second_link));
        return t;
    }();
    return trackers;
}

Box_trackers& responsible_trackers() {
    static Box_trackers trackers = [] {
        Box_trackers t;
        // Right of the box at half its height.
        t.with_handles.AddTrackItem(link_handle(150, 12, 50, 340, &responsible_link));
        return t;
    }();
    return trackers;
}

CLinkTool sequence_link(0, 786825236);
CLinkTool text_cell_link(0, 786825250);

// The sequence's three: the handle under the frame's middle, the handle right of it (icon mode), none.
struct Sequence_trackers {
    CSimpleRectTracker below{16};
    CSimpleRectTracker right{16};
    CSimpleRectTracker none{16};
};

Sequence_trackers& sequence_trackers() {
    static Sequence_trackers trackers = [] {
        Sequence_trackers t;
        t.below.AddTrackItem(link_handle(105, 50, 12, 338, &sequence_link));
        t.right.AddTrackItem(link_handle(150, 12, 50, 338, &sequence_link));
        return t;
    }();
    return trackers;
}

CSimpleRectTracker& text_cell_tracker() {
    static CSimpleRectTracker tracker = [] {
        CSimpleRectTracker t(16);
        // Left of the cell, at half its height, as a document's first handle.
        t.AddTrackItem(link_handle(54, -12, 50, 341, &text_cell_link));
        return t;
    }();
    return tracker;
}

// Made when the library is loaded, as the report frames' tracker is.
[[maybe_unused]] const bool trackers_made =
    (document_trackers(), responsible_trackers(), sequence_trackers(), text_cell_tracker(), true);

} // namespace

// ---- both boxes ----

CProcedureBoxDo::CProcedureBoxDo(iSensor_class* pSensorClass, CShapeManager* pManager, COLORREF border)
    : CRectFrameDo(pSensorClass, data_layer, pManager), m_border(border) {
    SetDrawerKind(drawer_kind);
}

long CProcedureBoxDo::SensorNumber(long id) {
    return to_long_or_zero(SensorGetValue(id));
}

RECT CProcedureBoxDo::ClickRect(CDrawArea* pArea) {
    return GetRect(pArea);
}

bool CProcedureBoxDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    if (nId == 210 && pPoint != nullptr) {
        const RECT r = ClickRect(pArea);
        if (pPoint->x >= r.left && pPoint->x < r.right && pPoint->y >= r.top && pPoint->y < r.bottom) {
            out = variant(33L);
            return true;
        }
    }
    return CRectFrameDo::getProperty(nId, out, pPoint, pArea);
}

COLORREF CProcedureBoxDo::GetPenColor() const noexcept {
    return Gradient_mgr::lighten(m_border, 50);
}

COLORREF CProcedureBoxDo::GetBGColor() const noexcept {
    return Gradient_mgr::lighten(m_border, 85);
}

void CProcedureBoxDo::TakeLook() {
    const variant v = SensorGetValue(PB_CAPTION);
    m_caption = v.IsEmpty() ? std::string() : v.ToString().str();
    m_icon = SensorNumber(PB_ICON);
    m_iconMode = SensorNumber(PB_ICON_MODE) != 0;
}

void CProcedureBoxDo::OnBound(CFitServer&) {
    TakeLook();
}

void CProcedureBoxDo::OnLookChanged() {
    TakeLook();
    RedrawShape();
}

CTracker* CProcedureBoxDo::GetTracker(CDrawArea*) {
    return &tracker(ShowsLinkHandles());
}

HFONT CProcedureBoxDo::CreateCaptionFont(double points, const CDrawArea* pArea) {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    LOGFONTA lf{};
    lf.lfHeight = -std::max(1L, std::lround(points * 96.0 / 72.0 * zoom));
    lf.lfWeight = 700;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    return ::CreateFontIndirect(&lf);
}

void CProcedureBoxDo::Draw(HDC dc, long, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // The program's shared objects: a diagram of thousands of boxes creates none while it paints.
    CGDIState state;
    gdi.SetPen(dc, PS_SOLID, 1, GetPenColor(), &state);
    gdi.SetBrush(dc, GetBGColor(), 0, 3, &state);
    if (!m_caption.empty()) {
        const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
        LOGFONTA lf{};
        lf.lfHeight = -std::max(1L, std::lround(caption_points * 96.0 / 72.0 * zoom));
        lf.lfWeight = 700;
        std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
        gdi.SetFont(dc, lf, m_border, vq_transparent_color, &state);
    }
    if (m_iconMode) {
        // As an icon: the picture fills the box and the caption stands beneath it.
        if (!DoDrawIcon(dc, m_icon, r, m_border))
            ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        if (!m_caption.empty()) {
            const UINT align = ::SetTextAlign(dc, TA_CENTER | TA_TOP);
            ::TextOut(dc, r.left + (r.right - r.left) / 2, r.bottom + 2, m_caption.c_str(),
                      static_cast<int>(m_caption.size()));
            ::SetTextAlign(dc, align);
        }
        return;
    }
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    RECT inside = r;
    // A small icon at the left, when the item names one.
    const LONG h = r.bottom - r.top;
    const RECT icon{r.left + 3, r.top + h / 4, r.left + 3 + h / 2, r.bottom - h / 4};
    if (m_icon != 0 && DoDrawIcon(dc, m_icon, icon, m_border))
        inside.left = icon.right;
    if (!m_caption.empty())
        ::DrawText(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &inside,
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- document box ----

iSensor_class& CProcedureDocumentBoxDo::document_sensor_class() {
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 6, 5, "CProcedureDocumentBoxDo",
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
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 5, 5, "CProcedureResponsibleBoxDo",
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

// ---- sequence box ----

iSensor_class& CWorkFlowSequenceDo::sequence_sensor_class() {
    static iSensor_class sensors(&CRectFrameDo::frame_sensor_class(), 7, 5, "CWorkFlowSequenceDo",
                                 {{PB_CAPTION, nullptr, 8, look},
                                  {WS_FONT_SIZE, nullptr, 8, look},
                                  {PB_ICON, nullptr, 8, look},
                                  {PB_ICON_MODE, nullptr, 8, look},
                                  {WS_BAND_ICON, nullptr, 8, look},
                                  {PB_LINKS_LOCKED, nullptr, 8, look},
                                  {PB_SAVE_AT_END, nullptr, 1, nullptr}});
    return sensors;
}

CWorkFlowSequenceDo::CWorkFlowSequenceDo(CShapeManager* pManager)
    : CProcedureBoxDo(&sequence_sensor_class(), pManager, RGB(40, 110, 60)) {}

long CWorkFlowSequenceDo::RawFontSize(const CDrawArea* pArea) {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    return convHimetric2DP(SensorNumber(WS_FONT_SIZE), zoom);
}

long CWorkFlowSequenceDo::FontSize(const CDrawArea* pArea) {
    const long size = RawFontSize(pArea);
    return size > 0 ? size : 18;
}

long CWorkFlowSequenceDo::Margin(const CDrawArea* pArea) const {
    return convHimetric2DP(margin_himetric, pArea != nullptr ? pArea->GetZoom() : 1.0f);
}

bool CWorkFlowSequenceDo::ShowsLinkHandles() {
    return SensorNumber(PB_LINKS_LOCKED) == 0;
}

CSimpleRectTracker& CWorkFlowSequenceDo::tracker(bool with_handles) {
    return with_handles ? sequence_trackers().below : sequence_trackers().none;
}

CTracker* CWorkFlowSequenceDo::GetTracker(CDrawArea*) {
    if (!ShowsLinkHandles())
        return &sequence_trackers().none;
    return SensorNumber(PB_ICON_MODE) != 0 ? &sequence_trackers().right : &sequence_trackers().below;
}

void CWorkFlowSequenceDo::Draw(HDC dc, long, CDrawArea* pArea) {
    RECT r = GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const long margin = Margin(pArea);
    const long font_height = std::max(1L, FontSize(pArea) - 2 * margin);
    LOGFONTA lf{};
    lf.lfHeight = font_height;
    lf.lfWeight = 700;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    const win32::Font font{::CreateFontIndirect(&lf)};
    const win32::Pen pen{::CreatePen(PS_SOLID, 1, GetPenColor())};
    const win32::Brush body{::CreateSolidBrush(Gradient_mgr::lighten(GetBorderColor(), 92))};
    const win32::Brush band{::CreateSolidBrush(GetBGColor())};
    const win32::Saved_dc saved(dc);
    ::SelectObject(dc, font.get());
    ::SelectObject(dc, pen.get());
    ::SelectObject(dc, body.get());
    const variant v = SensorGetValue(PB_CAPTION);
    const std::string title = v.IsEmpty() ? std::string() : v.ToString().str();
    const LONG band_bottom = static_cast<LONG>(std::min<long>(r.bottom, r.top + 2 * margin + font_height));
    // The frame first, whatever it shows in it.
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    if (SensorNumber(PB_ICON_MODE) != 0) {
        DoDrawIcon(dc, SensorNumber(PB_ICON), r, GetBorderColor());
        ::SetTextColor(dc, GetBorderColor());
        ::SetTextAlign(dc, TA_CENTER | TA_TOP);
        ::TextOut(dc, r.left + (r.right - r.left) / 2, static_cast<int>(r.bottom + margin), title.c_str(),
                  static_cast<int>(title.size()));
    } else {
        ::SelectObject(dc, band.get());
        ::Rectangle(dc, r.left, r.top, r.right, band_bottom);
        // The band's icon is a signed 16-bit number.
        const long icon_id = static_cast<std::int16_t>(SensorNumber(WS_BAND_ICON) & 0xFFFF);
        const RECT icon{static_cast<LONG>(r.left + 2 * margin), static_cast<LONG>(r.top + margin),
                        static_cast<LONG>(r.left + margin + font_height),
                        static_cast<LONG>(band_bottom - margin)};
        LONG text_left = r.left;
        if (DoDrawIcon(dc, icon_id, icon, RGB(255, 255, 255)))
            text_left = static_cast<LONG>(r.left + font_height + 3 * margin);
        ::SetTextColor(dc, RGB(255, 255, 255));
        const RECT clip{text_left, r.top, r.right, band_bottom};
        ::ExtTextOut(dc, static_cast<int>(text_left + margin), static_cast<int>(r.top + margin), ETO_CLIPPED,
                     &clip, title.c_str(), static_cast<UINT>(title.size()), nullptr);
    }
}

long CWorkFlowSequenceDo::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo,
                                  CDrawArea* pArea) {
    const long code = CProcedureBoxDo::HitTest(x, y, nKind, nPrecision, pInfo, pArea);
    if (code != shape_hit::body)
        return code;
    RECT title = GetRect(pArea);
    if (title.left > title.right)
        std::swap(title.left, title.right);
    if (title.top > title.bottom)
        std::swap(title.top, title.bottom);
    title.bottom = static_cast<LONG>(title.top + RawFontSize(pArea));
    const POINT p{x, y};
    if (SensorNumber(PB_ICON_MODE) == 0 && ::PtInRect(&title, p))
        return shape_hit::body;
    // The body lets the click through to what lies on it.
    if (pInfo != nullptr)
        *pInfo = HitTestInfo{};
    return shape_hit::none;
}

RECT CWorkFlowSequenceDo::ClickRect(CDrawArea* pArea) {
    // Only the title band answers, not the whole box as the other boxes do; in icon mode the whole icon.
    RECT r = GetRect(pArea);
    if (SensorNumber(PB_ICON_MODE) == 0)
        r.bottom = static_cast<LONG>(r.top + FontSize(pArea));
    return r;
}

// ---- text cell ----

iSensor_class& CWorkFlowTextCellDo::work_flow_text_sensor_class() {
    static iSensor_class sensors(&CTextCellDo::text_sensor_class(), 1, 8, "CWorkFlowTextCellDo",
                                 {{WT_SAVE_AT_END, nullptr, 1, nullptr}});
    return sensors;
}

CWorkFlowTextCellDo::CWorkFlowTextCellDo(CShapeManager* pManager)
    : CTextCellDo(&work_flow_text_sensor_class(), pManager) {}

CTracker* CWorkFlowTextCellDo::GetTracker(CDrawArea*) {
    return &text_cell_tracker();
}

bool CWorkFlowTextCellDo::SavesAtDragEnd() {
    return SensorLong(WT_SAVE_AT_END) != 0;
}
