// A frame with one property-sheet panel docked at its left edge, for the on-display test. The frame's
// title tells where the panel is and where its caption lies on the screen: "docked left at X,Y",
// "docked right at X,Y" or "floating at X,Y".
#include "mfc/afx_app.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_frame.h"
#include "vqframe/CVQPropertySheet.h"

#include <cstdio>
#include <string>

namespace {

constexpr UINT panel_id = 60000;
constexpr UINT_PTR watch_timer = 1;

class CPanelFrame : public CFrameWnd {
public:
    CVQPropertySheet* m_pPanel = nullptr;
    // The title is the demo's report, never the frame's own.
    void OnUpdateFrameTitle(BOOL) override {}

protected:
    afx_msg void OnTimer(UINT_PTR) {
        std::string where = "floating";
        if (m_pPanel->m_pDockBar != nullptr && !m_pPanel->IsFloating()) {
            const DWORD edge = mfc::detail::align_for_dock_bar_id(m_pPanel->m_pDockBar->GetDlgCtrlID());
            where = edge == CBRS_ALIGN_LEFT    ? "docked left"
                    : edge == CBRS_ALIGN_RIGHT ? "docked right"
                    : edge == CBRS_ALIGN_TOP   ? "docked top"
                                               : "docked bottom";
        }
        CRect bar;
        m_pPanel->GetWindowRect(&bar);
        if (bar.IsRectEmpty())
            return; // not laid out yet
        // The caption, near its left end, away from the buttons at its right.
        CRect caption = m_pPanel->GetCaptionRect();
        m_pPanel->ClientToScreen(&caption);
        const std::string title = where + " at " + std::to_string(caption.left + 20) + "," +
                                  std::to_string(caption.CenterPoint().y);
        if (title != m_last) {
            m_last = title;
            SetWindowText(title.c_str());
            std::printf("%s\n", title.c_str());
            std::fflush(stdout);
        }
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_last;
};

BEGIN_MESSAGE_MAP(CPanelFrame, CFrameWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CPanelDemoApp : public CWinApp {
public:
    BOOL InitInstance() override {
        auto* frame = new CPanelFrame;
        if (!frame->Create(nullptr, "panels", WS_OVERLAPPEDWINDOW, CRect(60, 60, 700, 500)))
            return FALSE;
        m_pMainWnd = frame;
        frame->EnableDocking(CBRS_ALIGN_ANY);
        auto* panel = new CVQPropertySheet(Multi_tab_ctrl_info{}, FALSE, FALSE);
        if (!panel->Create(frame, "Pannello", panel_id, WS_CHILD | WS_VISIBLE | CBRS_LEFT))
            return FALSE;
        panel->SetBarSizes(CSize(220, 200), CSize(300, 120), CSize(200, 300));
        panel->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(panel, AFX_IDW_DOCKBAR_LEFT);
        frame->m_pPanel = panel;
        frame->ShowWindow(SW_SHOW);
        frame->SetTimer(watch_timer, 100, nullptr);
        return TRUE;
    }
};

CPanelDemoApp theApp;

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
