// The main frame's entity property sheets (found by key, brought in line with the current document's
// bar layout records, deleted and made again, and shown or hidden by their commands), and its services
// to the current document's windows.
#include "shell/CMainFrame.h"

#include "desktop/status_bar.h"
#include "document/CRureVevDoc.h"
#include "figura/ui_settings.h"
#include "forms/CProcessMonitor.h"
#include "mfc/afx_dock.h"
#include "shell/CDesktopManager.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "vqframe/CVQBar.h"

#include <algorithm>
#include <vector>

namespace {

// The interface mode bit of the docking panels.
constexpr int ui_mode_panels = 0x2;

std::vector<CControlBar*> sheet_bars(CFrameWnd& frame) {
    std::vector<CControlBar*> bars;
    for (POSITION pos = frame.m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(frame.m_listControlBars.GetNext(pos));
        if (is_entity_property_sheet_bar(bar))
            bars.push_back(bar);
    }
    return bars;
}

// Whether another visible bar is docked in the bar's row of the dock bar.
bool shares_row_with_visible_bar(const CDockBar& dock, const CControlBar* bar) {
    const int at = dock.FindBar(const_cast<CControlBar*>(bar));
    if (at < 0)
        return false;
    const INT_PTR count = dock.m_arrBars.GetSize();
    INT_PTR first = at;
    while (first > 0 && dock.m_arrBars[first - 1] != nullptr)
        --first;
    for (INT_PTR i = first; i < count && dock.m_arrBars[i] != nullptr; ++i) {
        auto* other = static_cast<CControlBar*>(dock.m_arrBars[i]);
        if (other != bar && other->GetSafeHwnd() != nullptr && (other->GetStyle() & WS_VISIBLE) != 0)
            return true;
    }
    return false;
}

// Bar loading on for the frame library while the document makes its sheets.
class Bars_loading {
public:
    explicit Bars_loading(CVQMDIFrame& frame) : m_frame(frame) {
        CVQBar::SetBarsLoading(true);
        m_frame.LockRecalcBarsLayout(true);
    }
    ~Bars_loading() {
        CVQBar::SetBarsLoading(false);
        m_frame.LockRecalcBarsLayout(false);
    }
    Bars_loading(const Bars_loading&) = delete;
    Bars_loading& operator=(const Bars_loading&) = delete;

private:
    CVQMDIFrame& m_frame;
};

} // namespace

std::vector<CControlBar*> CMainFrame::entity_sheets() {
    std::vector<CControlBar*> sheets;
    for (CControlBar* bar : sheet_bars(*this))
        if (DYNAMIC_DOWNCAST(CEntityPropertySheet, bar) != nullptr && bar->GetSafeHwnd() != nullptr)
            sheets.push_back(bar);
    return sheets;
}

CEntityPropertySheet* CMainFrame::FindEntityPropertySheet(long key) {
    return find_entity_property_sheet(this, key);
}

void CMainFrame::UpdateDocumentSheets(CRureVevDoc* pDoc) {
    if (pDoc == nullptr)
        return;
    for (CControlBar* bar : sheet_bars(*this))
        pDoc->UpdatePropertySheetBar(bar);
}

void CMainFrame::RemoveObsoleteSheets() {
    if (m_pDocument == nullptr)
        return;
    const Bar_layout_records& records = m_pDocument->GetBarLayoutRecords();
    std::vector<UINT> obsolete;
    for (CControlBar* bar : sheet_bars(*this)) {
        auto* sheet = static_cast<CEntityPropertySheet*>(bar);
        const bool recorded =
            std::any_of(records.begin(), records.end(),
                        [sheet](const Bar_layout_record& r) { return r.key == sheet->GetKey(); });
        if (recorded && (sheet->GetBarStyleEx() & VQBS_FLOATED_BY_USER) == 0)
            continue;
        sheet->SetActivationKey(0, 0);
        obsolete.push_back(static_cast<UINT>(sheet->GetDlgCtrlID()));
    }
    for (UINT id : obsolete)
        DeleteUserBar(id, FALSE);
}

void CMainFrame::DeleteAllSheets() {
    std::vector<UINT> ids;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        const UINT id = bar != nullptr && bar->GetSafeHwnd() != nullptr ? bar->GetDlgCtrlID() : 0;
        if (id >= first_sheet_bar_id && id <= last_sheet_bar_id)
            ids.push_back(id);
    }
    for (UINT id : ids)
        DeleteUserBar(id, FALSE);
}

void CMainFrame::RebuildSheets() {
    if (m_pDocument == nullptr)
        return;
    DeleteAllSheets();
    if (CVQBar::IsBarsLoading())
        return;
    Bars_loading loading(*this);
    m_pDocument->OnActivateInFrame();
}

void CMainFrame::RefreshSheets() {
    if (m_pDocument == nullptr)
        return;
    RemoveObsoleteSheets();
    if (CVQBar::IsBarsLoading())
        return;
    Bars_loading loading(*this);
    m_pDocument->ReloadPropertySheetBars();
}

bool CMainFrame::ShowSheetForEdit(long key) {
    if ((GetUIMode() & ui_mode_panels) == 0)
        return false;
    CEntityPropertySheet* sheet = FindEntityPropertySheet(key);
    if (sheet == nullptr || sheet->GetSafeHwnd() == nullptr)
        return false;
    ShowControlBar(sheet, TRUE, FALSE);
    return true;
}

namespace {
CEntityPropertySheet* live_sheet(CMainFrame& frame, long key) {
    CEntityPropertySheet* sheet = frame.FindEntityPropertySheet(key);
    return sheet != nullptr && sheet->GetSafeHwnd() != nullptr ? sheet : nullptr;
}
} // namespace

BOOL CMainFrame::ShowEntityPropertySheet(long key, BOOL bShow) {
    return ShowSheetById(key, bShow);
}

BOOL CMainFrame::ShowSheetById(long key, BOOL bShow) {
    if ((GetUIMode() & ui_mode_panels) == 0)
        return FALSE;
    CEntityPropertySheet* sheet = live_sheet(*this, key);
    return sheet != nullptr && ShowDockingBar(sheet, bShow);
}

void CMainFrame::ShowDesktopBar(long desktop_id) {
    if ((GetUIMode() & ui_mode_panels) != 0)
        if (CEntityPropertySheet* sheet = live_sheet(*this, desktop_id))
            ShowDockingBar(sheet, TRUE);
}

int CMainFrame::ActivatePanelById(long key) {
    if ((GetUIMode() & ui_mode_panels) == 0)
        return 0;
    CEntityPropertySheet* sheet = live_sheet(*this, key);
    if (sheet == nullptr)
        return 0;
    PanelShow(sheet);
    return 1;
}

BOOL CMainFrame::ShowDockingBar(CControlBar* pBar, BOOL bShow) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return FALSE;
    // Pages a sheet could not make while the project was still being set up are made as it is shown.
    if (auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, pBar); sheet != nullptr && bShow) {
        CVQDlgTabCtrl* tabs = sheet->GetTabCtrl();
        if (tabs == nullptr || tabs->GetActivePage() == nullptr ||
            tabs->GetActivePage()->GetSafeHwnd() == nullptr)
            sheet->ReloadPagesFromRecord();
    }
    // A hidden panel comes back where it was docked or floated.
    if (bShow && (GetUIMode() & ui_mode_panels) != 0 && !pBar->IsWindowVisible())
        if (CVQBar* bar = as_panel(pBar))
            ToggleDockBar(bar, 1);
    ShowControlBar(pBar, bShow, FALSE);
    return TRUE;
}

BOOL CMainFrame::HideDockingBar(CControlBar* pBar) {
    if ((GetUIMode() & ui_mode_panels) == 0 || pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return FALSE;
    PanelHide(pBar);
    return TRUE;
}

BOOL CMainFrame::DockBar(CControlBar* pBar, DWORD dwAlignment, int nMode) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return FALSE;
    if (!pBar->IsWindowVisible())
        ShowDockingBar(pBar, TRUE);
    if ((GetUIMode() & ui_mode_panels) != 0)
        PanelDock(pBar, dwAlignment, nMode);
    else
        DockControlBar(dwAlignment, pBar, 0, nMode == 2 ? 1 : 0);
    RecalcLayout(TRUE);
    return TRUE;
}

void CMainFrame::OnToggleSheet(UINT nID) {
    auto* bar = DYNAMIC_DOWNCAST(CVQBar, GetControlBar(nID));
    if (bar == nullptr)
        return;
    if ((GetUIMode() & ui_mode_panels) != 0) {
        bar->SetBarStyleEx(VQBS_FLOATED_BY_USER, TRUE, 0);
        ToggleDockBar(bar, 1);
        return;
    }
    const bool hidden = (bar->GetStyle() & WS_VISIBLE) == 0;
    // A hidden bar that comes back beside another one of its row takes the whole depth of the edge.
    if (hidden && !bar->IsFloating())
        if (auto* dock = DYNAMIC_DOWNCAST(CVQDockBar, bar->m_pDockBar);
            dock && shares_row_with_visible_bar(*dock, bar)) {
            CRect client;
            dock->GetClientRect(&client);
            if (dock->IsHorz())
                bar->SetDockedSize(TRUE, CSize(bar->GetDockedSize(TRUE).cx, client.Height()), TRUE);
            else
                bar->SetDockedSize(FALSE, CSize(client.Width(), bar->GetDockedSize(FALSE).cy), TRUE);
        }
    ShowControlBar(bar, hidden, FALSE);
}

// ---------------------------------------------------------------------------------------------------

void CMainFrame::ShowDocumentFrame(CVQSuperDoc* pDoc) {
    if (pDoc == nullptr || m_hWndMDIClient == nullptr)
        return;
    for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto* frame = DYNAMIC_DOWNCAST(CRureVevChildFrame, CWnd::FromHandlePermanent(child));
        if (frame == nullptr || frame->GetFrameDocument() != pDoc)
            continue;
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
        if (CRureVevView* view = frame->FindRureVevView())
            view->UpdateTopmostState();
        return;
    }
}

void CMainFrame::ProcessDocumentGoToRequests() {
    if (m_pDocument != nullptr)
        m_pDocument->ProcessGoToRequests();
}

void CMainFrame::ResetStatusBarPanes() {
    shell::reset_status_bar_panes(
        m_wndStatusBar, CProcessMonitor::instance().IsRunning(),
        User_interface_settings::instance().width_of_position_indicator_at_status_bar());
    g_DesktopManager.Refresh();
}
