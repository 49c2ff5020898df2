// The owner-drawn popup menu that windows build for their context menus.
#pragma once

#include "mfc/afx_menu.h"

#include <cstdint>
#include <map>
#include <string>

class CWnd;

class CVQMenu : public CMenu {
public:
    // The owner receives the chosen command when the menu is tracked without one of its own.
    explicit CVQMenu(CWnd* pOwner = nullptr, int nOption = 0);
    ~CVQMenu() override;

    CWnd* GetOwner() const noexcept { return m_pOwner; }
    int GetOption() const noexcept { return m_nOption; }

    // Tidies the menu and its submenus before it is shown: separators at either end or next to one
    // another go, and so do empty submenus. With bit 0 of nMode the text entries become owner-drawn,
    // the menu keeping their texts to draw them.
    void CheckMenu(int nMode);
    // Checks the menu (owner-drawn), then tracks it; without a window the menu's owner receives it.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // Whether the menu manager adds its system entries to this menu.
    void SetSystemCMItem(int bOn, int nOption);
    bool HasSystemCMItem() const noexcept { return m_bSystemItems; }
    int GetSystemCMItemOption() const noexcept { return m_nSystemOption; }

    // Appends copies of every entry of the other menu (submenus copied too), so the other menu may
    // be destroyed afterwards. FALSE when either menu is missing.
    BOOL AppendOtherMenu(CMenu* pOther);
    BOOL AppendOtherMenu(HMENU hOther);

    // The text an owner-drawn entry of this menu shows; empty for data the menu did not give.
    std::string GetItemText(ULONG_PTR itemData) const;

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

private:
    void CheckPopup(HMENU hMenu, int nMode);

    CWnd* m_pOwner;
    int m_nOption;
    bool m_bSystemItems = false;
    int m_nSystemOption = 0;
    // Texts of owner-drawn entries by the token put in their item data.
    std::map<ULONG_PTR, std::string> m_texts;
    ULONG_PTR m_nNextToken = 1;
};
