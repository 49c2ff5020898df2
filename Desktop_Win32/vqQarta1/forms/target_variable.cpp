#include "forms/target_variable.h"

#include "forms/CDynPropertyPage.h"
#include "forms/CUserDialog.h"

#include "mfc/afx_wnd.h"
#include "vqkernel/ctrl_evaluation_handlers.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_machine.h"

using kernel::script::Value;

Value target_pre_handler(CWnd* window) {
    Value* slot = kernel::script::Script_machine::current().global_slot("Target");
    if (slot == nullptr)
        return Value();
    const Value saved = *slot;
    qItem* item = nullptr;
    if (auto* dialog = dynamic_cast<CUserDialog*>(window))
        item = dialog->GetBoundItem();
    else if (auto* page = dynamic_cast<CDynPropertyPage*>(window))
        item = page->GetItem();
    if (item != nullptr)
        *slot = Value::from_object(kernel::binding::item_object(item));
    return saved;
}

int target_post_handler(const Value& saved) {
    // Put back whatever it was, an empty value too: a stale item must not outlive the action.
    if (Value* slot = kernel::script::Script_machine::current().global_slot("Target"))
        *slot = saved;
    return 1;
}

namespace {

Value target_pre_handler_for_owner(void* owner) {
    return target_pre_handler(owner != nullptr ? CWnd::FromHandlePermanent(static_cast<HWND>(owner))
                                               : nullptr);
}

} // namespace

long register_target_handlers() {
    return ctrlSetPrePostHandlers(target_pre_handler_for_owner, target_post_handler);
}
