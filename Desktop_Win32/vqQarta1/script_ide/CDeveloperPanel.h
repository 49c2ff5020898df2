// The developer panel: a small floating window with a copy of the main menu that passes every command
// chosen in it to its owner (the main frame), so that the commands stay at hand while the main window
// is covered; and the pruning of developer-only entries from a menu.
#pragma once

#include "win32/win32_user.h"

class CDeveloperPanel {
public:
    explicit CDeveloperPanel(HWND owner) : m_hOwner(owner) {}
    ~CDeveloperPanel();
    CDeveloperPanel(const CDeveloperPanel&) = delete;
    CDeveloperPanel& operator=(const CDeveloperPanel&) = delete;

    void SetOwner(HWND owner) { m_hOwner = owner; }
    // Creates the panel with a copy of `menu` less its "&Tests" entry; false when the window cannot be made.
    bool Create(const RECT& rc, HMENU menu);
    HWND hwnd() const { return m_hWnd; }
    HMENU menu() const { return m_hMenu; }

    // Takes the developer-only entries out of a menu and tidies its separators.
    static void PruneMenu(HMENU menu);
    // A new menu with the same entries and submenus.
    static HMENU CopyMenu(HMENU menu, bool bar);

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND m_hOwner;
    HWND m_hWnd = nullptr;
    HMENU m_hMenu = nullptr;
};
