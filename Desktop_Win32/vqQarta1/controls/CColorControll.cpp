#include "controls/CColorControll.h"

#include "controls/control_window.h"

#include "controls/hvs_color.h"

#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

using Color_control_layout = CColorControll::Color_control_layout;

namespace {

constexpr const char* control_class = "ColorControll";

void register_class() {
    controls::register_control_class(control_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS, 6);
}

using controls::fill;

RECT box(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

} // namespace

Color_control_layout Color_control_layout::compute(int W, int H) {
    Color_control_layout l;
    l.wide = !(H > W);
    const int t_wide = (H - 6) / 3, t_tall = (W - 6) / 3;
    l.small = l.wide ? t_wide < 10 : t_tall < 10;
    if (l.wide && !l.small) {
        const int t = t_wide;
        const int s = static_cast<int>(0.15 * W), s1 = static_cast<int>(0.15 * W + 1);
        l.preview = RECT{5, 6, 2 + s, 3 * t};
        for (int i = 0; i < 3; ++i)
            l.bars[static_cast<std::size_t>(i)] = box(s1 + 2, 2 + i * (t + 1), W - s1 - 4, t);
    } else if (l.wide) {
        const int s = static_cast<int>(0.15 * W);
        const int g = std::min(s, H - 4);
        const int o = s > H - 4 ? H - 3 : 0;
        const int w = (W - o - 6) / 3;
        l.preview = RECT{5, 6, g + 2, H - 6};
        for (int i = 0; i < 3; ++i)
            l.bars[static_cast<std::size_t>(i)] = box(o + 2 + i * (w + 1), 2, w, H - 4);
    } else if (!l.small) {
        const int w = t_tall;
        const int s = static_cast<int>(0.15 * H), s1 = static_cast<int>(0.15 * H + 1);
        l.preview = RECT{6, 5, 3 * w, 2 + s};
        for (int i = 0; i < 3; ++i)
            l.bars[static_cast<std::size_t>(i)] = box(2 + i * (w + 1), s1 + 2, w, H - s1 - 4);
    } else {
        const int s = static_cast<int>(0.15 * H);
        const int g = std::min(s, W - 4);
        const int o = s > W - 4 ? W - 3 : 0;
        const int h = (H - o - 6) / 3;
        l.preview = RECT{6, 5, W - 6, g + 2};
        for (int i = 0; i < 3; ++i)
            l.bars[static_cast<std::size_t>(i)] = box(2, o + 2 + i * (h + 1), W - 4, h);
    }
    return l;
}

BEGIN_MESSAGE_MAP(CColorControll, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

BOOL CColorControll::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    register_class();
    if (!CWnd::Create(control_class, nullptr, style | 0x52010100, rect, parent, id))
        return FALSE;
    ModifyStyle(0, WS_CLIPCHILDREN | WS_TABSTOP);
    ComputeLayout();
    CColorBarCtrl* bars[3] = {&m_hueBar, &m_satBar, &m_valBar};
    for (int i = 0; i < 3; ++i) {
        const RECT& r = m_layout.bars[static_cast<std::size_t>(i)];
        if (!bars[i]->Create(style & ~WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, this,
                             id + 1 + static_cast<UINT>(i)))
            return FALSE;
    }
    m_hueBar.SetStyleBit(CColorBarCtrl::hue_component);
    m_satBar.SetStyleBit(CColorBarCtrl::saturation_component);
    m_valBar.SetStyleBit(CColorBarCtrl::value_component);
    // Oriented by the layout from the start: a tall control would otherwise show horizontal bars
    // across their narrow side until it is first moved.
    for (CColorBarCtrl* bar : bars)
        bar->SetStyleBit(m_layout.wide ? CColorBarCtrl::horizontal : CColorBarCtrl::vertical);
    m_created = true;
    return TRUE;
}

void CColorControll::ComputeLayout() {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    m_layout = Color_control_layout::compute(client.right, client.bottom);
}

void CColorControll::Relayout() {
    ComputeLayout();
    CColorBarCtrl* bars[3] = {&m_hueBar, &m_satBar, &m_valBar};
    for (int i = 0; i < 3; ++i) {
        const RECT& r = m_layout.bars[static_cast<std::size_t>(i)];
        bars[i]->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
        bars[i]->SetStyleBit(m_layout.wide ? CColorBarCtrl::horizontal : CColorBarCtrl::vertical);
    }
    Invalidate(FALSE);
}

void CColorControll::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
    Common_wnd::OnWindowPosChanged(lpwndpos);
    if (m_created)
        Relayout();
}

int CColorControll::GetComponent(DWORD component) const {
    switch (component) {
    case CColorBarCtrl::hue_component:
        return m_hueBar.GetValue();
    case CColorBarCtrl::value_component:
        return m_valBar.GetValue();
    case CColorBarCtrl::saturation_component:
        return m_satBar.GetValue();
    default:
        return 0;
    }
}

COLORREF CColorControll::GetColorOfBars() const {
    return controls::rgb_of(controls::Hvs{m_hueBar.GetValue(), m_valBar.GetValue(), m_satBar.GetValue()});
}

void CColorControll::SetColor(COLORREF color) {
    const controls::Hvs c = controls::hvs_of(color & 0x00FFFFFF);
    m_hueBar.SetValue(c.hue, false);
    m_valBar.SetValue(c.value, false);
    m_satBar.SetValue(c.saturation, false);
    if (GetSafeHwnd() != nullptr) {
        ::InvalidateRect(m_hWnd, &m_layout.preview, FALSE);
    }
}

void CColorControll::OnBarChanged(CColorBarCtrl*) {
    for (CColorBarCtrl* bar : {&m_hueBar, &m_satBar, &m_valBar})
        if (bar->GetSafeHwnd() != nullptr)
            bar->Invalidate(FALSE);
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, &m_layout.preview, FALSE);
}

bool CColorControll::MoveFocusFrom(CColorBarCtrl* bar, bool backwards) {
    CColorBarCtrl* order[3] = {&m_hueBar, &m_satBar, &m_valBar};
    int i = 0;
    while (i < 3 && order[i] != bar)
        ++i;
    if (i == 3)
        return false;
    const int next = backwards ? i - 1 : i + 1;
    if (next >= 0 && next < 3) {
        order[next]->SetFocus();
        return true;
    }
    // Out of the control: the parent's next or previous tab stop. As the parent's last child (forward)
    // or first child (backward), or with no other tab stop, the dialog's own Tab handling applies.
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return false;
    if (::GetWindow(m_hWnd, backwards ? GW_HWNDPREV : GW_HWNDNEXT) == nullptr)
        return false;
    // The search wraps: with no tab stop after the control, the first one found walking backwards.
    HWND target = ::GetNextDlgTabItem(parent->GetSafeHwnd(), m_hWnd, backwards ? TRUE : FALSE);
    if (target == nullptr || target == m_hWnd)
        return false;
    ::SetFocus(target);
    return true;
}

BOOL CColorControll::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        const bool back = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        for (CColorBarCtrl* bar : {&m_hueBar, &m_satBar, &m_valBar})
            if (bar->GetSafeHwnd() == pMsg->hwnd && MoveFocusFrom(bar, back))
                return TRUE;
    }
    return Common_wnd::PreTranslateMessage(pMsg);
}

LRESULT CColorControll::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE)
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_BUTTON;
    if (message == WM_CONTEXTMENU)
        return 0;
    return Common_wnd::WindowProc(message, wParam, lParam);
}

void CColorControll::OnSetFocus(CWnd* pOldWnd) {
    Common_wnd::OnSetFocus(pOldWnd);
    if (!m_created)
        return;
    ((::GetKeyState(VK_SHIFT) & 0x8000) != 0 ? m_valBar : m_hueBar).SetFocus();
}

BOOL CColorControll::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CColorControll::OnPaint() {
    CPaintDC paint(this);
    PaintControl(&paint);
}

void CColorControll::PaintControl(CDC* dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const HDC h = dc->m_hDC;
    fill(h, client, ::GetSysColor(COLOR_BTNFACE));
    // A two-pixel sunken frame.
    for (int i = 0; i < 2; ++i) {
        const RECT r{client.left + i, client.top + i, client.right - i, client.bottom - i};
        const COLORREF dark = ::GetSysColor(i == 0 ? COLOR_3DSHADOW : COLOR_3DDKSHADOW);
        const COLORREF light = ::GetSysColor(i == 0 ? COLOR_3DHIGHLIGHT : COLOR_3DLIGHT);
        fill(h, RECT{r.left, r.top, r.right, r.top + 1}, dark);
        fill(h, RECT{r.left, r.top, r.left + 1, r.bottom}, dark);
        fill(h, RECT{r.left, r.bottom - 1, r.right, r.bottom}, light);
        fill(h, RECT{r.right - 1, r.top, r.right, r.bottom}, light);
    }
    if (!m_created)
        return;
    const RECT& p = m_layout.preview;
    if (!IsColorUndefined()) {
        fill(h, p, GetColor());
        return;
    }
    // A page with a folded corner: no colour.
    fill(h, p, ::GetSysColor(COLOR_BTNFACE));
    const int d = static_cast<int>(0.3 * std::min(p.right - p.left, p.bottom - p.top));
    const POINT page[] = {{p.right - 1, p.top + d},     {p.right - 1, p.bottom - 1},
                          {p.left, p.bottom - 1},       {p.left, p.top},
                          {p.right - 1 - d, p.top},     {p.right - 1, p.top + d},
                          {p.right - 1 - d, p.top + d}, {p.right - 1 - d, p.top}};
    HGDIOBJ old = ::SelectObject(h, ::GetStockObject(BLACK_PEN));
    ::Polyline(h, page, 8);
    ::SelectObject(h, old);
}
