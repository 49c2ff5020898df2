#include "controls/Color_combo_ctrl.h"

#include "controls/Color_ctrl.h"
#include "controls/Modal_counter_guard.h"
#include "controls/control_window.h"

#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqkernel/script_value.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

// The text of the tip on screen, one for the program: every hit test frees and makes it again.
std::string g_tipText;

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

// The edit box's sunken frame: the face filled, shadow at the top and left, light at the bottom and right.
void draw_sunken_frame(HDC dc, const RECT& c, COLORREF back) {
    const int saved = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    controls::fill(dc, c, back);
    frame_3d(dc, c, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::RestoreDC(dc, saved);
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
        const variant value = SensorGetValue(0);
        TakeValueFlags(value);
        return static_cast<COLORREF>(value.ToLong());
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

qItem* Color_combo_ctrl::get_bound_item() {
    const iSensors_container* container = get_sensors_container();
    return container != nullptr ? container->get_bound_item() : nullptr;
}

bool Color_combo_ctrl::RequestEdit() {
    repaint();
    return false;
}

void Color_combo_ctrl::CommitIfEditing() {
    repaint();
}

void Color_combo_ctrl::RefreshContent() {
    CVQEditBoxCtrl::RefreshContent();
    if (GetSafeHwnd() != nullptr)
        EnableToolTips(TRUE);
}

void Color_combo_ctrl::repaint() {
    if (GetSafeHwnd() == nullptr)
        return;
    if (IsPaintingDeferred()) {
        RECT c{};
        ::GetClientRect(m_hWnd, &c);
        Common_wnd::InvalidateRect(&c, TRUE);
    } else {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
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
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    POINT top_left{client.left, client.top}, bottom_right{client.right, client.bottom};
    ::ClientToScreen(m_hWnd, &top_left);
    ::ClientToScreen(m_hWnd, &bottom_right);
    RECT placed{0, 0, m_popup->get_width(), m_popup->get_height()};
    calculate_popup_rect(placed, RECT{top_left.x, top_left.y, bottom_right.x, bottom_right.y},
                         get_screen_rect(), 1);
    const COLORREF colour = GetCurrentColor();
    Win_message_handler_contract contract;
    contract.hwnd = nullptr;
    contract.flags = popup_contract_flags;
    contract.owner_height = client.bottom - client.top;
    repaint(); // the button shows pressed while the popup is open
    {
        const Modal_counter_guard modal;
        m_popup->run(POINT{placed.left, placed.top}, colour, contract);
    }
    if (GetSafeHwnd() == nullptr)
        return;
    SetFocus();
    repaint();
    if (m_popup->is_accepted())
        commit_color(m_popup->get_color());
}

void Color_combo_ctrl::commit_color(COLORREF colour) {
    if (!reacts())
        return;
    const kernel::script::Value value = kernel::script::Value::from_long(static_cast<std::int32_t>(colour));
    const std::string statement =
        combo_user_input_statement(GetDestData().str(), GetDefaultAction(), GetSourceData().str());
    if (statement.empty())
        return;
    kernel::script::Value out;
    control_on_target(*this, out, statement, true, &value);
    repaint();
}

std::string Color_combo_ctrl::GetTooltipText() {
    if (m_tooltipExpr.empty())
        return std::string();
    kernel::script::Value out;
    if (!control_on_target(*this, out, m_tooltipExpr, false))
        return std::string();
    return kernel::script::to_text(out);
}

INT_PTR Color_combo_ctrl::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    if (m_tooltipExpr.empty())
        return -1;
    std::string text = const_cast<Color_combo_ctrl*>(this)->GetTooltipText();
    if (text.empty())
        return -1;
    g_tipText = std::move(text);
    if (pTI != nullptr) {
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        pTI->uFlags |= TTF_IDISHWND;
        pTI->hinst = AfxGetResourceHandle();
        ::GetClientRect(m_hWnd, &pTI->rect);
        pTI->lpszText = g_tipText.data();
        if (HWND tip = mfc::detail::current_tooltip().tip) {
            ::SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 500);
            ::SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 10000);
            ::SendMessageA(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(pTI));
            ::SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(pTI));
        }
    }
    return point.x;
}

void Color_combo_ctrl::paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    const bool focused = ::GetFocus() == m_hWnd;
    const COLORREF back = ::GetSysColor(!reacts() ? COLOR_BTNFACE : focused ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    draw_sunken_frame(dc, c, back);
    ::SetBkColor(dc, back);
    ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    HFONT font = g_GDIObjects.GetFont(0);
    const HGDIOBJ old_font = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    RECT s{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1};
    const COLORREF v = GetCurrentColor();
    if ((v & 0xFF000000) != 0) {
        // No colour: an empty box left of the button.
        const LONG height = s.bottom - s.top;
        s.left += 2;
        s.top += 2;
        s.bottom -= 2;
        s.right -= height + 3;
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
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, RGB(255, 255, 255), 60, b, 34, 0, 1);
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
    if (old_font != nullptr)
        ::SelectObject(dc, old_font);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT Color_combo_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint();
        return 0;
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
    default:
        return CVQEditBoxCtrl::WindowProc(message, wParam, lParam);
    }
}
