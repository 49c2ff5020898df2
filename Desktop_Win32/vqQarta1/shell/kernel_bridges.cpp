#include "shell/kernel_bridges.h"

#include "document/CRureVevDoc.h"
#include "figura/CEntityDocItem.h"
#include "forms/CEntityModalSheet.h"
#include "forms/CFormsExplorer.h"
#include "mfc/afx_wnd.h"
#include "script_ide/CEditViewer.h"
#include "script_types/Project_messages.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"

#include <new>

CFitServer* Do_wyrzucenia_przelotka_do_qartaa_qkernel::create_communicator(qItem* item) {
    return CEntityDocItem::CreateCommunicator(item);
}

std::string Do_wyrzucenia_przelotka_qkernel_qarta_vqqarta::get_page_signature(HWND window) {
    CWnd* wnd = window && ::IsWindow(window) ? CWnd::FromHandle(window) : nullptr;
    if (CVQDialog* dialog = find_enclosing_dialog(wnd))
        return std::to_string(dialog->GetPageSignature());
    return {};
}

int Do_wyrzucenia_przelotka_qkernel_qarta_vqqarta::goto_item(qItem* item, long mode, int a, int b) {
    CRureVevDoc* doc = script_types::calling_project_document();
    return doc != nullptr ? script_types::goto_item_in_project(*doc, item, mode, a, b) : 0;
}

int Do_wyrzucenia_przelotka_qkernel_qarta_vqqarta::popup_item(qItem* item, const std::string& caption,
                                                              const std::string& close_text,
                                                              const std::string& third_text, bool first_flag,
                                                              int number, int page_group, bool second_flag,
                                                              unsigned options) {
    if (!item)
        return 0;
    // A run without a display has nobody to look at the sheet or close it: it answers as a sheet that
    // was closed without a choice.
    if (nobody_to_ask)
        return IDCANCEL;
    CFitServer server;
    server.SetServerItem(item);
    return show_entity_modal_sheet(&server, CString(caption.c_str()), CString(close_text.c_str()),
                                   CString(third_text.c_str()), first_flag, number, page_group, second_flag,
                                   options);
}

namespace {

// After a selection script: the info bar of the calling document's property explorer shows what the
// script changed.
void repaint_script_info_bar(bool erase) {
    CRureVevDoc* doc = script_types::calling_project_document();
    if (doc == nullptr)
        return;
    for (POSITION pos = doc->GetFirstViewPosition(); pos != nullptr;) {
        CVQPropertyExplorer* explorer = property_explorer_of_window(doc->GetNextView(pos));
        CFormsExplorer* forms = explorer != nullptr ? explorer->GetFormsExplorer() : nullptr;
        if (forms != nullptr && forms->GetInfoBar().m_hWnd != nullptr) {
            ::InvalidateRect(forms->GetInfoBar().m_hWnd, nullptr, erase ? TRUE : FALSE);
            return;
        }
    }
}

} // namespace

void install_kernel_bridges() {
    static const bool installed = [] {
        set_selection_script_repaint(&repaint_script_info_bar);
        do_wyrzucenia_przelotka_do_qartaa = new (std::nothrow) Do_wyrzucenia_przelotka_do_qartaa_qkernel;
        do_wyrzucenia_przelotka_qkernel_qarta =
            new (std::nothrow) Do_wyrzucenia_przelotka_qkernel_qarta_vqqarta;
        return true;
    }();
    (void)installed;
}
