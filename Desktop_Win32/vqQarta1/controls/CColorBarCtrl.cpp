#include "controls/CColorBarCtrl.h"

#include "controls/control_window.h"

#include "controls/CColorControll.h"
#include "controls/hvs_color.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

constexpr const char* bar_class = "ColorBar";
constexpr int inset = 4;       // track inside the client area
constexpr int marker_len = 11; // along the track
constexpr int marker_depth = 6;

void register_class() {
    controls::register_control_class(bar_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, 6);
}

using controls::fill;

} // namespace

BEGIN_MESSAGE_MAP(CColorBarCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_KEYDOWN()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

BOOL CColorBarCtrl::Create(DWORD style, int x, int y, int cx, int cy, CWnd* parent, UINT id) {
    register_class();
    if (!CWnd::Create(bar_class, nullptr, style | 0x52010100, CRect(x, y, x + cx, y + cy), parent, id))
        return FALSE;
    m_barStyle = horizontal | far_marker;
    m_barState = 1;
    m_minValue = 0;
    m_maxValue = 240;
    m_curValue = 120;
    m_ownerControl = dynamic_cast<CColorControll*>(parent);
    ModifyStyle(0, WS_TABSTOP);
    WNDCLASSA wc{};
    if (::GetClassInfoA(nullptr, bar_class, &wc))
        m_classCursor = wc.hCursor;
    m_hDragCursor = ::LoadCursorA(nullptr, IDC_SIZEWE);
    m_vDragCursor = ::LoadCursorA(nullptr, IDC_SIZENS);
    return TRUE;
}

void CColorBarCtrl::SetValue(int value, bool notify) {
    if (!IsInRange(value))
        return;
    m_curValue = value;
    if (notify)
        Changed();
    else if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CColorBarCtrl::InvalidateBar(DWORD mask) {
    m_redrawMask = mask;
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CColorBarCtrl::SetRange(int min, int max) {
    m_minValue = min;
    m_maxValue = max;
}

void CColorBarCtrl::SetStyleBit(DWORD bit) {
    for (DWORD group : {DWORD{component_mask}, DWORD{orientation_mask}, DWORD{marker_mask}})
        if ((bit & group) != 0)
            m_barStyle = (m_barStyle & ~group) | (bit & group);
}

void CColorBarCtrl::Changed() {
    if (m_ownerControl != nullptr)
        m_ownerControl->OnBarChanged(this);
    else if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

RECT CColorBarCtrl::Track() const {
    RECT r{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &r);
    ::InflateRect(&r, -inset, -inset);
    return r;
}

int CColorBarCtrl::TrackLength() const {
    const RECT t = Track();
    return IsVertical() ? t.bottom - t.top : t.right - t.left;
}

int CColorBarCtrl::PositionOf(int value) const {
    const int len = TrackLength(), range = m_maxValue - m_minValue;
    if (len <= 0 || range <= 0)
        return inset;
    return static_cast<int>(static_cast<long long>(value - m_minValue) * len / range) + inset;
}

int CColorBarCtrl::ValueAt(int position) const {
    const int len = TrackLength(), range = m_maxValue - m_minValue;
    if (len <= 0 || range <= 0)
        return m_minValue;
    return static_cast<int>(static_cast<long long>(range) * (position - inset) / len) + m_minValue;
}

bool CColorBarCtrl::HitsMarker(POINT p) const {
    RECT client{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &client);
    const int across = IsVertical() ? p.x : p.y;
    const int far_edge = IsVertical() ? client.right : client.bottom;
    const bool in_far = across >= far_edge - inset - marker_depth && across < far_edge - inset;
    const bool in_near = across >= inset && across < inset + marker_depth;
    const bool in_track = across >= inset && across < far_edge - inset;
    const bool across_ok =
        ((m_barStyle & far_marker) != 0 ? in_far : in_track) || ((m_barStyle & near_marker) != 0 && in_near);
    const int lead = static_cast<int>(PositionOf(m_curValue) - 4.5);
    const int along = Along(p);
    return across_ok && along >= lead && along < lead + marker_len;
}

void CColorBarCtrl::ComposeColor(int value, int& hue, int& val, int& sat) const {
    hue = m_ownerControl ? m_ownerControl->GetComponent(hue_component) : 0;
    val = m_ownerControl ? m_ownerControl->GetComponent(value_component) : 120;
    sat = m_ownerControl ? m_ownerControl->GetComponent(saturation_component) : 240;
    switch (m_barStyle & component_mask) {
    case hue_component:
        hue = value;
        break;
    case value_component:
        val = value;
        break;
    case saturation_component:
        sat = value;
        break;
    default:
        break;
    }
}

bool CColorBarCtrl::HandleKey(UINT key, UINT repeat) {
    int v = m_curValue;
    const int step = static_cast<int>(std::max(1u, repeat));
    switch (key) {
    case VK_PRIOR:
        v = (m_curValue / 10 + 1) * 10;
        break;
    case VK_NEXT:
        v = (m_curValue / 10) * 10 - 10;
        break;
    case VK_END:
        v = m_maxValue;
        break;
    case VK_HOME:
        v = m_minValue;
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (IsVertical())
            return false;
        v += key == VK_LEFT ? -step : step;
        break;
    case VK_UP:
    case VK_DOWN:
        if (!IsVertical())
            return false;
        v += key == VK_UP ? -step : step;
        break;
    default:
        return false;
    }
    if (!IsInRange(v))
        return false;
    m_curValue = v;
    Changed();
    return true;
}

BOOL CColorBarCtrl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && m_ownerControl != nullptr &&
        m_ownerControl->MoveFocusFrom(this, ::GetKeyState(VK_SHIFT) < 0))
        return TRUE;
    return Common_wnd::PreTranslateMessage(pMsg);
}

LRESULT CColorBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_BUTTON;
    if (message == WM_CONTEXTMENU)
        return 0;
    if (message == WM_PRINTCLIENT) {
        // Printed straight into the caller's device context, without the buffer.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the device context's handle
        Draw(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}

void CColorBarCtrl::Draw(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    CDC target;
    target.Attach(dc);
    fill(dc, client, ::GetSysColor(COLOR_BTNFACE));
    if (::GetFocus() == m_hWnd)
        ::DrawFocusRect(dc, &client);
    DrawTrack(&target);
    DrawMarkers(&target);
    target.Detach(); // the caller owns the DC
    m_redrawMask = redraw_all;
}

void CColorBarCtrl::OnPaint() {
    CPaintDC paint(this);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const win32::Memory_bitmap buffer(paint.m_hDC, client.right, client.bottom);
    Draw(buffer.dc());
    ::BitBlt(paint.m_hDC, 0, 0, client.right, client.bottom, buffer.dc(), 0, 0, SRCCOPY);
}

BOOL CColorBarCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CColorBarCtrl::DrawTrack(CDC* dc) {
    const RECT t = Track();
    RECT frame = t;
    ::InflateRect(&frame, 1, 1);
    // A one-pixel sunken frame.
    fill(dc->m_hDC, RECT{frame.left, frame.top, frame.right, frame.top + 1}, ::GetSysColor(COLOR_3DSHADOW));
    fill(dc->m_hDC, RECT{frame.left, frame.top, frame.left + 1, frame.bottom}, ::GetSysColor(COLOR_3DSHADOW));
    fill(dc->m_hDC, RECT{frame.left, frame.bottom - 1, frame.right, frame.bottom},
         ::GetSysColor(COLOR_3DHIGHLIGHT));
    fill(dc->m_hDC, RECT{frame.right - 1, frame.top, frame.right, frame.bottom},
         ::GetSysColor(COLOR_3DHIGHLIGHT));
    const int len = TrackLength();
    for (int p = inset; p < len + inset; ++p) {
        int h = 0, v = 0, s = 0;
        ComposeColor(ValueAt(p), h, v, s);
        const COLORREF c = controls::rgb_of(controls::Hvs{h, v, s});
        fill(dc->m_hDC, IsVertical() ? RECT{t.left, p, t.right, p + 1} : RECT{p, t.top, p + 1, t.bottom}, c);
    }
}

void CColorBarCtrl::DrawMarkers(CDC* dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int pos = PositionOf(m_curValue);
    const int lead = static_cast<int>(pos - 4.5);
    const int across_size = IsVertical() ? client.right : client.bottom;
    const win32::Brush grey{::CreateSolidBrush(RGB(0x7F, 0x7F, 0x7F))};
    const win32::Selection brush(dc->m_hDC, grey.get());
    const win32::Selection pen(dc->m_hDC, ::GetStockObject(NULL_PEN));
    const int old_rop = ::SetROP2(dc->m_hDC, R2_NOTXORPEN);
    const int old_fill = ::SetPolyFillMode(dc->m_hDC, ALTERNATE);
    auto triangle = [&](int base, int apex) {
        // Base across the band's outer edge, apex at the middle of its inner edge.
        POINT pts[3];
        if (IsVertical()) {
            pts[0] = POINT{base, lead};
            pts[1] = POINT{base, lead + marker_len - 1};
            pts[2] = POINT{apex, pos};
        } else {
            pts[0] = POINT{lead, base};
            pts[1] = POINT{lead + marker_len - 1, base};
            pts[2] = POINT{pos, apex};
        }
        ::Polygon(dc->m_hDC, pts, 3);
    };
    if ((m_barStyle & far_marker) != 0)
        triangle(across_size - inset, across_size - inset - marker_depth);
    if ((m_barStyle & near_marker) != 0)
        triangle(inset, inset + marker_depth);
    ::SetPolyFillMode(dc->m_hDC, old_fill);
    ::SetROP2(dc->m_hDC, old_rop);
}

void CColorBarCtrl::OnLButtonDown(UINT, CPoint point) {
    // Only a press on the track itself picks a value.
    const int along = Along(point);
    const int v = ValueAt(along);
    if (along >= inset && along < inset + TrackLength() && IsInRange(v)) {
        m_curValue = v;
        Changed();
    }
    SetFocus();
    if (HitsMarker(point)) {
        SetCapture();
        m_barState |= state_dragging;
        ::SetCursor(IsVertical() ? m_vDragCursor : m_hDragCursor);
    }
}

void CColorBarCtrl::OnMouseMove(UINT, CPoint point) {
    if (HitsMarker(point))
        ::SetCursor(IsVertical() ? m_vDragCursor : m_hDragCursor);
    else if (!IsDragging())
        ::SetCursor(m_classCursor);
    if (IsDragging()) {
        m_curValue = std::clamp(ValueAt(Along(point)), m_minValue, m_maxValue);
        Changed();
    }
}

void CColorBarCtrl::OnLButtonUp(UINT, CPoint) {
    if (IsDragging() && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_barState &= ~DWORD{state_dragging};
        ::SetCursor(m_classCursor);
    }
}

void CColorBarCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_TAB && m_ownerControl != nullptr)
        m_ownerControl->MoveFocusFrom(this, ::GetKeyState(VK_SHIFT) < 0);
    else
        HandleKey(nChar, nRepCnt);
    Common_wnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CColorBarCtrl::OnSetFocus(CWnd* pOldWnd) {
    Common_wnd::OnSetFocus(pOldWnd);
    InvalidateBar(redraw_all);
    UpdateWindow();
}

void CColorBarCtrl::OnKillFocus(CWnd* pNewWnd) {
    Common_wnd::OnKillFocus(pNewWnd);
    InvalidateBar(redraw_all);
    UpdateWindow();
}
