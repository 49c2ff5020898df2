// The developer panel: a small floating window with a copy of the main menu and main toolbar that passes
// every command chosen in it to its owner (the main frame), so that the commands stay at hand while the
// main window is covered; and the pruning of developer-only entries from a menu.
#pragma once

#include "mfc/afx_bars.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_menu.h"

class CDeveloperPanel : public CFrameWnd {
public:
    // The main frame's menu and toolbar.
    static constexpr UINT main_resource = 128;
    static constexpr const char* class_name = "VQDevMenuWnd";

    explicit CDeveloperPanel(CWnd* owner) : m_pOwner(owner) {}
    ~CDeveloperPanel() override;
    CDeveloperPanel(const CDeveloperPanel&) = delete;
    CDeveloperPanel& operator=(const CDeveloperPanel&) = delete;

    // Registers the window class once; true when it is registered.
    static bool register_class();

    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    // Creates the panel over its owner with a copy of the main menu less its "&Tests" entry and the
    // main toolbar (with tooltips when `tooltips`), sized to the toolbar; false when it cannot be made.
    BOOL Create(const RECT& rect, bool tooltips, UINT resource = main_resource);
    CMenu* menu() const { return m_pMenu; }
    CToolBar* toolbar() const { return m_pToolBar; }

    // Commands go to the owner as if chosen there.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Takes the developer-only entries out of a menu and tidies its separators.
    static void PruneMenu(HMENU menu);

protected:
    // The panel belongs to whoever made it: its window going does not delete it.
    void PostNcDestroy() override {}
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    CWnd* m_pOwner;
    CMenu* m_pMenu = nullptr;
    CToolBar* m_pToolBar = nullptr;
};
