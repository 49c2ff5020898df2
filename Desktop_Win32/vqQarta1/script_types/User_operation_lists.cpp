#include "script_types/User_operation_lists.h"

#include "script_types/Project_messages.h"

#include "document/context_operations.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <string>
#include <vector>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::make_ref;
using kernel::script::Name_table;
using kernel::script::Ref;
using kernel::script::Script_list;
using kernel::script::Script_machine;
using kernel::script::Script_object;
using kernel::script::Value;

qItem* listed_item_argument(const Args& a, std::size_t at) {
    qItem* item = a.size() > at ? kernel::binding::object_item(a[at].object()) : nullptr;
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

long listed_long_argument(const Args& a, std::size_t at, long otherwise) {
    return a.size() > at && !a[at].is_nullish() ? kernel::script::to_long(a[at]) : otherwise;
}

// One entry: the operation's number and caption, its level in the menu and its kind (30 a submenu),
// under the names of the model's UserOperation properties.
Ref<Name_table> operation_entry(const User_operation_info& info) {
    auto entry = make_ref<Name_table>("UserOperation");
    entry->set_value("Id", Value::from_long(static_cast<std::int32_t>(info.Id)));
    entry->set_value("Caption", Value::from_text(info.Caption));
    entry->set_value("Level", Value::from_long(info.level));
    entry->set_value("KindKey", Value::from_long(static_cast<std::int32_t>(info.Kind)));
    return entry;
}

Value operations_value(const Ref<Script_list>& list) {
    return Value::from_object(Ref<Script_object>(list.get()));
}

// BuildContextOperations(item, contextItem): what the context menu of the item offers, in its order:
// submenus and the operations that act on some item; group headers only divide the menu. No item
// takes the focused item (flag bit 0, always given from scripts); no context item the focus
// activator's context document item.
Value build_context_operations_member(Script_machine&, Args a) {
    auto list = make_ref<Script_list>("Collection");
    CRureVevDoc* document = calling_project_document();
    if (document == nullptr)
        return operations_value(list);
    dynamic_array<User_operation_info*> operations;
    Operation_id_to_item ids;
    build_context_operations(document, operations, ids, context_ops_focused_item, listed_item_argument(a, 0),
                             listed_item_argument(a, 1));
    for (const User_operation_info* op : operations) {
        if (op == nullptr || op->is_group_header())
            continue;
        if (!op->is_submenu()) {
            const Multicontext_evaluator* bound = ids.look_up(op->Id);
            if (bound == nullptr || bound->get_items().empty())
                continue;
        }
        list->push_back(Value::from_object(Ref<Script_object>(operation_entry(*op).get())));
    }
    return operations_value(list);
}

// CollectUserOperations(allStates, extraItem): the operations of the item the user works on (the
// context menu's item, the cursor's, the page's, the explorer's, else the extra item), each with the
// item it acts on and its state (0 admitted, 1 disabled, 2 hidden); without allStates only the
// admitted ones.
Value collect_user_operations_member(Script_machine&, Args a) {
    auto list = make_ref<Script_list>("Collection");
    CRureVevDoc* document = calling_project_document();
    if (document == nullptr)
        return operations_value(list);
    TOperationArray operations;
    const int mode = listed_long_argument(a, 0, 0) != 0 ? UOKernel::mode_all_states : UOKernel::mode_admitted;
    gather_user_operations(document, operations, mode, listed_item_argument(a, 1));
    for (const SOperInfo& op : operations) {
        Ref<Name_table> entry = operation_entry(op.GetInfo());
        entry->set_value("State", Value::from_long(op.getState()));
        qItem* item = op.GetItem();
        entry->set_value("Item", item != nullptr ? Value::from_object(kernel::binding::item_object(item))
                                                 : Value::null());
        list->push_back(Value::from_object(Ref<Script_object>(entry.get())));
    }
    return operations_value(list);
}

} // namespace

void install_user_operation_lists(kernel::script::Name_table& system) {
    system.set_function("BuildContextOperations", build_context_operations_member, 0, 2);
    system.set_function("CollectUserOperations", collect_user_operations_member, 0, 4);
}

} // namespace script_types
