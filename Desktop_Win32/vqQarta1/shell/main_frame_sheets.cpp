// The main frame's entity property sheets (found by key, brought in line with the current document's
// bar layout records, deleted and made again, and shown or hidden by their commands), and its services
// to the current document's windows.
#include "shell/CMainFrame.h"

#include "desktop/status_bar.h"
#include "document/CRureVevDoc.h"
#include "figura/ui_settings.h"
#include "forms/CProcessMonitor.h"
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
    const std::vector<Bar_layout_record>& records = m_pDocument->GetBarLayoutRecords();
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

void CMainFrame::OnToggleSheet(UINT nID) {
    auto* bar = DYNAMIC_DOWNCAST(CVQBar, GetControlBar(nID));
    if (bar == nullptr)
        return;
    if ((GetUIMode() & ui_mode_panels) != 0) {
        bar->SetBarStyleEx(VQBS_FLOATED_BY_USER, TRUE, 0);
        ToggleDockBar(bar, 1);
        return;
    }
    ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
}

// ---------------------------------------------------------------------------------------------------

void CMainFrame::BringDocumentFrameToTop(CVQSuperDoc* pDoc) {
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
    shell::reset_status_bar_panes(m_wndStatusBar, CProcessMonitor::instance().IsRunning(), m_nPaneWidth);
}
