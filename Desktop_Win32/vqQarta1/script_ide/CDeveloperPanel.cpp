#include "script_ide/CDeveloperPanel.h"

#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"

#include <initializer_list>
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

// A separator right after another goes, and so does one left at the end; one at the start stays.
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

// Registered when the program starts; the flag keeps whether it worked.
[[maybe_unused]] const bool developer_panel_class_registered = CDeveloperPanel::register_class();

} // namespace

// NOLINTBEGIN(performance-no-int-to-ptr): the message map names its handlers by number
BEGIN_MESSAGE_MAP(CDeveloperPanel, CFrameWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()
// NOLINTEND(performance-no-int-to-ptr)

bool CDeveloperPanel::register_class() {
    static const bool registered = [] {
        WNDCLASSA existing{};
        if (::GetClassInfoA(nullptr, class_name, &existing))
            return true;
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        // NOLINTBEGIN(performance-no-int-to-ptr): system cursors and colours are named by number
        wc.hCursor = ::LoadCursorA(nullptr, IDC_IBEAM);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        // NOLINTEND(performance-no-int-to-ptr)
        wc.lpszClassName = class_name;
        return ::RegisterClassA(&wc) != 0;
    }();
    return registered;
}

CDeveloperPanel::~CDeveloperPanel() {
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetMenu(m_hWnd, nullptr);
        DestroyWindow();
    }
    delete m_pMenu;
    delete m_pToolBar;
}

BOOL CDeveloperPanel::Create(const RECT& rect, bool tooltips, UINT resource) {
    if (!register_class() ||
        !CFrameWnd::Create(class_name, "Developer panel", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                           rect, m_pOwner, nullptr, 0, nullptr))
        return FALSE;
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    m_pMenu = new CMenu;
    if (m_pMenu->LoadMenu(resource)) {
        for (int i = 0; i < ::GetMenuItemCount(*m_pMenu); ++i)
            if (item_text(*m_pMenu, i) == "&Tests") {
                ::DeleteMenu(*m_pMenu, static_cast<UINT>(i), MF_BYPOSITION);
                break;
            }
        ::SetMenu(m_hWnd, *m_pMenu);
    }
    m_pToolBar = new CToolBar;
    if (!m_pToolBar->Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_BORDER_BOTTOM, AFX_IDW_TOOLBAR) ||
        !m_pToolBar->LoadToolBar(resource))
        return FALSE;
    DWORD style = m_pToolBar->GetBarStyle() & ~(CBRS_FLYBY | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC);
    if (tooltips)
        style |= CBRS_TOOLTIPS;
    m_pToolBar->SetBarStyle(style);
    ShowControlBar(m_pToolBar, TRUE, TRUE);
    RecalcLayout();
    RECT bar{};
    ::GetWindowRect(m_pToolBar->GetSafeHwnd(), &bar);
    ::AdjustWindowRectEx(&bar, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), TRUE,
                         static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    ::SetWindowPos(m_hWnd, m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr, 0, 0, bar.right - bar.left,
                   bar.bottom - bar.top, SWP_NOMOVE | SWP_NOACTIVATE | (m_pOwner ? 0 : SWP_NOZORDER));
    return TRUE;
}

BOOL CDeveloperPanel::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pOwner)
        return m_pOwner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDeveloperPanel::OnClose() {
    ShowWindow(SW_HIDE);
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
