#include "shell/CMainFrame.h"

#include "shell/app_resource.h"

#include "mfc/afx_app.h"

IMPLEMENT_DYNCREATE(CMainFrame, CVQMDIFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CVQMDIFrame)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {
const UINT indicators[] = {ID_SEPARATOR};
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CVQMDIFrame::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndToolBar.Create(this) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 1))
        return -1;
    RecalcLayout();
    return 0;
}

void CMainFrame::OnDestroy() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    CWinApp* app = AfxGetApp();
    if (app && GetWindowPlacement(&wp)) {
        if (HKEY key = app->GetAppRegistryKey()) {
            RegSetValueExA(key, "Application state", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wp),
                           sizeof(wp));
            RegCloseKey(key);
        }
    }
    CVQMDIFrame::OnDestroy();
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CVQMDIFrame::OnUpdateFrameTitle(bAddToTitle);
}

CMainFrame* get_main_frame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}
