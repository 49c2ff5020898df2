#include "mfc/afx_menu.h"

#include "mfc/afx_wnd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

class CTempMenu : public CMenu {
public:
    explicit CTempMenu(HMENU h) {
        m_hMenu = h;
        m_bTemporary = true;
    }
};

thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> temp_menus;

} // namespace

CMenu::~CMenu() {
    if (!m_bTemporary && m_hMenu != nullptr)
        ::DestroyMenu(m_hMenu);
}

HMENU CMenu::GetSafeHmenu() const {
    auto addr = reinterpret_cast<std::uintptr_t>(this);
    asm("" : "+r"(addr));
    return addr == 0 ? nullptr : m_hMenu;
}

CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == nullptr)
        return nullptr;
    auto& slot = temp_menus[hMenu];
    if (!slot)
        slot = std::make_unique<CTempMenu>(hMenu);
    return slot.get();
}

void CMenu::DeleteTempMap() {
    temp_menus.clear();
}

BOOL CMenu::Attach(HMENU hMenu) {
    if (hMenu == nullptr || m_hMenu != nullptr)
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

HMENU CMenu::Detach() {
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}
BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}
BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr)
        return FALSE;
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}
int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}
UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    const int n = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
    if (n <= 0) {
        rString.Empty();
        return 0;
    }
    std::string buf(static_cast<std::size_t>(n) + 1, '\0');
    const int got = ::GetMenuStringA(m_hMenu, nIDItem, buf.data(), n + 1, nFlags);
    rString = CString(buf.c_str(), got > 0 ? got : 0);
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, mfc::detail::hwnd_of(pWnd), lpRect);
}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

// ---- Menu entries as command-UI items
// -------------------------------------------------------------------------

void CMenuCmdUI::Enable(BOOL bOn) {
    CCmdUI::Enable(bOn);
    if (m_pMenu != nullptr)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
}

void CMenuCmdUI::SetCheck(int nCheck) {
    if (m_pMenu != nullptr)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuCmdUI::SetText(LPCTSTR lpszText) {
    if (m_pMenu == nullptr)
        return;
    // The entry keeps its id, state and place; only its text changes.
    const UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
    m_pMenu->ModifyMenu(m_nIndex,
                        MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), m_nID,
                        lpszText);
}

namespace mfc::detail {

void update_menu_items(CMenu* pPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHandler) {
    if (pPopup == nullptr || pTarget == nullptr)
        return;
    CMenuCmdUI state;
    state.m_pMenu = pPopup;
    state.m_nIndexMax = static_cast<UINT>(pPopup->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        const UINT id = pPopup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (id == 0 || id == UINT(-1))
            continue; // separators and sub-menus
        state.m_nID = id;
        state.m_pSubMenu = nullptr;
        state.DoUpdate(pTarget, bDisableIfNoHandler && id < 0xF000);
        // A handler may have removed entries.
        state.m_nIndexMax = static_cast<UINT>(pPopup->GetMenuItemCount());
    }
}

} // namespace mfc::detail
