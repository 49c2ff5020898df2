#include "script_ide/CDeveloperPanel.h"

#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

#include <cstring>
#include <string>

namespace {

std::string item_text(HMENU menu, int position) {
    char text[256] = {};
    ::GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

bool is_separator(HMENU menu, int position) {
    const UINT state = ::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return state != static_cast<UINT>(-1) && (state & MF_SEPARATOR) != 0 && !::GetSubMenu(menu, position);
}

void remove_entries(HMENU menu, std::initializer_list<const char*> texts) {
    for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i)
        for (const char* t : texts)
            if (item_text(menu, i) == t) {
                ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                break;
            }
}

void clean_separators(HMENU menu) {
    bool previous_separator = false;
    for (int i = 0; i < ::GetMenuItemCount(menu);) {
        if (HMENU sub = ::GetSubMenu(menu, i))
            clean_separators(sub);
        const bool sep = is_separator(menu, i);
        if (sep && previous_separator) {
            ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            continue;
        }
        previous_separator = sep;
        ++i;
    }
    const int n = ::GetMenuItemCount(menu);
    if (n > 1 && is_separator(menu, n - 1))
        ::DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
}

} // namespace

CDeveloperPanel::~CDeveloperPanel() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::SetMenu(m_hWnd, nullptr);
        ::DestroyWindow(m_hWnd);
    }
    if (m_hMenu)
        ::DestroyMenu(m_hMenu);
}

HMENU CDeveloperPanel::CopyMenu(HMENU menu, bool bar) {
    HMENU copy = bar ? ::CreateMenu() : ::CreatePopupMenu();
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const std::string text = item_text(menu, i);
        if (HMENU sub = ::GetSubMenu(menu, i))
            ::AppendMenuA(copy, MF_POPUP, reinterpret_cast<UINT_PTR>(CopyMenu(sub, false)), text.c_str());
        else if (is_separator(menu, i))
            ::AppendMenuA(copy, MF_SEPARATOR, 0, nullptr);
        else
            ::AppendMenuA(copy, MF_STRING, ::GetMenuItemID(menu, i), text.c_str());
    }
    return copy;
}

void CDeveloperPanel::PruneMenu(HMENU menu) {
    for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const std::string text = item_text(menu, i);
        HMENU sub = ::GetSubMenu(menu, i);
        if (text == "&File" && sub)
            remove_entries(sub, {"Repository", "Create New Data Database", "Create New Developer Database",
                                 "&Log settings"});
        else if (text == "&Edit" && sub)
            remove_entries(sub, {"Export structure"});
        else if (text == "Project" && sub)
            remove_entries(sub, {"Special", "Test"});
        else if (text == "&Tests")
            ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    clean_separators(menu);
}

bool CDeveloperPanel::Create(const RECT& rc, HMENU menu) {
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, "VQDevMenuWnd", &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = &CDeveloperPanel::proc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_IBEAM);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = "VQDevMenuWnd";
        if (!::RegisterClassA(&wc))
            return false;
    }
    m_hWnd = ::CreateWindowExA(0, "VQDevMenuWnd", "Developer panel",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, rc.left, rc.top,
                               rc.right - rc.left, rc.bottom - rc.top, m_hOwner, nullptr, nullptr, nullptr);
    if (!m_hWnd)
        return false;
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (menu) {
        m_hMenu = CopyMenu(menu, true);
        for (int i = ::GetMenuItemCount(m_hMenu) - 1; i >= 0; --i)
            if (item_text(m_hMenu, i) == "&Tests") {
                ::DeleteMenu(m_hMenu, static_cast<UINT>(i), MF_BYPOSITION);
                break;
            }
        ::SetMenu(m_hWnd, m_hMenu);
    }
    return true;
}

LRESULT CALLBACK CDeveloperPanel::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<CDeveloperPanel*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_COMMAND && self->m_hOwner)
        return ::SendMessageA(self->m_hOwner, WM_COMMAND, wp, lp);
    if (self && msg == WM_CLOSE) {
        ::ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}
