#include "controls/Color_combo_ctrl.h"

#include "controls/Color_ctrl.h"
#include "controls/control_window.h"

#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqkernel/script_value.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

void line(HDC dc, int x0, int y0, int x1, int y1, COLORREF c) {
    const win32::Pen coloured{::CreatePen(PS_SOLID, 1, c)};
    const win32::Selection pen(dc, coloured.get());
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
}

void frame_3d(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
    line(dc, r.left, r.bottom - 1, r.left, r.top, top_left);
    line(dc, r.left, r.top, r.right - 1, r.top, top_left);
    line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottom_right);
    line(dc, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottom_right);
}

} // namespace

Color_combo_ctrl::Color_combo_ctrl(iSensor_class* sensor_class) : CVQEditBoxCtrl(sensor_class) {}

Color_combo_ctrl::~Color_combo_ctrl() {
    m_popup.reset();
}

COLORREF Color_combo_ctrl::GetCurrentColor() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return 0;
    try {
        return static_cast<COLORREF>(SensorGetValue(0).ToLong());
    } catch (...) {
        return 0;
    }
}

RECT Color_combo_ctrl::button_rect() const {
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    return RECT{c.right - (c.bottom - c.top), c.top + 1, c.right - 1, c.bottom - 1};
}

bool Color_combo_ctrl::is_popup_visible() const {
    return m_popup && m_popup->GetSafeHwnd() != nullptr && ::IsWindowVisible(m_popup->m_hWnd);
}

void Color_combo_ctrl::open_popup() {
    if (!m_popup) {
        m_popup = std::make_unique<Color_ctrl>();
        if (!m_popup->create(this)) {
            m_popup.reset();
            return;
        }
    }
    if (is_popup_visible())
        return;
    RECT face{}, screen{};
    ::GetWindowRect(m_hWnd, &face);
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    // Below the field, else above it, always inside the screen.
    POINT at{face.left, face.bottom};
    if (at.y + m_popup->get_height() > screen.bottom && face.top - m_popup->get_height() >= screen.top)
        at.y = face.top - m_popup->get_height();
    at.x =
        std::clamp<LONG>(at.x, screen.left, std::max<LONG>(screen.left, screen.right - m_popup->get_width()));
    Win_message_handler_contract contract;
    contract.flags = 1874;
    contract.owner_height = face.bottom - face.top;
    const COLORREF colour = GetCurrentColor();
    Invalidate(TRUE);
    m_popup->run(at, colour, contract);
    if (GetSafeHwnd() != nullptr)
        SetFocus();
    Invalidate(TRUE);
    if (m_popup->is_accepted())
        commit_color(m_popup->get_color());
}

void Color_combo_ctrl::commit_color(COLORREF colour) {
    if (!reacts())
        return;
    const std::string statement =
        combo_user_input_statement(GetActionCode(), GetDefaultAction(), SensorGetExpression(0));
    // The colour goes as a whole number, the same 32 bits the popup gave.
    if (!statement.empty())
        RunWithUserInput(statement, kernel::script::Value::from_long(static_cast<std::int32_t>(colour)));
    Invalidate(TRUE);
}

std::string Color_combo_ctrl::GetTooltipText() {
    return EvaluateText(m_tooltipExpr);
}

INT_PTR Color_combo_ctrl::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    m_tipText = const_cast<Color_combo_ctrl*>(this)->GetTooltipText();
    return controls::whole_window_tool(m_hWnd, m_tipText, point, pTI);
}

void Color_combo_ctrl::paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    const bool focused = ::GetFocus() == m_hWnd;
    const COLORREF back = ::GetSysColor(!reacts() ? COLOR_BTNFACE : focused ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    controls::fill(dc, c, back);
    frame_3d(dc, c, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT s{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
    const COLORREF v = GetCurrentColor();
    if ((v & 0xFF000000) != 0) {
        // No colour: an empty box left of the button.
        s.left += 2;
        s.top += 2;
        s.bottom -= 2;
        s.right -= (s.bottom - s.top) + 2 + 3;
        const POINT box[] = {
            {s.left, s.top}, {s.right, s.top}, {s.right, s.bottom}, {s.left, s.bottom}, {s.left, s.top}};
        const win32::Pen black{::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
        const win32::Selection pen(dc, black.get());
        ::Polyline(dc, box, 5);
    } else {
        if (focused && GetControlState() == state_normal) {
            s.left += 2;
            s.top += 2;
            s.right -= 3;
            s.bottom -= 3;
        }
        controls::fill(dc, s, v);
    }
    const RECT b = button_rect();
    const int bw = b.right - b.left, bh = b.bottom - b.top;
    // A light shade from white at the top to the face colour below.
    for (int y = b.top; y < b.bottom; ++y) {
        const int t = bh > 1 ? (y - b.top) * 60 / (bh - 1) : 0;
        const BYTE level = static_cast<BYTE>(255 - t);
        controls::fill(dc, RECT{b.left, y, b.right, y + 1}, RGB(level, level, level));
    }
    const int cx = b.right - bw / 2;
    const POINT arrow[] = {{cx - 3, c.top + bh / 2}, {cx + 3, c.top + bh / 2}, {cx, c.bottom - bh / 2}};
    {
        const win32::Pen grey_pen{::CreatePen(PS_SOLID, 1, RGB(100, 100, 100))};
        const win32::Brush grey_brush{::CreateSolidBrush(RGB(100, 100, 100))};
        const win32::Selection pen(dc, grey_pen.get());
        const win32::Selection brush(dc, grey_brush.get());
        ::Polygon(dc, arrow, 3);
    }
    const bool open = is_popup_visible();
    frame_3d(dc, b, ::GetSysColor(open ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT),
             ::GetSysColor(open ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
    ::EndPaint(m_hWnd, &ps);
}

LRESULT Color_combo_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        if (::GetFocus() != m_hWnd)
            SetFocus();
        if (!reacts())
            return 0;
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT b = button_rect();
        if (::PtInRect(&b, p))
            open_popup();
        return 0;
    }
    case WM_KEYDOWN: {
        const LRESULT r = ::DefWindowProcA(m_hWnd, message, wParam, lParam);
        if (reacts() && (wParam == VK_RETURN || wParam == VK_SPACE) && !is_popup_visible())
            open_popup();
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // No text edit opens here: the focus only changes the look.
        Invalidate(TRUE);
        return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
    default:
        return CVQEditBoxCtrl::WindowProc(message, wParam, lParam);
    }
}
