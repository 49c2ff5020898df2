// The program's main window: the MDI frame with its menu, toolbar and status bar.
#pragma once

#include "mfc/afx_bars.h"
#include "vqframe/CVQMDIFrame.h"

class CMainFrame : public CVQMDIFrame {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame() = default;
    ~CMainFrame() override = default;

    CToolBar& GetToolBar() noexcept { return m_wndToolBar; }
    CStatusBar& GetStatusBar() noexcept { return m_wndStatusBar; }
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    // The window's placement is kept for the next start ("Application state").
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
};

// The main window when it is the program's main frame, else null.
CMainFrame* get_main_frame();
