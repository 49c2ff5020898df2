// Menus over menu handles, and the command-UI item of a menu entry.
#pragma once

#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_string.h"
#include "win32/win32_controls.h"
#include "win32/win32_menus.h"

class CWnd;

class CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    // A menu still attached is destroyed with its object.
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const;
    static CMenu* FromHandle(HMENU hMenu);
    static void DeleteTempMap();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    // Builds the menu of that id from the compiled resources; FALSE when absent or malformed.
    BOOL LoadMenu(UINT nIDResource);
    BOOL LoadMenu(LPCTSTR lpszResourceName);

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    bool m_bTemporary = false;
};

// Applies update handlers to the entries of a popup menu about to open.
class CMenuCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR lpszText) override;
};

namespace mfc::rc {
// A new menu bar or accelerator table from the resource of that id (null when absent or malformed);
// the caller owns it.
HMENU load_menu(UINT id, HINSTANCE preferred = nullptr);
HACCEL load_accelerators(UINT id, HINSTANCE preferred = nullptr);
} // namespace mfc::rc

namespace mfc::detail {
// Runs the update handlers of every command entry of the popup (sub-menus are left to their own turn);
// with bDisableIfNoHandler an entry no handler takes is greyed.
void update_menu_items(CMenu* pPopup, CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
} // namespace mfc::detail
