#include "forms/CDynSplitterCtrl.h"

#include "forms/CDynControlsBuilder.h"

#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

constexpr const char* splitter_class = "VQDynSplitter";
iSensor_id g_positionSensor;

void on_position(CFitClient* client, long, long, long, void*) {
    if (auto* s = dynamic_cast<CDynSplitterCtrl*>(client))
        s->OnPositionChanged();
}

iSensor_class& splitter_sensors() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CDynSplitterCtrl",
                           {{CDynSplitterCtrl::position_sensor, &g_positionSensor, 0x448, &on_position}});
    return c;
}

} // namespace

BEGIN_MESSAGE_MAP(CDynSplitterCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()      // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_WM_CAPTURECHANGED() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
END_MESSAGE_MAP()

CDynSplitterCtrl::CDynSplitterCtrl(iSensor_class* derived_sensors, std::uint32_t style)
    : CFitDlgControl(derived_sensors != nullptr ? derived_sensors : &splitter_sensors()), m_style(style) {
    // The bar paints all of itself and erases nothing, so the class brush (value 15) never shows.
    controls::register_control_class(splitter_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, 15);
}

CDynSplitterCtrl::~CDynSplitterCtrl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

RECT CDynSplitterCtrl::BarRect(const RECT& rect, bool vertical, bool thin) {
    const int half = thin ? 1 : 2;
    RECT r = rect;
    if (vertical) {
        const int centre = (rect.left + rect.right) / 2;
        r.left = centre - half;
        r.right = centre + half;
    } else {
        const int centre = (rect.top + rect.bottom) / 2;
        r.top = centre - half;
        r.bottom = centre + half;
    }
    return r;
}

BOOL CDynSplitterCtrl::Create(CWnd* parent, const RECT& rect, UINT id, bool vertical) {
    m_managerId = static_cast<int>(id);
    m_vertical = vertical;
    const RECT bar = BarRect(rect, vertical, (m_style & style_thin) != 0);
    if (!CWnd::Create(splitter_class, "", WS_CHILD | WS_VISIBLE, bar, parent, id))
        return FALSE;
    m_nControlState = state_normal;
    return TRUE;
}

void CDynSplitterCtrl::SetPositionExpression(const std::string& text) {
    SensorSetExpression_Idx(SensorIdToIdx(position_sensor), text);
}

void CDynSplitterCtrl::SetActionCode(const std::string& code) {
    m_actionCode = code;
    ScanActionCodeForUserInput(code);
}

int CDynSplitterCtrl::ReadPosition() {
    if (!SensorGetExpression(position_sensor).empty()) {
        const variant v = SensorGetValue(position_sensor);
        // A value marked not valid says nothing of the position: the layout's stands.
        if (!v.IsEmpty() && !v.IsFlagOn(variant::flag_invalid))
            return static_cast<int>(v.ToLong());
    }
    const auto* entry = m_builder != nullptr ? m_builder->GetLayoutEntry(m_managerId) : nullptr;
    if (entry == nullptr)
        return 50;
    const CControlAnchor& edge = m_vertical ? entry->left : entry->top;
    return (m_style & style_pixels) ? edge.offset : edge.percent;
}

int CDynSplitterCtrl::PositionFromPoint(int x, int y) const {
    POINT p{x, y};
    HWND parent = ::GetParent(m_hWnd);
    RECT client{};
    if (parent != nullptr) {
        ::MapWindowPoints(m_hWnd, parent, &p, 1);
        ::GetClientRect(parent, &client);
    }
    p.x = std::max(client.left, std::min(p.x, client.right));
    p.y = std::max(client.top, std::min(p.y, client.bottom));
    const int extent = m_vertical ? client.right - client.left : client.bottom - client.top;
    const int along = m_vertical ? p.x : p.y;
    if (!(m_style & style_pixels))
        return extent == 0 ? 50 : along * 100 / extent;
    if (m_style & style_far_edge)
        return m_vertical ? p.x - client.right + client.left : p.y - client.bottom + client.top;
    return along;
}

void CDynSplitterCtrl::MoveTo(int position) {
    if (m_builder == nullptr)
        return;
    auto* self = m_builder->GetLayoutEntry(m_managerId);
    if (self == nullptr)
        return;
    CControlAnchor& near_edge = m_vertical ? self->left : self->top;
    CControlAnchor& far_edge = m_vertical ? self->right : self->bottom;
    for (CControlAnchor* e : {&near_edge, &far_edge}) {
        e->set = true;
        e->reference = 0;
        if (!(m_style & style_pixels)) {
            e->percent = static_cast<std::int16_t>(std::max(0, std::min(position, 100)));
            e->offset = 0;
        } else {
            e->percent = (m_style & style_far_edge) ? 100 : 0;
            e->offset = static_cast<std::int16_t>(position);
        }
    }
    far_edge.offset = static_cast<std::int16_t>(far_edge.offset + Thickness());
    // Edges anchored to the bar are measured from its rectangle, so they follow it in the new layout.
    m_builder->Relayout();
}

void CDynSplitterCtrl::RefreshContent() {
    m_positionApplied = true;
    MoveTo(ReadPosition());
}

void CDynSplitterCtrl::Activate() {
    CFitDlgControl::Activate();
    MoveTo(ReadPosition());
}

void CDynSplitterCtrl::Deactivate(bool keep_updating) {
    CFitDlgControl::Deactivate(keep_updating);
}

bool CDynSplitterCtrl::WantsSensorChange(long) const {
    return true;
}

void CDynSplitterCtrl::OnPositionChanged() {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_positionApplied)
        MoveTo(ReadPosition());
    (void)TakeValueFlags(SensorGetValue(position_sensor));
}

BOOL CDynSplitterCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CDynSplitterCtrl::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    controls::fill(paint.m_hDC, client, ::GetSysColor(COLOR_BTNFACE));
    if (m_style & style_no_frame)
        return;
    const bool thin = (m_style & style_thin) != 0;
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT), shadow = ::GetSysColor(COLOR_BTNSHADOW);
    CDC* dc = CDC::FromHandle(paint.m_hDC);
    dc->Draw3dRect(&client, thin ? shadow : light, thin ? light : shadow);
}

void CDynSplitterCtrl::OnLButtonDown(UINT, CPoint) {
    m_dragging = true;
    ::SetCapture(m_hWnd);
}

void CDynSplitterCtrl::OnLButtonUp(UINT, CPoint) {
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_dragging = false;
    // The parent repaints under its controls too, so no trace of the bar's old place stays.
    if (HWND parent = ::GetParent(m_hWnd)) {
        const LONG_PTR style = ::GetWindowLongPtrA(parent, GWL_STYLE);
        if (style & WS_CLIPCHILDREN)
            ::SetWindowLongPtrA(parent, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CLIPCHILDREN));
        ::InvalidateRect(parent, nullptr, TRUE);
        if (style & WS_CLIPCHILDREN)
            ::SetWindowLongPtrA(parent, GWL_STYLE, ::GetWindowLongPtrA(parent, GWL_STYLE) | WS_CLIPCHILDREN);
    }
}

BOOL CDynSplitterCtrl::OnSetCursor(CWnd*, UINT, UINT) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system cursors are named by resource numbers
    ::SetCursor(::LoadCursorA(nullptr, m_vertical ? IDC_SIZEWE : IDC_SIZENS));
    return TRUE;
}

void CDynSplitterCtrl::OnCaptureChanged(CWnd* pWnd) {
    if (pWnd == nullptr || pWnd->GetSafeHwnd() != m_hWnd)
        m_dragging = false;
}

void CDynSplitterCtrl::OnMouseMove(UINT, CPoint point) {
    if (!m_dragging)
        return;
    const int p = PositionFromPoint(point.x, point.y);
    if (m_actionCode.empty()) {
        MoveTo(p);
        return;
    }
    // The bar moves when its position expression reports the value the code gave.
    if (UsesUserInput()) {
        RunWithUserInput(m_actionCode, kernel::script::Value::from_long(p));
        return;
    }
    kernel::script::Value result;
    (void)Evaluate(result, m_actionCode + " = " + std::to_string(p), 0x10);
}
