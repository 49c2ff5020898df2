#include "win32/ctl_common.h"

#include <mutex>

namespace win32 {

void register_standard_classes() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace win32::detail;
        register_control_class(WC_STATIC, static_proc, 0, -1, IDC_ARROW);
        register_control_class(WC_BUTTON, button_proc, CS_DBLCLKS, -1, IDC_ARROW);
        register_control_class(WC_EDIT, edit_proc, CS_DBLCLKS, -1, IDC_IBEAM);
        register_control_class(WC_LISTBOX, listbox_proc, CS_DBLCLKS, -1, IDC_ARROW);
        register_control_class(WC_COMBOBOX, combo_proc, CS_DBLCLKS, -1, IDC_ARROW);
        register_control_class(WC_SCROLLBAR, scrollbar_proc, 0, -1, IDC_ARROW);
        register_control_class(PROGRESS_CLASS, progress_proc, 0, -1, IDC_ARROW);
        register_control_class(TOOLTIPS_CLASS, tooltip_proc, 0, -1, IDC_ARROW);
        register_control_class(WC_TABCONTROL, tab_proc, 0, COLOR_BTNFACE, IDC_ARROW);
        register_control_class(TOOLBARCLASSNAME, toolbar_proc, 0, COLOR_BTNFACE, IDC_ARROW);
        register_control_class(STATUSCLASSNAME, status_proc, 0, COLOR_BTNFACE, IDC_ARROW);
        register_control_class(UPDOWN_CLASS, updown_proc, 0, -1, IDC_ARROW);
        register_control_class(WC_MDICLIENT, mdiclient_proc, 0, COLOR_APPWORKSPACE, IDC_ARROW);
        register_control_class(WC_DIALOG, dialog_class_proc, CS_DBLCLKS, COLOR_BTNFACE, IDC_ARROW);
        register_control_class(popup_menu_class, popup_menu_proc, CS_SAVEBITS | CS_DROPSHADOW, COLOR_MENU,
                               IDC_ARROW);
    });
}

} // namespace win32

void InitCommonControls() {
    win32::register_standard_classes();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* icc) {
    if (!icc)
        return FALSE;
    win32::register_standard_classes();
    return TRUE;
}
