// Refreshing the user interface after the model changed, the application icon the project names,
// the script debug-mode command and the document's activation.
#include "document/CRureVevDoc.h"
#include "document/view_ports.h"

#include "shell/CEntityPropertySheet.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/pending_edits.h"

#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_frame.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

namespace {

// Commit kind of the pending-edit flush before the interface is rebuilt.
constexpr int flush_before_refresh = 3;
constexpr int application_icon_size = 16;

} // namespace

long CRureVevDoc::GetApplicationIconId() {
    Qvm_interpreter* vm = GetBasicInterpreter();
    kernel::script::Value result;
    if (vm == nullptr || !vm->Evaluate(result, "settings.ApplicationProps.AppIconId", 0, 1))
        return 0;
    // An item is no icon number.
    if (result.type() == kernel::script::Vt::item)
        return 0;
    return vqdoc::container_value(result);
}

void CRureVevDoc::RefreshUserInterface(int bReload, int, int) {
    if (m_bInterfaceLock)
        return;
    flush_all_edited_data(flush_before_refresh);
    ReloadBitmaps();

    // The menu bar is built afresh; a main window that shows the old bar gets the new one.
    HWND main = nullptr;
    if (CWnd* wnd = AfxGetMainWnd())
        main = wnd->GetSafeHwnd();
    const HMENU previous = menu_manager.GetDefaultMenu();
    const bool shown = main != nullptr && previous != nullptr && ::GetMenu(main) == previous;
    menu_manager.create_menus();
    if (shown) {
        ::SetMenu(main, menu_manager.GetDefaultMenu());
        ::DrawMenuBar(main);
    }

    // The sheet bars follow the layout records; those the reload did not just make rebuild their pages.
    if (CMainFrame* frame = get_main_frame(); frame != nullptr && frame->GetSafeHwnd() != nullptr) {
        frame->RefreshSheets();
        for (POSITION bar = frame->m_listControlBars.GetHeadPosition(); bar != nullptr;) {
            auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet,
                                           static_cast<CControlBar*>(frame->m_listControlBars.GetNext(bar)));
            if (sheet != nullptr && !sheet->IsCreatedByReload())
                sheet->ReloadPagesFromRecord();
        }
    }

    // Every project view's explorer is rebuilt over the changed model.
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr)
        if (auto* view = dynamic_cast<CRureVevView*>(GetNextView(pos)))
            if (CVQPropertyExplorer* explorer = view->GetExplorer())
                explorer->Rebuild(bReload);

    m_hApplicationIcon =
        icon_manager.GetIconHandleById(GetApplicationIconId(), application_icon_size, application_icon_size,
                                       CIconManager::fit_largest, nullptr, 0);
}

void CRureVevDoc::OnSwitchDebugMode() {
    SetDebugMode(!GetDebugMode());
}

void CRureVevDoc::OnUpdateSwitchDebugMode(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(GetDebugMode() ? 1 : 0);
}

void CRureVevDoc::OnActivateDocument(bool bActivate) {
    if (!bActivate)
        return;
    // The project's own toolbars take the main toolbar's place; a project without any keeps it, or its
    // window would have no buttons at all.
    if (CMainFrame* frame = get_main_frame(); frame != nullptr && frame->GetSafeHwnd() != nullptr &&
                                              frame->GetToolBar().GetSafeHwnd() != nullptr &&
                                              !GetBarLayoutRecords().empty())
        frame->ShowControlBar(&frame->GetToolBar(), FALSE, FALSE);
    menu_manager.OnDocumentActivated(this, true);
}
