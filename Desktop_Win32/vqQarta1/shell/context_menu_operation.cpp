#include "shell/context_menu_operation.h"

#include "shell/CMainFrame.h"

#include "controls/CBasicButton.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "document/focus_items.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/win32_user.h"

namespace shell {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

// The menu's right edge stands at its point, and the right button chooses as well.
constexpr UINT context_menu_flags = TPM_RIGHTALIGN | TPM_RIGHTBUTTON;

Value show_context_menu(Script_machine&, Args) {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CRureVevDoc* doc = frame != nullptr && frame->GetSafeHwnd() ? frame->GetProjectDocument() : nullptr;
    // A run without a display has nobody to choose from a menu.
    if (doc == nullptr || nobody_to_ask)
        return Value::null();
    HMENU popup = ::CreatePopupMenu();
    if (program_operation_menu().Fill(popup, doc, get_cursor_focus_item(doc), nullptr) > 0) {
        const POINT at = context_menu_position();
        // The chosen entry comes back to the frame as its command, which runs the operation.
        ::TrackPopupMenu(popup, context_menu_flags, at.x, at.y, 0, frame->GetSafeHwnd(), nullptr);
    }
    ::DestroyMenu(popup);
    return Value::null();
}

} // namespace

POINT context_menu_position() {
    POINT at{};
    if (CBasicButton* button = CBasicButton::GetClickedButton(); button != nullptr && button->GetSafeHwnd()) {
        RECT r{};
        ::GetWindowRect(button->GetSafeHwnd(), &r);
        return POINT{r.right, r.bottom};
    }
    ::GetCursorPos(&at);
    return at;
}

void install_context_menu_operation(kernel::script::Name_table& system) {
    system.set_function("ShowContextMenu", show_context_menu, 0, 0);
}

} // namespace shell
