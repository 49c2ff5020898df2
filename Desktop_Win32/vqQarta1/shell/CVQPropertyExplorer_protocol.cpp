// The property explorer's data-server answers, its title and its moves through the history.
#include "shell/CVQPropertyExplorer.h"

#include "shell/CDesktopManager.h"

#include "controls/CVQEditTextCtrl.h"
#include "entity_grids/CSuperExplorerIF.h"
#include "forms/CContextToolbarWnd.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CFormsExplorer.h"
#include "shell/CMainFrame.h"

#include "mfc/afx_app.h"
#include "mfc/afx_resource.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qItem.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <string>
#include <vector>

using CVQExplorerServer = CVQPropertyExplorer::CVQExplorerServer;

int CVQExplorerServer::OnRun(long code, long index, CFitFace* sender, long extra) {
    if ((code & ~1L) == CVQPropertyExplorer::call_show_properties) {
        m_owner.ShowItemProperties(dynamic_cast<qItem*>(sender));
        return 1;
    }
    switch (code) {
    case CVQPropertyExplorer::call_explore_item:
        m_owner.ExploreChosenItem(dynamic_cast<qItem*>(sender));
        return 1;
    case CVQPropertyExplorer::run_focus_page:
        m_owner.FocusActivePage();
        return 1;
    case CVQPropertyExplorer::run_refresh:
        if (index == 2)
            return 0;
        break;
    default:
        break;
    }
    return CFitServer::OnRun(code, index, sender, extra);
}

int CVQExplorerServer::SetData(long id, const variant& value) {
    switch (id) {
    case CVQPropertyExplorer::data_go_back:
        m_owner.GoBack();
        return 1;
    case CVQPropertyExplorer::data_go_forward:
        m_owner.GoForward();
        return 1;
    case CVQPropertyExplorer::data_root_path: {
        // The names from the port's root down, each after a backslash.
        std::vector<std::string> path;
        const std::string text = value.ToString().str();
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find('\\', at), text.size());
            if (end > at)
                path.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        m_owner.SetRootPath(std::move(path));
        m_owner.UpdateFrameTitle();
        return 1;
    }
    case CVQPropertyExplorer::data_reread_tree: {
        m_owner.GetItemTreeGrid().RereadRows(-1, 1, 1);
        // With a value the explorer shows that item, and its clients hear so.
        qItem* item = value.GetItem();
        if (item != nullptr && !item->is_deleted()) {
            m_owner.ExploreChosenItem(item);
            Run(2, -1, this, 0);
        }
        return 1;
    }
    default:
        return CFitServer::SetData(id, value);
    }
}

int CVQExplorerServer::GetDataInfo(CFitDataInfo& info, long index) {
    switch (index) {
    case CVQPropertyExplorer::data_go_back:
        info.m_bEnabled = m_owner.GetHistory().CanGoBack();
        return 1;
    case CVQPropertyExplorer::data_go_forward:
        info.m_bEnabled = m_owner.GetHistory().CanGoForward();
        return 1;
    default:
        return CFitServer::GetDataInfo(info, index);
    }
}

int CVQExplorerServer::SysCallServer(long code, long arg, void** out) {
    // The explorer is the end of these calls: nobody behind it hears them.
    if (code >= 1 && code <= 3) {
        m_owner.m_bSystemMark = code == 2;
        return 1;
    }
    return CFitServer::SysCallServer(code, arg, out);
}

std::string CVQPropertyExplorer::OneLineTitle(std::string text) {
    const auto replace_all = [&text](const std::string& what) {
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
            text.replace(at, what.size(), " ");
    };
    replace_all(" \r\n");
    replace_all("\r\n ");
    replace_all("\r\n");
    return text;
}

void CVQPropertyExplorer::GetTitle(CString& out) const {
    // The text of the title sensor's value ("self": the explored item).
    const variant value = m_sensors->SensorGetValue(sensor_title);
    qItem* item = value.GetType() == variant::vt_item ? value.GetItem() : nullptr;
    std::string text = item != nullptr ? (item->is_deleted() ? std::string() : item->GetDisplayText().str())
                                       : value.ToString().str();
    text = OneLineTitle(std::move(text));
    if (GetDocPort() != nullptr) {
        // The names from the port's root down, each after a backslash.
        std::string path;
        for (const std::string& name : m_rootPath)
            path += "\\" + name;
        if (!path.empty())
            text = path + " " + text;
    }
    out = text.c_str();
}

bool CVQPropertyExplorer::CanLeavePages() {
    m_bCheckingPages = true;
    bool may = true;
    for (const auto& page : m_pages)
        if (!page->CanUnlink()) {
            may = false;
            break;
        }
    m_bCheckingPages = false;
    return may;
}

std::int64_t CVQPropertyExplorer::GetActivePageId() const {
    if (CFormsExplorer* forms = GetFormsExplorer())
        return forms->GetActivePage() != nullptr ? forms->GetActivePageIndex() + 1 : 0;
    return GetActivePage() != nullptr ? m_nActivePage + 1 : 0;
}

void CVQPropertyExplorer::FocusActivePage() {
    if (m_bCheckingPages)
        return;
    if (CFormsExplorer* forms = GetFormsExplorer())
        if (CDynPropertyPage* page = forms->GetActivePage();
            page != nullptr && page->GetSafeHwnd() != nullptr)
            page->SetFocus();
}

void CVQPropertyExplorer::GoBack() {
    const bool can = m_history.CanGoBack();
    // The document's handler may take the move over; it runs even with nothing to go back to.
    if (m_history.RunHistoryMoveHandler(true) != 0)
        return;
    if (!can || !CanLeavePages())
        return;
    if (g_DesktopManager.IsEnabled()) {
        const long id = m_history.FindPreviousVisitedId(static_cast<long>(m_history.GetCurrentEntryId()));
        if (id != -1)
            g_DesktopManager.ActivateHistoryEntry(id, false);
        return;
    }
    m_history.SetCurrentEntryPage(GetActivePageId());
    std::int64_t page = 0;
    if (qItem* item = m_history.GoBack(page))
        LandOn(item, page);
}

void CVQPropertyExplorer::GoForward() {
    if (m_history.RunHistoryMoveHandler(false) != 0)
        return;
    if (!m_history.CanGoForward() || !CanLeavePages())
        return;
    if (g_DesktopManager.IsEnabled()) {
        const long id = m_history.FindNextVisitedId(static_cast<long>(m_history.GetCurrentEntryId()));
        if (id != -1)
            g_DesktopManager.ActivateHistoryEntry(id, false);
        return;
    }
    m_history.SetCurrentEntryPage(GetActivePageId());
    std::int64_t page = 0;
    if (qItem* item = m_history.GoForward(page))
        LandOn(item, page);
}

void CVQPropertyExplorer::LandOn(qItem* pItem, std::int64_t nPageId) {
    // The kernel's focus follows, after the usual delay, unless it holds the item already.
    if (pItem != nullptr && focus_activator.focused_object() != pItem)
        focus_activator.focus_after_delay(pItem);
    m_bNavigating = true;
    ExploreItem(explore_history_move, pItem, 0);
    if (CFormsExplorer* forms = GetFormsExplorer();
        forms != nullptr && pItem != nullptr &&
        (nPageId <= 0 || !forms->ShowPage(static_cast<int>(nPageId - 1), pItem, true)))
        forms->ShowItem(pItem, true);
    m_bNavigating = false;
    FocusActivePage();
}

void CVQPropertyExplorer::ShowItemProperties(qItem* pItem) {
    if (pItem == nullptr || pItem->is_deleted())
        return;
    CFitServer shown;
    shown.SetServerItem(pItem);
    CString caption;
    if (!AfxLoadString(properties_caption_id, caption))
        caption = properties_caption;
    show_entity_modal_sheet(&shown, caption, CString(), CString(), false, 0, -1, false, 0);
}

void CVQPropertyExplorer::EditProperties() {
    if (auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        main->PanelShow(static_cast<long>(g_DesktopManager.GetCurrentState().sheet_id));
}

void CVQPropertyExplorer::RepaginateSheet() {
    m_server.refresh_clients(-1, &m_server);
    if (CFormsExplorer* forms = GetFormsExplorer(); forms != nullptr && forms->GetActivePage() != nullptr)
        forms->GetActivePage()->Rebuild();
}

void CVQPropertyExplorer::OnEditPageType() {
    if (GetActiveDynPage() != nullptr && m_pDocument != nullptr)
        GetFormsExplorer()->EditPageType();
}

CDynPropertyPage* CVQPropertyExplorer::GetActiveDynPage() const {
    CFormsExplorer* forms = GetFormsExplorer();
    return forms != nullptr ? forms->GetActivePage() : nullptr;
}

bool CVQPropertyExplorer::ActivatePage(std::int64_t nPageId) {
    CFormsExplorer* forms = GetFormsExplorer();
    if (forms == nullptr || nPageId <= 0 || nPageId > forms->GetPageCount())
        return false;
    return forms->ShowPage(static_cast<int>(nPageId - 1), GetExploredItem(), false);
}

bool CVQPropertyExplorer::OpenScriptLocation(std::uint64_t nPageId, int nLine) {
    CFormsExplorer* forms = GetFormsExplorer();
    if (forms == nullptr || !forms->ShowDialogPage(PageIdentifier2PageId(nPageId), GetExploredItem()))
        return false;
    CDynPropertyPage* page = forms->GetActivePage();
    if (page == nullptr || page->GetSafeHwnd() == nullptr)
        return false;
    page->SetFocus();
    for (HWND child = ::GetWindow(page->GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        auto* editor = dynamic_cast<CVQEditTextCtrl*>(CWnd::FromHandlePermanent(child));
        if (editor == nullptr)
            continue;
        const int kind = editor->GetServerNotifyKind();
        if (kind != 1 && kind != 2)
            continue;
        editor->GoToLine(std::max(nLine, 0), true);
        return true;
    }
    return false;
}

void CVQPropertyExplorer::GetInfoBarRect(CRect& rect, bool bScreen) const {
    rect.SetRectEmpty();
    if (m_infoBar.GetSafeHwnd() == nullptr)
        return;
    m_infoBar.GetWindowRect(&rect);
    if (!bScreen)
        ScreenToClient(&rect);
}

CSize CVQPropertyExplorer::GetOptimalSize() const {
    return CSize(m_nTreeWidth + 460, std::max(400, static_cast<int>(GetDockedSize(FALSE).cy)));
}

BOOL CVQPropertyExplorer::PreTranslateMessage(MSG* pMsg) {
    if (pMsg != nullptr && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE)
        return CWnd::PreTranslateMessage(pMsg);
    return CVQBar::PreTranslateMessage(pMsg);
}
