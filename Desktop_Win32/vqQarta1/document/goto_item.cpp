#include "document/goto_item.h"

#include "document/goto_queue.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

namespace vqdoc {

namespace {

constexpr const char* hook_name = "sys_OnGotoItem";
constexpr const char* hook_call = "self.sys_OnGotoItem()";

bool of_hook_type(const qItem* item, const qType* type) {
    return item != nullptr && (type == nullptr || item->get_type() == type);
}

// Runs the hook; true when it lets the navigation go on.
bool hook_allows(CVQSuperDoc& doc, qItem* item, const qType* type) {
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    if (vm == nullptr)
        return true;
    using kernel::script::Value;
    const Value previous = vm->GetSelfRef();
    vm->SetSelfRef(Value::from_object(kernel::binding::item_object(item)));
    Value result;
    const bool ok = vm->Evaluate(result, hook_call, VM_EXECUTE);
    vm->SetSelfRef(previous);
    if (!ok) {
        doc.ReportError(vm->GetLastError() != nullptr ? vm->GetLastError()->text() : hook_call);
        return false;
    }
    kernel::script::Script_object* object = result.object();
    return object != nullptr && of_hook_type(kernel::binding::object_item(object), type);
}

} // namespace

bool has_goto_hook(const qItem* item) {
    return item != nullptr && item->get_type()->Lookup(hook_name) == member_operation;
}

bool goto_item(CVQSuperDoc& doc, Goto_queue& queue, h_target* target, qItem* item,
               const Goto_item_options& options) {
    if (item != nullptr && !options.skip_hook && of_hook_type(item, options.hook_type) &&
        has_goto_hook(item) && !hook_allows(doc, item, options.hook_type))
        return true;
    if (options.new_window && options.open_new_window)
        options.open_new_window();
    queue.request(target != nullptr ? target : item, options.append);
    if (options.activate_page && options.activate_explorer_page)
        options.activate_explorer_page();
    return true;
}

} // namespace vqdoc
