// Refreshing the user interface after the model changed, the application icon the project names,
// the script debug-mode command and the document's activation.
#include "controls/CColorManager.h"
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/pending_edits.h"

#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_frame.h"
#include "vqkernel/ports/View_port.h"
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
    return view_port_container_value(result);
}

namespace {

CRureVevDoc::Page_collection& registered_page_collection() {
    static CRureVevDoc::Page_collection collection = nullptr;
    return collection;
}

} // namespace

void CRureVevDoc::SetPageCollection(Page_collection collection) noexcept {
    registered_page_collection() = collection;
}

void CRureVevDoc::FillPagesSet(qItem* item, CPagesSet& set, h_target* context) {
    if (Page_collection collection = registered_page_collection())
        collection(item, set, context);
}

void CRureVevDoc::RefreshUserInterface(int bReload, int, int) {
    if (m_bInterfaceLock)
        return;
    flush_all_edited_data(flush_before_refresh);
    ReloadBitmaps();
    // The palette follows the model's colour settings and items.
    if (m_pColorManager && GetBasicInterpreter() != nullptr) {
        m_pColorManager->Attach(this);
        m_pColorManager->LoadPalette();
    }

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
    Document_host* host = Document_host::get();
    if (host != nullptr)
        host->refresh_sheet_bars();

    // Every project view's explorer is rebuilt over the changed model.
    POSITION pos = GetFirstViewPosition();
    while (pos != nullptr) {
        CView* view = GetNextView(pos);
        if (host != nullptr)
            host->rebuild_explorer(view, bReload);
    }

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
    if (Document_host* host = Document_host::get(); host != nullptr && !GetBarLayoutRecords().empty())
        host->hide_main_toolbar();
    menu_manager.OnDocumentActivated(this, true);
}
