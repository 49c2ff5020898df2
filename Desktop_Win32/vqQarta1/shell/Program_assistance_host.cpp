#include "shell/Program_assistance_host.h"

#include "shell/CMainFrame.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CVQPropertyExplorer.h"

#include "document/CRureVevDoc.h"
#include "forms/CToolsGroup.h"
#include "forms/Process_statistic.h"

#include "mfc/afx_wnd.h"
#include "vqcore/informer.h"
#include "vqcore/update_request.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <iostream>

namespace {

struct Search {
    unsigned id;
    HWND by_operation = nullptr;
    HWND by_id = nullptr;
};

BOOL CALLBACK look_at_child(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (!IsWindowVisible(hwnd))
        return TRUE;
    if (auto* button = dynamic_cast<CToolbarButton*>(CWnd::FromHandlePermanent(hwnd))) {
        if (static_cast<unsigned>(button->GetOperationId()) == search->id) {
            search->by_operation = hwnd;
            return FALSE;
        }
    }
    if (!search->by_id && static_cast<unsigned>(GetDlgCtrlID(hwnd)) == search->id)
        search->by_id = hwnd;
    return TRUE;
}

BOOL CALLBACK look_at_top(HWND hwnd, LPARAM param) {
    if (!IsWindowVisible(hwnd) || GetWindowThreadProcessId(hwnd, nullptr) != GetCurrentThreadId())
        return TRUE;
    EnumChildWindows(hwnd, &look_at_child, param);
    return reinterpret_cast<Search*>(param)->by_operation == nullptr;
}

} // namespace

Program_assistance_host& Program_assistance_host::instance() {
    static Program_assistance_host host;
    return host;
}

HWND Program_assistance_host::find_control(unsigned control_id) {
    Search search{control_id};
    EnumWindows(&look_at_top, reinterpret_cast<LPARAM>(&search));
    return search.by_operation ? search.by_operation : search.by_id;
}

bool Program_assistance_host::push_button(HWND button) {
    if (!button || !IsWindow(button) || !IsWindowEnabled(button))
        return false;
    // A button of the program presses itself for the lesson (User_assistance_interface::push).
    if (auto* target = dynamic_cast<User_assistance_interface*>(CWnd::FromHandlePermanent(button)))
        if (target->push(0, 0) != 0)
            return true;
    RECT r;
    GetClientRect(button, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The button shows pressed for a moment; the release comes back through the assistant thread, so
    // this thread is not held meanwhile.
    using namespace User_assistance;
    User_assistance_center* centre = User_assistance_center::instance();
    auto release = [button, at] {
        if (IsWindow(button))
            SendMessageA(button, WM_LBUTTONUP, 0, at);
    };
    if (centre && centre->assistant_running()) {
        auto* later = new Asr_call_message(asr::member_call, 1, release);
        later->delay_ms = press_hold_ms;
        if (centre->post_message(later, asr::assistant))
            return true;
    }
    release();
    return true;
}

bool Program_assistance_host::run_command(const std::string& script) {
    CRureVevApp* app = dynamic_cast<CRureVevApp*>(AfxGetApp());
    CRureVevDoc* doc = app ? app->GetFirstProjectDocument() : nullptr;
    if (!doc)
        return false;
    std::string error;
    const bool ok = doc->RunProjectText(script, error);
    if (!ok)
        std::cerr << "assistance command: " << (error.empty() ? std::string("the script failed") : error)
                  << std::endl;
    return ok;
}

bool Program_assistance_host::run_command_on(const std::string& script, const kernel::script::Value& self,
                                             bool /*unlock_items*/) {
    // The assistance centre has switched exclusive item locking off for the run when the request asked
    // for it.
    CRureVevApp* app = dynamic_cast<CRureVevApp*>(AfxGetApp());
    CRureVevDoc* doc = app ? app->GetFirstProjectDocument() : nullptr;
    if (!doc)
        return false;
    if (self.is_nullish())
        return run_command(script);
    std::string error;
    const bool ok = doc->RunTextOn(script, self, error);
    if (!ok)
        std::cerr << "script request: " << (error.empty() ? std::string("the script failed") : error)
                  << std::endl;
    return ok;
}

void Program_assistance_host::show_message(const std::string& text) {
    if (informer)
        informer->MessageBoxA(text.c_str(), 0);
}

void Program_assistance_host::monitor_thread(int heap_index, int meter_slot) {
    if (heap_index > 0)
        Process_statistic::instance().monitor_thread(static_cast<std::uint16_t>(heap_index), meter_slot);
}

bool Program_assistance_host::save_active_document() {
    // The project of the main window's active view, else the first one open.
    CRureVevDoc* doc = nullptr;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        doc = frame->GetCurrentDocument();
    if (!doc)
        if (CRureVevApp* app = dynamic_cast<CRureVevApp*>(AfxGetApp()))
            doc = app->GetFirstProjectDocument();
    if (!doc)
        return false;
    doc->OnFileSave();
    return true;
}

std::vector<User_assistance::Assistance_host::Item_id>
Program_assistance_host::explorer_item_path(HWND window, POINT screen) {
    auto* frame = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    auto* child = frame ? dynamic_cast<CRureVevChildFrame*>(frame->MDIGetActive()) : nullptr;
    CVQPropertyExplorer* explorer = child ? child->GetExplorer() : nullptr;
    if (!explorer || !window)
        return {};
    CSuperGrid& tree = explorer->GetItemTreeGrid();
    const HWND tree_window = tree.GetSafeHwnd();
    if (!tree_window || !::IsWindowVisible(tree_window) ||
        (window != tree_window && !::IsChild(tree_window, window)))
        return {};
    POINT at = screen;
    ::ScreenToClient(tree_window, &at);
    int col = -1, row = -1;
    const long data_row = tree.PosToItem(at, col, row) ? tree.GridRowToDataRow(row) : -1;
    Doc_item* entry =
        data_row >= 0 && tree.GetFactory() ? tree.GetFactory()->GetRowDocItem(data_row) : nullptr;
    qItem* item = entry ? entry->GetQItem() : nullptr;
    // The item, then the owner of each collection up the chain; the guard ends a chain that loops.
    std::vector<Item_id> path;
    for (int guard = 0; item && guard < 64; ++guard) {
        path.push_back(Item_id{item->get_id_hi(), item->get_id_lo()});
        qCollection* owner = item->get_owner_collection();
        item = owner ? owner->get_owner() : nullptr;
    }
    std::reverse(path.begin(), path.end());
    return path;
}
