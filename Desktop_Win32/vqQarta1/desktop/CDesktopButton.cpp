#include "desktop/CDesktopButton.h"

#include "figura/CEntityDocItem.h"
#include "figura/blend.h"
#include "figura/button_utils.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "vqframe/CVQDialog.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"
#include "win32/text_measure.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

COLORREF tab_mix(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
               (GetBValue(a) + GetBValue(b)) / 2);
}

void tab_line(HDC dc, int x0, int y0, int x1, int y1) {
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
}

} // namespace

CDesktopButton::CDesktopButton(long first_id) {
    m_ids.push_back(first_id);
}

CDesktopButton::~CDesktopButton() {
    link(nullptr, 0, 0);
    if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

bool CDesktopButton::Create(HWND status_bar, const Host& host) {
    CWnd* parent = CWnd::FromHandle(status_bar);
    if (parent == nullptr)
        return false;
    m_host = host;
    if (!CPushButton::Create("", WS_CHILD | WS_TABSTOP, RECT{0, 0, 5, 5}, parent, 1))
        return false;
    // The description of a desktop button: every word 0 but the sixth's low half, and no texts.
    const long info[6] = {0, 0, 0, 0, 0, 4};
    SetButtonInfo(info, "", "");
    EnableToolTips(TRUE);
    SetButtonStyle(0x8000 | 0x200, true);
    return true;
}

CDesktopButton* CDesktopButton::FromHandle(HWND hwnd) {
    return hwnd != nullptr && ::IsWindow(hwnd)
               ? dynamic_cast<CDesktopButton*>(CWnd::FromHandlePermanent(hwnd))
               : nullptr;
}

int CDesktopButton::IndexOf(long id) const noexcept {
    const auto at = std::find(m_ids.begin(), m_ids.end(), id);
    return at == m_ids.end() ? -1 : static_cast<int>(at - m_ids.begin());
}

long CDesktopButton::GetPreviousId(long id) const noexcept {
    const int at = IndexOf(id);
    return at > 0 ? m_ids[static_cast<std::size_t>(at) - 1] : -1;
}

long CDesktopButton::GetNextId(long id) const noexcept {
    const int at = IndexOf(id);
    if (at < 0)
        return GetFirstId();
    return at + 1 < GetCount() ? m_ids[static_cast<std::size_t>(at) + 1] : -1;
}

void CDesktopButton::ShowItem(qItem* item, const std::string& icon_expression,
                              const std::string& caption_expression) {
    link(item != nullptr ? CEntityDocItem::CreateItemCommunicator(item) : nullptr, 0, 0);
    SetIconExpression(icon_expression);
    SetCaptionExpression(caption_expression);
    RepaintNow();
}

void CDesktopButton::SetHighlight(bool on, long id) {
    m_highlighted = on;
    m_highlightedId = on ? id : -1;
    RepaintNow();
    if (!IsGroup())
        return;
    if (!on) {
        m_groupMenu.reset();
        return;
    }
    if (m_groupMenu != nullptr || !m_host.track_group)
        return;
    m_groupMenu = std::make_unique<CVQMenu>(this);
    CVQMenu& menu = *m_groupMenu;
    desktop_switch::Menu_hook_state& state = desktop_switch::menu_hook();
    state.selected = GetFirstId();
    state.pending_key = VK_DOWN;
    state.repeat = 0;
    state.hook = ::SetWindowsHookExA(WH_GETMESSAGE, &desktop_switch::desktop_menu_hook_proc, nullptr,
                                     ::GetCurrentThreadId());
    // The list's loop serves every message: what it runs may delete this button, so nothing of it is
    // touched once the list is closed.
    const auto track = m_host.track_group;
    track(*this, menu, id);
    if (state.hook != nullptr)
        ::UnhookWindowsHookEx(state.hook);
    state.hook = nullptr;
    state.pending_key = 0;
}

BOOL CDesktopButton::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == VQN_CLAIMS_KEY || HIWORD(wParam) == VQN_DEFAULT_BUTTON)
        return CBasicButton::OnCommand(wParam, lParam);
    // Command n + 1 names the n-th entry: a menu never sends command 0.
    const UINT id = LOWORD(wParam);
    if (id >= 1 && id <= m_ids.size() && m_host.activate) {
        const long entry = m_ids[id - 1];
        const auto activate = m_host.activate;
        activate(entry);
    }
    return TRUE;
}

void CDesktopButton::OnClicked() {
    if (m_host.clicked) {
        const auto clicked = m_host.clicked;
        clicked(*this);
    }
}

void CDesktopButton::RepaintNow() {
    if (GetSafeHwnd() == nullptr || !::IsWindow(m_hWnd))
        return;
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::UpdateWindow(m_hWnd);
}

void CDesktopButton::DrawTab(HDC dc, const RECT& client, bool sunken) const {
    const win32::Saved_dc saved(dc);
    const COLORREF hi = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF sh = ::GetSysColor(COLOR_BTNSHADOW);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF sel = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF light = tab_mix(face, RGB(255, 255, 255));
    const COLORREF mid = tab_mix(face, sh);
    const int L = client.left, T = client.top, Rt = client.right - 1, B = client.bottom - 1;

    const win32::Brush light_brush{::CreateSolidBrush(light)};
    ::FillRect(dc, &client, light_brush.get());
    const POINT octagon[] = {{L, T + 2},  {L + 2, T},  {Rt - 2, T}, {Rt, T + 2},
                             {Rt, B - 2}, {Rt - 2, B}, {L + 2, B},  {L, B - 2}};
    const win32::Brush fill{::CreateSolidBrush(m_highlighted ? sel : (sunken ? mid : face))};
    const win32::Pen shadow_pen{::CreatePen(PS_SOLID, 0, sh)};
    const win32::Pen hi_pen{::CreatePen(PS_SOLID, 0, hi)};
    const win32::Pen face_pen{::CreatePen(PS_SOLID, 0, face)};
    const win32::Selection brush(dc, fill.get());
    const win32::Selection pen(dc, shadow_pen.get());
    ::Polygon(dc, octagon, 8);
    if (!sunken) {
        if (!m_highlighted) {
            RECT upper{L + 1, T + 1, Rt, (T + B) / 2};
            ::FillRect(dc, &upper, light_brush.get());
        }
        pen.select(face_pen.get());
        tab_line(dc, L + 2, T, Rt - 2, T);
        pen.select(hi_pen.get());
        tab_line(dc, L + 1, B - 2, L + 1, T + 2);
        tab_line(dc, L + 2, T + 1, Rt - 2, T + 1);
        tab_line(dc, Rt - 1, T + 2, Rt - 1, B - 2);
    } else {
        pen.select(shadow_pen.get());
        tab_line(dc, L + 1, B - 2, L + 1, T + 2);
        tab_line(dc, L + 2, T + 1, Rt - 2, T + 1);
    }
}

void CDesktopButton::Draw(CDC* dc) {
    if (dc == nullptr || GetSafeHwnd() == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    DrawButton(dc->m_hDC, client);
}

void CDesktopButton::DrawButton(HDC dc, const RECT& client) {
    const win32::Saved_dc saved(dc);
    const bool pressed = IsPressed() && (m_style & 0x10) != 0;
    const unsigned state = Button_utils::GetButtonDrawState(pressed, IsHot(), m_style, m_checkState == 1);
    const bool sunken = pressed || (state & (Button_utils::state_latched << 8)) != 0;
    // The switch keys' highlight colours the frame; the tab takes it as its face.
    const COLORREF hc = m_highlighted ? ::GetSysColor(COLOR_HIGHLIGHT) : ::GetSysColor(COLOR_BTNFACE);
    if ((GetUIMode() & 4) != 0) {
        DrawTab(dc, client, sunken);
    } else {
        // The plain look: a raised button, sunk while pressed or while its item is on screen.
        win32::fill_solid(dc, client, ::GetSysColor(COLOR_BTNFACE));
        if (pressed)
            DrawFrame(dc, client, button_frame | button_pressed, 0xFFFFFFFF);
        else
            DrawFrame(dc, client, sunken ? (button_frame | button_pressed) : button_frame, hc);
    }

    // The item's icon (the icon sensor's number, else the button's own), as high as the button less
    // a pixel above and below; the caption after it.
    RECT text = client;
    text.left = client.left + 3;
    const int s = client.bottom - client.top - 2;
    long icon_id = m_iconId;
    if (!GetIconExpression().empty()) {
        const variant value = SensorGetValue(1);
        icon_id =
            value.GetType() == variant::vt_string ? std::atol(value.ToString().c_str()) : value.ToLong();
    }
    if (icon_id != 0 && s > 0) {
        SIZE size{};
        if (HICON icon = icon_manager.GetIconHandleById(icon_id, s, s, CIconManager::fit_largest, &size)) {
            ::DrawIconEx(dc, 2, client.top + (client.bottom - s - client.top) / 2, icon, size.cx, size.cy, 0,
                         nullptr, DI_NORMAL);
            text.left = client.left + s + 5;
        }
    }
    text.right = m_ids.size() > 1 ? std::max(text.left, client.right - 10) : client.right - 2;
    ::SetBkMode(dc, TRANSPARENT);
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    const COLORREF ink = m_highlighted ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_BTNTEXT);
    ::SetTextColor(dc, ink);
    const std::string caption = GetCaptionText();
    ::DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Measured only as far as it takes to pass the rectangle: a caption may be megabytes long.
    m_truncated =
        win32::text_wider_than(dc, caption.c_str(), static_cast<int>(caption.size()), text.right - text.left);

    if (m_ids.size() > 1) {
        // The group's mark: a small triangle pointing down.
        const win32::Pen text_pen{::CreatePen(PS_SOLID, 0, ink)};
        const win32::Selection pen(dc, text_pen.get());
        const int cx = (text.right + client.right - 1) / 2;
        const int cy = (client.top + client.bottom) / 2;
        tab_line(dc, cx - 2, cy - 1, cx + 3, cy - 1);
        tab_line(dc, cx - 1, cy, cx + 2, cy);
        tab_line(dc, cx, cy + 1, cx + 1, cy + 1);
    }
}

LRESULT CDesktopButton::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    HWND hwnd = m_hWnd;
    switch (msg) {
    case WM_CONTEXTMENU: {
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        if (lp == -1) {
            RECT r;
            ::GetWindowRect(hwnd, &r);
            at = {r.left, r.top};
        }
        if (m_host.context_menu) {
            const auto context_menu = m_host.context_menu;
            context_menu(*this, at);
        }
        return 0;
    }
    case WM_RBUTTONUP: {
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ::ClientToScreen(hwnd, &at);
        ::SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
        return 0;
    }
    case WM_MENUSELECT: {
        // The list's selection, which releasing Ctrl or Alt brings back (not the list closing).
        const UINT item = LOWORD(wp);
        if (HIWORD(wp) != 0xFFFF && item >= 1 && item <= m_ids.size())
            desktop_switch::menu_hook().selected = m_ids[item - 1];
        return 0;
    }
    // The group's popup list is the menu manager's: its items, mnemonics and loop.
    case WM_MEASUREITEM:
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
        if (auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lp);
            item != nullptr && item->CtlType == ODT_MENU && menu_manager.MeasureItem(item))
            return TRUE;
        break;
    case WM_DRAWITEM:
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the item's record
        if (auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lp);
            item != nullptr && item->CtlType == ODT_MENU && menu_manager.DrawItem(item))
            return TRUE;
        break;
    case WM_MENUCHAR: {
        const unsigned ch = LOWORD(wp);
        // '%' and the apostrophe are the codes of Left and Right: the switch loop's, not mnemonics.
        if (ch == 37 || ch == 39)
            return 1;
        const bool popup = (HIWORD(wp) & MF_POPUP) != 0;
        unsigned item = 0;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the menu's handle
        HMENU menu = reinterpret_cast<HMENU>(lp);
        const int answer = menu_manager.OnMenuChar(ch, HIWORD(wp), menu, popup ? 1 : 0, item);
        return MAKELRESULT(item, answer);
    }
    case WM_INITMENUPOPUP: {
        const LRESULT r = ::DefWindowProcA(hwnd, msg, wp, lp);
        if (HIWORD(lp) == 0)
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the menu's handle
            menu_manager.onInitSubMenu(reinterpret_cast<HMENU>(wp), 1);
        return r;
    }
    case WM_EXITMENULOOP:
        menu_manager.OnExitMenuLoop(wp == FALSE);
        return 0;
    default:
        break;
    }
    return CBasicButton::WindowProc(msg, wp, lp);
}

namespace desktop_switch {

Menu_hook_state& menu_hook() {
    static Menu_hook_state state;
    return state;
}

LRESULT CALLBACK desktop_menu_hook_proc(int code, WPARAM wp, LPARAM lp) {
    Menu_hook_state& state = menu_hook();
    // The menu loop takes its messages out of the queue: each is looked at once, as it is taken.
    if (code < 0 || wp != PM_REMOVE || lp == 0)
        return ::CallNextHookEx(state.hook, code, wp, lp);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a message hook's lParam is the message it looks at
    MSG& msg = *reinterpret_cast<MSG*>(lp);
    CWinThread* thread = AfxGetThread();
    CWnd* main_wnd = thread != nullptr ? thread->GetMainWnd() : nullptr;
    HWND main = main_wnd != nullptr ? main_wnd->GetSafeHwnd() : nullptr;
    // The list closes on an Escape that no user pressed (lParam 0: the switch loop does not take it as
    // a cancel), then the loop reads the command; the key itself is used up here.
    const auto hand_over = [&](UINT command, WPARAM entry) {
        ::PostMessageA(msg.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        if (main != nullptr)
            ::PostMessageA(main, command, entry, 0);
        msg.message = WM_NULL;
        return LRESULT{1};
    };
    switch (msg.message) {
    case WM_PAINT:
        // The list first shows: its selection goes down to the preselected entry.
        if (state.pending_key != 0) {
            for (int i = 0; i < state.repeat; ++i)
                ::PostMessageA(msg.hwnd, WM_KEYDOWN, state.pending_key, 1);
            state.pending_key = 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (msg.wParam == VK_TAB && ::GetKeyState(VK_CONTROL) < 0)
            return hand_over(::GetKeyState(VK_SHIFT) < 0 ? msg_next_visited : msg_previous_visited, 0);
        if (msg.wParam == VK_LEFT)
            return hand_over(msg_previous_button, 0);
        if (msg.wParam == VK_RIGHT)
            return hand_over(msg_next_button, 0);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (msg.wParam == VK_MENU || msg.wParam == VK_CONTROL)
            return hand_over(msg_commit, static_cast<WPARAM>(state.selected));
        break;
    default:
        break;
    }
    return ::CallNextHookEx(state.hook, code, wp, lp);
}

} // namespace desktop_switch
