#include "script_types/Type_operations.h"

#include "script_types/Expression_type_resolver.h"
#include "script_types/Project_messages.h"

#include "document/CRureVevDoc.h"
#include "figura/CEntityDocItem.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

std::int32_t long_argument(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

std::string text_argument(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_text(args[at]) : std::string();
}

qType* type_by_id(std::int32_t id) {
    return id >= 0 ? qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(id)) : nullptr;
}

constexpr long data_free_to_change = CEntityDocItem::data_free_to_change;
constexpr long call_may_change = 0x6000;
constexpr long run_reload = 0x10000012;

// Whether the item may be written: its communicator says it is free to change, or, when it says no,
// the server asked about the change answers that nothing stands against it.
bool is_item_writable(qItem* item) {
    CEntityDocItem* communicator = CEntityDocItem::CreateItemCommunicator(item);
    long free_to_change = 0;
    if (communicator == nullptr || communicator->GetLongData(free_to_change, data_free_to_change) == 0)
        return false;
    if (free_to_change != 0)
        return true;
    void* refused = nullptr;
    if (communicator->CallServer(call_may_change, 0, nullptr, &refused, 0, 0, 0) == 0)
        return false;
    return refused == nullptr;
}

// GetControlExpressionType(control, kind, selfType): the type id the control's source (1),
// destination (2) or state (3) expression denotes, -1 for none, -3 unresolved.
Value control_expression_type(Script_machine&, Args args) {
    Expression_type_resolver resolver(calling_project_document());
    return Value::from_long(resolver.control_expression_type(kernel::binding::argument_item(args, 0),
                                                             long_argument(args, 1), long_argument(args, 2)));
}

// GetPathTypeName(typeName, path): the name of the type the path reaches from the named type; empty
// when there is no such type or the path reaches none.
Value path_type_name(Script_machine&, Args args) {
    const qType* type = qEngine_resources::instance().get_qtype(std::string_view(text_argument(args, 0)));
    if (type == nullptr)
        return Value();
    Expression_type_resolver resolver(calling_project_document());
    std::string member;
    const qType* reached = type_by_id(
        resolver.expression_type(text_argument(args, 1), static_cast<std::int32_t>(type->get_type_code()),
                                 Expression_type_resolver::not_an_item, &member));
    return reached != nullptr ? Value::from_text(reached->GetName()) : Value();
}

Value operation_contract_call(Script_machine&, Args args) {
    add_operation_contract(type_by_id(long_argument(args, 0)), text_argument(args, 1));
    return Value::null();
}

// ReadAccountType(item): reads the item's account type key, which nothing uses any more.
Value read_account_type(Script_machine&, Args args) {
    if (qItem* item = kernel::binding::argument_item(args, 0)) {
        (void)item->getQLong("AccountTypeKey");
        (void)CEntityDocItem::CreateItemCommunicator(item);
    }
    return Value::null();
}

} // namespace

std::string operation_contract(std::string_view type_name, std::string_view operation) {
    std::string text = "\n\ncontext ";
    text += type_name;
    text += "::";
    text += operation;
    text += "()\npre:  'TO DO: type precondition here\npost: 'TO DO: type postcondition here\n\n";
    return text;
}

bool add_operation_contract(qType* type, std::string_view operation) {
    qItem* item = type != nullptr ? type->GetTypeQItem() : nullptr;
    if (item == nullptr)
        return false;
    // The type's editors take back what is in the item before the text grows.
    if (CEntityDocItem* communicator = CEntityDocItem::CreateItemCommunicator(item))
        communicator->Run(run_reload, 0, nullptr, 0);
    variant invariants;
    if (!item->GetProperty(nullptr, "Invariants", invariants) || !is_item_writable(item))
        return false;
    const std::string text = invariants.ToString().str() + operation_contract(type->GetName(), operation);
    return item->SetProperty(nullptr, "Invariants", variant(text.c_str()), true);
}

void install_type_operations(kernel::script::Name_table& system) {
    system.set_function("AddOperationContract", operation_contract_call, 2, 2);
    system.set_function("GetControlExpressionType", control_expression_type, 3, 3);
    system.set_function("ReadAccountType", read_account_type, 1, 1);
    system.set_function("GetPathTypeName", path_type_name, 2, 2);
}

} // namespace script_types
