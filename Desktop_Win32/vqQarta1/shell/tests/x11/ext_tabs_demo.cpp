// A frame with one property-sheet panel whose tabs keep statistics, for the on-display test: three pages,
// the active tab with its close box, and the menu tab once a page is hidden. The frame's title reports
// the shown pages, the active one and where the close box and the menu tab lie on the screen:
// "shown 1,2,3 | active 1 | close X,Y" and, with a hidden page, "... | menu X,Y".
#include "forms/CEntityModalSheet.h"
#include "main/tests/x11/demo_window.h"
#include "shell/CExtTabCtrl.h"

#include "mfc/afx_app.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_frame.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqkernel/operations/SToolbarStatistics.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <string>

namespace {

constexpr UINT tabs_panel_id = 60000;
constexpr UINT_PTR tabs_watch_timer = 1;

// Pages that show one item of the kernel, named by their ids; their dialogs are not defined, so they
// stay empty.
class CNamedPages : public CPageCreator {
public:
    qItem* m_pItem = nullptr;
    CVQPage* CreatePage(std::uint64_t nPageId, CString& caption) override {
        static const char* const names[] = {"", "Generale", "Risorse", "Costi"};
        if (nPageId < 1 || nPageId > 3)
            return nullptr;
        caption = names[nPageId];
        CPageTemplate page_template;
        page_template.name = names[nPageId];
        page_template.dialog_id = 9101;
        return new CEntitySheetPage(page_template, m_pItem, nullptr);
    }
};

class CTabsFrame : public CFrameWnd {
public:
    CVQPropertySheet* m_pPanel = nullptr;
    CExtTabCtrl* m_pTabs = nullptr;
    // The title is the demo's report, never the frame's own.
    void OnUpdateFrameTitle(BOOL) override {}

protected:
    afx_msg void OnTimer(UINT_PTR) {
        std::string shown;
        for (int i = 0; i < m_pTabs->GetPageCount(); ++i)
            if (m_pTabs->IsTabVisible(i))
                shown += (shown.empty() ? "" : ",") + std::to_string(m_pTabs->GetPageId(i));
        const auto on_screen = [this](const CRect& r) {
            CPoint p = r.CenterPoint();
            m_pTabs->ClientToScreen(&p);
            return std::to_string(p.x) + "," + std::to_string(p.y);
        };
        const CRect box = m_pTabs->GetCloseBoxRect();
        if (box.IsRectEmpty())
            return; // not laid out yet
        std::string title = "shown " + shown + " | active " + std::to_string(m_pTabs->GetActivePageId()) +
                            " | close " + on_screen(box);
        if (m_pTabs->HasMenuTab())
            title += " | menu " + on_screen(m_pTabs->GetMenuTabRect());
        demo::tell_title(m_hWnd, title);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTabsFrame, CFrameWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CTabsDemoApp : public CWinApp {
public:
    BOOL InitInstance() override {
        auto* frame = new CTabsFrame;
        if (!frame->Create(nullptr, "tabs", WS_OVERLAPPEDWINDOW, CRect(60, 60, 700, 500)))
            return FALSE;
        m_pMainWnd = frame;
        frame->EnableDocking(CBRS_ALIGN_ANY);
        auto* tabs = new CExtTabCtrl(Multi_tab_ctrl_info{});
        auto* panel = new CVQPropertySheet(Multi_tab_ctrl_info{}, FALSE, FALSE, tabs);
        if (!panel->Create(frame, "Pannello", tabs_panel_id, WS_CHILD | WS_VISIBLE | CBRS_LEFT))
            return FALSE;
        panel->SetBarSizes(CSize(360, 300), CSize(360, 200), CSize(300, 360));
        panel->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(panel, AFX_IDW_DOCKBAR_LEFT);
        qEngine_resources& engine = qEngine_resources::instance();
        qType* type = engine.create_type(0x40480006, "s_DemoPage");
        m_pages.m_pItem = engine.create_item(nullptr, type);
        tabs->SetPageCreator(&m_pages);
        tabs->SetTabStyle(tabs->GetTabStyle() | CExtTabCtrl::TAB_STYLE_RAISED);
        // The user personalizes the pages; each shows by use, which the rules offer.
        m_statistics.personalize = 1;
        for (std::uint64_t page : {1, 2, 3}) {
            m_statistics.SetPageInfo(static_cast<std::int32_t>(page), 0, SPageStat{SPageStat::AUTO});
            tabs->AddEnabledPage(page);
        }
        tabs->SetStatistics(&m_statistics);
        panel->PutPages(1);
        frame->m_pPanel = panel;
        frame->m_pTabs = tabs;
        frame->ShowWindow(SW_SHOW);
        frame->SetTimer(tabs_watch_timer, 100, nullptr);
        return TRUE;
    }

private:
    CNamedPages m_pages;
    SToolbarStatistics m_statistics;
};

CTabsDemoApp theApp;

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
