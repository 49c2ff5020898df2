#include "shell/Page_refresh.h"

#include "shell/CDesktopManager.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/Entity_sheet_page_holder.h"
#include "shell/explorer_script_members.h"

#include "document/CRureVevDoc.h"
#include "document/goto_queue.h"
#include "document/member_pages.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CFormsExplorer.h"
#include "forms/Page_collection.h"
#include "mfc/afx_app.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_machine.h"

int CMainFrame::RefreshSheetPageTabs() {
    int refreshed = 0;
    for (POSITION pos = m_listControlBars.GetHeadPosition(); pos != nullptr;) {
        auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
        auto* sheet = DYNAMIC_DOWNCAST(CEntityPropertySheet, bar);
        CFitDlgTabCtrl* tabs = sheet != nullptr ? sheet->GetTabCtrl() : nullptr;
        if (tabs == nullptr)
            continue;
        // The forms' pages show what their template asks for now: the project may be another item
        // than when the page was made.
        Page_item_resolver item_of;
        if (auto* holder = dynamic_cast<const Entity_sheet_page_holder*>(tabs->GetUIHolder()))
            item_of = [holder](const CEntitySheetPage& page) {
                return holder->ItemFor(page.GetPageTemplate());
            };
        if (refresh_page_tabs(*tabs, item_of))
            ++refreshed;
    }
    return refreshed;
}

void request_interface_refresh(CVQSuperDoc* document, int mode) {
    if (document == nullptr || mode == 0)
        return;
    vqdoc::deferred_document_request = {document, mode};
}

void reload_explorer_pages(CVQSuperDoc& document) {
    for (POSITION pos = document.GetFirstViewPosition(); pos != nullptr;) {
        CVQPropertyExplorer* explorer = property_explorer_of_window(document.GetNextView(pos));
        if (CFormsExplorer* forms = explorer != nullptr ? explorer->GetFormsExplorer() : nullptr)
            refresh_explorer_page(*forms);
    }
}

void refresh_all_page_tabs(CVQSuperDoc& document) {
    if (CMainFrame* frame = get_main_frame())
        frame->RefreshSheetPageTabs();
    reload_explorer_pages(document);
}

namespace {

CRureVevDoc* calling_project_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

kernel::script::Value refresh_user_interface(kernel::script::Script_machine&, kernel::script::Args args) {
    const long mode = args.empty() ? 0 : kernel::script::to_long(args[0]);
    CRureVevDoc* doc = calling_project_document();
    if (doc == nullptr)
        return kernel::script::Value::null();
    if (mode != 0) {
        request_interface_refresh(doc, static_cast<int>(mode));
        return kernel::script::Value::null();
    }
    doc->RefreshUserInterface(0, 1, 1);
    if (auto* frame = DYNAMIC_DOWNCAST(CVQMDIFrame, AfxGetMainWnd());
        frame != nullptr && frame->GetSafeHwnd())
        frame->RecalcLayout(TRUE);
    return kernel::script::Value::null();
}

void install_history_members(kernel::script::Name_table& system) {
    using kernel::script::Args;
    using kernel::script::Script_machine;
    using kernel::script::Value;
    system.set_function(
        "CanGoBack",
        [](Script_machine&, Args) {
            CHistory* h = get_navigation_history();
            return Value::from_bool(h != nullptr && h->CanGoBack());
        },
        0, 0);
    system.set_function(
        "CanGoForward",
        [](Script_machine&, Args) {
            CHistory* h = get_navigation_history();
            return Value::from_bool(h != nullptr && h->CanGoForward());
        },
        0, 0);
    system.set_function(
        "ClearHistory",
        [](Script_machine&, Args) {
            if (CHistory* h = get_navigation_history())
                h->Clear();
            return Value::from_long(0);
        },
        0, 0);
    // The item itself, never its address as a number.
    system.set_function(
        "GetHistoryItem",
        [](Script_machine&, Args a) {
            CHistory* h = get_navigation_history();
            qItem* item =
                h != nullptr ? h->GetItemBack(static_cast<int>(kernel::script::to_long(a[0]))) : nullptr;
            return item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
        },
        1, 1);
    system.set_function(
        "GetHistoryId",
        [](Script_machine&, Args) {
            CHistory* h = get_navigation_history();
            return Value::from_long(h != nullptr ? h->GetNumber() : 0);
        },
        0, 0);
    system.set_function(
        "GetCurrentHistoryEntryId",
        [](Script_machine&, Args) {
            CHistory* h = get_navigation_history();
            return Value::from_long(h != nullptr ? static_cast<std::int32_t>(h->GetCurrentEntryId()) : 0);
        },
        0, 0);
}

// The desktops' members: the sheet button, closing an item's window, rebuilding after the model changed
// what the desktop shows.
void install_desktop_members(kernel::script::Name_table& system) {
    using kernel::script::Args;
    using kernel::script::Script_machine;
    using kernel::script::Value;
    system.set_function(
        "SetDesktopInfoButton",
        [](Script_machine&, Args a) {
            g_DesktopManager.SetSheetButton(!a[0].is_nullish(),
                                            static_cast<int>(kernel::script::to_long(a[1])),
                                            vq_string(kernel::script::to_text(a[2]).c_str()),
                                            static_cast<int>(kernel::script::to_long(a[3])),
                                            static_cast<int>(kernel::script::to_long(a[4])));
            return Value::null();
        },
        5, 5);
    system.set_function(
        "CloseItemWindow",
        [](Script_machine&, Args a) {
            qItem* item = a[0].object() != nullptr ? kernel::binding::object_item(a[0].object()) : nullptr;
            CHistory* history = g_DesktopManager.IsEnabled() ? g_DesktopManager.GetHistory() : nullptr;
            if (const CHistory::CHistoryState* e =
                    history != nullptr ? history->FindEntryByObject(item) : nullptr)
                g_DesktopManager.CloseItem(static_cast<long>(e->entry_id));
            return Value::null();
        },
        1, 1);
    // The model's desktop: the information strip's template (unless -1), the bare desktop's data
    // expression and the script of its look; the desktops follow at once.
    system.set_function(
        "InitDesktop",
        [](Script_machine&, Args a) {
            CRureVevDoc* doc = calling_project_document();
            if (doc == nullptr)
                return Value::null();
            if (const long template_id = kernel::script::to_long(a[2]); template_id != -1)
                CInfoBarCtrl::SetDocumentTemplate(template_id, doc);
            desktops::set_texts(doc, {kernel::script::to_text(a[0]), kernel::script::to_text(a[1])});
            desktops::reset();
            return Value::null();
        },
        4, 4);
    for (const char* name : {"RebuildDesktops1", "RebuildDesktops2", "RebuildDesktops3"})
        system.set_function(
            name,
            [](Script_machine&, Args) {
                if (g_DesktopManager.IsEnabled())
                    g_DesktopManager.Rebuild();
                return Value::null();
            },
            0, 0);
}

} // namespace

void install_page_refresh() {
    vqdoc::forms_request_handler = [](CVQSuperDoc& doc) { refresh_all_page_tabs(doc); };
    // A member's property pages end with those the repository defines for its type.
    vqdoc::page_visibility_observer = [](qItem* typeItem, vqdoc::Member_page_list& pages, qItem*, long,
                                         const std::string&, long,
                                         long) { CUIVisibilityObserver::AddTypeItemPages(typeItem, pages); };
    kernel::script::Script_machine::current().ns().system().set_function("RefreshUserInterface",
                                                                         refresh_user_interface, 0, 1);
    install_history_members(kernel::script::Script_machine::current().ns().system());
    install_desktop_members(kernel::script::Script_machine::current().ns().system());
}
