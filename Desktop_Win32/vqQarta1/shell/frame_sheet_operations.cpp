// The system object's hold on the main frame: its docking property sheets shown, hidden, docked,
// activated and deleted by key, the keyboard moved into a sheet's controls, the interface mode, the
// navigation history of the project's explorer read by index, and the context help.
#include "shell/frame_sheet_operations.h"

#include "shell/CEntityPropertySheet.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"

#include "document/CHistory.h"
#include "document/CRureVevDoc.h"
#include "entity_grids/CFitDlgControl.h"
#include "figura/ui_settings.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqframe/CVQBar.h"
#include "vqframe/CVQDialog.h"
#include "vqframe/CVQPage.h"
#include "vqframe/CVQTabCtrl.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

namespace shell {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

// The key of the floating sheet last remembered by a script; nothing else reads it.
long g_last_floating_sheet = 0;

CMainFrame* main_frame() {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame != nullptr && frame->GetSafeHwnd() != nullptr ? frame : nullptr;
}

CEntityPropertySheet* sheet_of(long key) {
    CMainFrame* frame = main_frame();
    CEntityPropertySheet* sheet = frame != nullptr ? frame->FindEntityPropertySheet(key) : nullptr;
    return sheet != nullptr && sheet->GetSafeHwnd() != nullptr ? sheet : nullptr;
}

long key_argument(const Args& args, std::size_t at = 0) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

// The window of the sheet's page in front; null without tabs or page.
CWnd* active_page(CEntityPropertySheet* sheet) {
    CVQDlgTabCtrl* tabs = sheet != nullptr ? sheet->GetTabCtrl() : nullptr;
    CWnd* page = tabs != nullptr ? static_cast<CWnd*>(tabs->GetActivePage()) : nullptr;
    return page != nullptr && page->GetSafeHwnd() != nullptr ? page : nullptr;
}

bool focus_inside(HWND window) {
    const HWND focus = ::GetFocus();
    return focus != nullptr && (focus == window || ::IsChild(window, focus));
}

} // namespace

void focus_sheet_control(CEntityPropertySheet* sheet, long control_id) {
    CWnd* page = active_page(sheet);
    if (page == nullptr)
        return;
    const HWND page_window = page->GetSafeHwnd();
    if (control_id == 0 && focus_inside(page_window))
        return;
    if (control_id == -1) {
        CWnd* first = GetFirstActiveCtrl(page);
        ::SetFocus(first != nullptr && first->GetSafeHwnd() != nullptr ? first->GetSafeHwnd() : page_window);
        return;
    }
    for (HWND child = ::GetWindow(page_window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        if (CFitDlgControl* control = CFitDlgControl::FromWindow(child);
            control != nullptr && control->GetControlId() == control_id) {
            ::SetFocus(child);
            return;
        }
    ::SetFocus(page_window);
}

int property_sheet_focus_state(long key) {
    if (key == 0)
        return 1;
    CEntityPropertySheet* sheet = sheet_of(key);
    if (sheet == nullptr || !sheet->IsWindowVisible())
        return 0;
    return focus_inside(sheet->GetSafeHwnd()) ? 2 : 1;
}

long dock_style_flag(long style) {
    static constexpr long flags[] = {CBRS_ALIGN_LEFT, CBRS_ALIGN_TOP, CBRS_ALIGN_RIGHT, CBRS_ALIGN_BOTTOM};
    if (style < 0 || style > 3)
        throw_basic_exeption(19, "Unknown docking style - must be (0|1|2|3)!");
    return flags[style];
}

long dock_mode(long mode) {
    if (mode == 0 || mode == 1)
        return 1;
    if (mode == 2 || mode == 3)
        return 2;
    return mode;
}

namespace {

void show_sheet(CMainFrame& frame, CEntityPropertySheet* sheet, bool show) {
    frame.ShowDockingBar(sheet, show ? TRUE : FALSE);
}

Value show_property_sheet(Script_machine&, Args args) {
    const long key = key_argument(args), mode = key_argument(args, 1);
    CEntityPropertySheet* sheet = sheet_of(key);
    if (sheet == nullptr) {
        // Kept for the sheet's creation.
        CEntityPropertySheet::SetPendingVisibility(key, mode != 0);
        return Value::null();
    }
    CMainFrame& frame = *main_frame();
    switch (mode) {
    case 0:
    case 1:
        show_sheet(frame, sheet, mode == 1);
        break;
    case 2:
        // The sheet's activation key: shown and focused when it is not in front, else hidden.
        if (sheet->IsWindowVisible() && focus_inside(sheet->GetSafeHwnd())) {
            show_sheet(frame, sheet, false);
        } else {
            show_sheet(frame, sheet, true);
            focus_sheet_control(sheet, -1);
        }
        break;
    case 3:
        show_sheet(frame, sheet, true);
        focus_sheet_control(sheet, 0);
        break;
    default:
        break;
    }
    return Value::null();
}

Value focus_property_sheet(Script_machine&, Args args) {
    const long key = key_argument(args);
    if (key == 0) {
        if (CMainFrame* frame = main_frame())
            if (CFrameWnd* child = frame->GetActiveFrame(); child != nullptr && child != frame)
                child->SetFocus();
        return Value::null();
    }
    focus_sheet_control(sheet_of(key), key_argument(args, 1));
    return Value::null();
}

// Shown (1) or hidden (0) by key while the interface shows docking panels.
Value open_or_close(long key, bool open) {
    CMainFrame* frame = main_frame();
    return Value::from_long(frame != nullptr && frame->ShowSheetById(key, open ? TRUE : FALSE) ? 1 : 0);
}

Value dock_property_sheet(Script_machine&, Args args) {
    const long flag = dock_style_flag(key_argument(args, 1));
    const long mode = dock_mode(key_argument(args, 2));
    CEntityPropertySheet* sheet = sheet_of(key_argument(args));
    if (sheet == nullptr)
        return Value::from_long(0);
    // As a panel while the interface arranges them, else on the edge's first or second half.
    return Value::from_long(
        main_frame()->DockBar(sheet, static_cast<DWORD>(flag), static_cast<int>(mode)) ? 1 : 0);
}

Value remember_floating_sheet(Script_machine&, Args args) {
    const long key = key_argument(args);
    if (CEntityPropertySheet* sheet = sheet_of(key); sheet != nullptr && !sheet->IsPinned() && sheet->IsFloating())
        g_last_floating_sheet = key;
    return Value::null();
}

Value activate_property_sheet(Script_machine&, Args args) {
    CEntityPropertySheet* sheet = sheet_of(key_argument(args));
    if (sheet == nullptr)
        return Value::null();
    if (!sheet->IsWindowVisible())
        main_frame()->ShowDockingBar(sheet, TRUE);
    if (const HWND first = ::GetWindow(sheet->GetSafeHwnd(), GW_CHILD))
        ::SetFocus(first);
    return Value::null();
}

Value hide_property_sheet(Script_machine&, Args args) {
    CEntityPropertySheet* sheet = sheet_of(key_argument(args));
    if (sheet == nullptr)
        return Value::from_long(0);
    // Panels leave their dock; outside that mode the sheet is hidden where it is, so that the script's
    // request is never answered as done while the sheet stays on screen.
    if (!main_frame()->HideDockingBar(sheet) && sheet->IsWindowVisible())
        show_sheet(*main_frame(), sheet, false);
    return Value::from_long(1);
}

Value delete_property_sheet(Script_machine&, Args args) {
    CEntityPropertySheet* sheet = sheet_of(key_argument(args));
    if (sheet == nullptr)
        return Value::from_long(0);
    return Value::from_long(main_frame()->DeleteUserBar(sheet, TRUE) ? 1 : 0);
}

Value history_get_item(Script_machine&, Args args) {
    CHistory* history = get_navigation_history();
    if (history == nullptr)
        return Value::null();
    const long index = kernel::script::to_long(args[0]);
    if (index < 0 || index >= history->GetCount())
        throw_basic_exeption(0, "HistoryGetItem - index out of range.");
    qItem* item = history->GetEntryItem(static_cast<int>(index));
    return item != nullptr ? Value::from_object(kernel::binding::item_object(item)) : Value::null();
}

} // namespace

long last_remembered_floating_sheet() {
    return g_last_floating_sheet;
}

void install_frame_sheet_operations(kernel::script::Name_table& system) {
    system.set_function("FocusPropertySheet", focus_property_sheet, 1, 2);
    system.set_function("ShowPropertySheet", show_property_sheet, 2, 2);
    system.set_function(
        "GetPropertySheetFocusState",
        [](Script_machine&, Args args) { return Value::from_long(property_sheet_focus_state(key_argument(args))); },
        1, 1);
    system.set_function(
        "OpenPropertySheet", [](Script_machine&, Args args) { return open_or_close(key_argument(args), true); },
        1, 1);
    system.set_function(
        "ClosePropertySheet", [](Script_machine&, Args args) { return open_or_close(key_argument(args), false); },
        1, 1);
    system.set_function("DockPropertySheet", dock_property_sheet, 2, 3);
    system.set_function("RememberFloatingSheet", remember_floating_sheet, 1, 1);
    system.set_function("RememberFloatingSheetAgain", remember_floating_sheet, 1, 1);
    system.set_function("ActivatePropertySheet", activate_property_sheet, 1, 1);
    system.set_function("HidePropertySheet", hide_property_sheet, 1, 1);
    system.set_function("DeletePropertySheet", delete_property_sheet, 1, 1);
    system.set_function(
        "SetUIMode",
        [](Script_machine&, Args args) {
            const long mode = kernel::script::to_long(args[0]);
            if ((GetUIMode() & 1) != 0 && (mode & 2) != 0)
                SetUIMode(static_cast<int>(mode));
            return Value::null();
        },
        1, 1);
    system.set_function(
        "HistoryGetCount",
        [](Script_machine&, Args) {
            CHistory* history = get_navigation_history();
            return Value::from_long(history != nullptr ? history->GetCount() : 0);
        },
        0, 0);
    system.set_function("HistoryGetItem", history_get_item, 1, 1);
    system.set_function(
        "EnterContextHelpMode",
        [](Script_machine&, Args) {
            CWnd* main = AfxGetMainWnd();
            return Value::from_bool(main != nullptr && main->GetSafeHwnd() != nullptr &&
                                    ::PostMessageA(main->GetSafeHwnd(), WM_COMMAND, 0xE145, 0));
        },
        0, 0);
}

} // namespace shell
