#include "display/native_window.h"
#include "win32/menu_detail.h"
#include "win32/window_detail.h"

#include <algorithm>
#include <cstring>

using namespace win32::detail;

namespace {

constexpr UINT sc_close = 0xF060;
constexpr UINT sc_minimize = 0xF020;
constexpr UINT sc_maximize = 0xF030;
constexpr UINT sc_restore = 0xF120;

bool is_child(const std::shared_ptr<Window>& w) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return (w->style & WS_CHILD) != 0;
}

bool is_mdi_child(const std::shared_ptr<Window>& w) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return (w->style & WS_CHILD) && (w->ex_style & WS_EX_MDICHILD);
}

// The system menu under the caption icon; its choice comes back as WM_SYSCOMMAND.
void track_system_menu(HWND hwnd) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    const RECT icon = caption_icon_rect(hwnd);
    const TrackResult r = track_menu(hwnd, nullptr, 0, false, GetSystemMenu(hwnd, FALSE),
                                     POINT{wr.left + icon.left, wr.top + icon.bottom}, 0);
    if (r.id && IsWindow(hwnd))
        PostMessageA(hwnd, WM_SYSCOMMAND, r.id, 0);
}

HWND parent_of(const std::shared_ptr<Window>& w) {
    std::lock_guard<std::recursive_mutex> lk(user_lock());
    return (w->style & WS_CHILD) ? w->parent : nullptr;
}

} // namespace

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = find_window(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE:
        return default_nc_calc_size(hwnd, static_cast<BOOL>(wParam), lParam);
    case WM_NCHITTEST:
        return default_nc_hit_test(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        return default_nc_paint(hwnd);
    case WM_NCACTIVATE: {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        w->caption_active = wParam != FALSE;
    }
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        if (is_mdi_child(w))
            refresh_mdi_bar(hwnd);
        return TRUE;
    case WM_DESTROY:
        // The frame's menu bar stops showing a maximised child that goes.
        if (is_mdi_child(w))
            refresh_mdi_bar(hwnd);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
            HWND focus = GetFocus();
            if (!focus || (focus != hwnd && !IsChild(hwnd, focus)))
                SetFocus(hwnd);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (HWND p = parent_of(w)) {
            if (LRESULT r = SendMessageA(p, WM_MOUSEACTIVATE, wParam, lParam))
                return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: {
        if (HWND p = parent_of(w)) {
            if (SendMessageA(p, WM_SETCURSOR, wParam, lParam))
                return TRUE;
        }
        const int hit = static_cast<SHORT>(LOWORD(lParam));
        if (hit == HTCLIENT) {
            HCURSOR c;
            {
                std::lock_guard<std::recursive_mutex> lk(user_lock());
                c = w->cls ? w->cls->cursor : nullptr;
            }
            if (c) {
                SetCursor(c);
                return TRUE;
            }
            return FALSE;
        }
        LPCSTR shape = IDC_ARROW;
        switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            shape = IDC_SIZEWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            shape = IDC_SIZENS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            shape = IDC_SIZENWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            shape = IDC_SIZENESW;
            break;
        default:
            break;
        }
        SetCursor(LoadCursorA(nullptr, shape));
        return FALSE;
    }
    case WM_ERASEBKGND:
        return default_erase_background(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT:
        default_paint(hwnd);
        return 0;
    case WM_PRINT:
        if (lParam & PRF_ERASEBKGND)
            SendMessageA(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT)
            SendMessageA(hwnd, WM_PRINTCLIENT, wParam, lParam);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        bool caption;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            w->text = text ? text : "";
            caption = (w->style & WS_CAPTION) == WS_CAPTION;
            if (w->native)
                w->native->set_title(w->text);
        }
        if (caption)
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        return TRUE;
    }
    case WM_GETTEXT: {
        char* out = reinterpret_cast<char*>(lParam);
        const auto max = static_cast<std::size_t>(wParam);
        if (!out || max == 0)
            return 0;
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        std::size_t n = std::min(w->text.size(), max - 1);
        // Never cut a UTF-8 sequence in half.
        while (n > 0 && n < w->text.size() && (static_cast<unsigned char>(w->text[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_SETICON: {
        if (wParam != ICON_BIG && wParam != ICON_SMALL)
            return 0;
        const auto icon = reinterpret_cast<HICON>(lParam);
        HICON old;
        bool redraw;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            HICON& slot = wParam == ICON_BIG ? w->icon_big : w->icon_small;
            old = slot;
            slot = icon;
            redraw = old != icon && (w->style & WS_CAPTION) == WS_CAPTION;
        }
        if (redraw)
            RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        if (old != icon && is_mdi_child(w))
            refresh_mdi_bar(hwnd, true);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        HICON cls_big = w->cls ? w->cls->icon : nullptr;
        HICON cls_small = w->cls ? w->cls->icon_small : nullptr;
        HICON icon = nullptr;
        if (wParam == ICON_BIG)
            icon = w->icon_big ? w->icon_big : cls_big;
        else if (wParam == ICON_SMALL)
            icon = w->icon_small ? w->icon_small : cls_small ? cls_small : cls_big;
        else if (wParam == ICON_SMALL2)
            icon = w->icon_small ? w->icon_small
                   : w->icon_big ? w->icon_big
                   : cls_small   ? cls_small
                                 : cls_big;
        return reinterpret_cast<LRESULT>(icon);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        return static_cast<LRESULT>(w->text.size());
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        RECT c;
        bool minimized, maximized;
        {
            std::lock_guard<std::recursive_mutex> lk(user_lock());
            c = w->client_rect;
            minimized = w->minimized;
            maximized = w->maximized;
        }
        // A child maximised or restored in an MDI client changes the frame's menu bar.
        if (is_mdi_child(w))
            refresh_mdi_bar(hwnd);
        if (!(wp->flags & SWP_NOMOVE))
            SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(c.left), static_cast<WORD>(c.top)));
        if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED))
            SendMessageA(
                hwnd, WM_SIZE,
                minimized   ? SIZE_MINIMIZED
                : maximized ? SIZE_MAXIMIZED
                            : SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(c.right - c.left), static_cast<WORD>(c.bottom - c.top)));
        return 0;
    }
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                     MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_HELP:
        // Unhandled, these go up to the parent.
        if (HWND p = parent_of(w))
            return SendMessageA(p, msg, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            track_scroll_bar(hwnd, static_cast<int>(wParam),
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (wParam == HTCLOSE)
            SendMessageA(hwnd, WM_SYSCOMMAND, sc_close, lParam);
        else if (wParam == HTSYSMENU)
            track_system_menu(hwnd);
        else if (wParam == HTMINBUTTON && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_MINIMIZEBOX))
            SendMessageA(hwnd, WM_SYSCOMMAND, sc_minimize, lParam);
        else if (wParam == HTMAXBUTTON && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            SendMessageA(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? sc_restore : sc_maximize, lParam);
        else if (wParam == HTCAPTION)
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + 1), lParam); // WMSZ_* codes
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            track_scroll_bar(hwnd, static_cast<int>(wParam),
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        else if (wParam == HTCAPTION && !is_child(w))
            ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
        else if (wParam == HTSYSMENU)
            SendMessageA(hwnd, WM_SYSCOMMAND, sc_close, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
            // The menu bar belongs to the top-level window; a window without one has only its
            // system menu, on Alt+Space.
            if (is_child(w)) {
                if (HWND root = GetAncestor(hwnd, GA_ROOT); root && root != hwnd)
                    SendMessageA(root, WM_SYSCOMMAND, wParam, lParam);
            } else if (lParam == ' ' && (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_SYSMENU)) {
                track_system_menu(hwnd);
            }
            break;
        case sc_close:
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MOVE:
            track_move_size(hwnd, HTCAPTION, (wParam & 0xF) != 0);
            break;
        case SC_SIZE:
            if (wParam & 0xF)
                track_move_size(hwnd, static_cast<int>(HTLEFT + (wParam & 0xF) - 1));
            break;
        case sc_minimize:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case sc_maximize:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case sc_restore:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_KEYDOWN:
        // F1 alone asks for help on the window with the focus: WM_HELP, which goes up the parents
        // until one answers it.
        if (wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
            GetKeyState(VK_MENU) >= 0) {
            HELPINFO info{};
            info.cbSize = sizeof info;
            info.iContextType = HELPINFO_WINDOW;
            info.iCtrlId = GetDlgCtrlID(hwnd);
            info.hItemHandle = hwnd;
            GetCursorPos(&info.MousePos);
            SendMessageA(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29)) && !is_child(w))
            SendMessageA(hwnd, WM_SYSCOMMAND, sc_close, 0);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Alt or F10 released with nothing pressed in between: the keyboard takes the menu bar.
        if (menu_key_released(wParam))
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        // Alt+letter opens the menu with that mnemonic; Alt+Tab and Alt+Esc belong to the desktop.
        if (wParam == '\t' || wParam == 0x1B)
            return 0;
        forget_menu_key();
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_SETREDRAW: {
        std::lock_guard<std::recursive_mutex> lk(user_lock());
        w->redraw = wParam != 0;
        return 0;
    }
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    default:
        return 0;
    }
}
