#include "script_types/Document_paths.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

bool is_variable_name(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// GetSelectionPath(item, variable): the item's path goes into the script's variable of that name.
Value get_selection_path(Script_machine& m, Args args) {
    kernel::script::Script_object* object = args[0].object();
    qItem* item = object != nullptr ? kernel::binding::object_item(object) : nullptr;
    if (item == nullptr)
        return Value::null();
    const std::string name = kernel::script::to_text(args[1]);
    if (!is_variable_name(name)) // no variable to put it in: nothing happens, as for no item
        return Value::null();
    if (Value* slot = m.global_slot(name))
        *slot = Value::from_text(selection_path(item));
    return Value::null();
}

// PreparePathVariable(treeItem, variable): the item's place in the project tree as the list of items
// that ExpandGridPath opens a grid along.
Value prepare_path_variable(Script_machine& m, Args args) {
    kernel::script::Script_object* object = args[0].object();
    qItem* item = object != nullptr ? kernel::binding::object_item(object) : nullptr;
    if (item == nullptr || item->is_deleted())
        return Value::null();
    const std::string name = kernel::script::to_text(args[1]);
    if (!is_variable_name(name))
        return Value::null();
    auto list = kernel::script::make_ref<kernel::script::Script_list>("Collection");
    for (qItem* at : tree_path(item))
        list->push_back(Value::from_object(kernel::binding::item_object(at)));
    if (Value* slot = m.global_slot(name))
        *slot = Value::from_object(kernel::script::Ref<kernel::script::Script_object>(list.get()));
    return Value::null();
}

} // namespace

std::vector<qItem*> tree_path(qItem* item) {
    std::vector<qItem*> chain;
    std::set<const qItem*> seen; // an ownership loop ends the walk rather than the program
    for (qItem* at = item; at != nullptr && seen.insert(at).second;) {
        chain.push_back(at);
        const qCollection* owner = at->get_owner_collection();
        at = owner != nullptr ? owner->get_owner() : nullptr;
    }
    // The outermost owner is the root the tree grows from, not one of its rows.
    if (chain.size() > 1)
        chain.pop_back();
    return {chain.rbegin(), chain.rend()};
}

std::string selection_path(const qItem* item) {
    std::vector<const qItem*> chain;
    std::set<const qItem*> seen; // an ownership loop ends the walk rather than the program
    for (const qItem* at = item; at != nullptr && seen.insert(at).second;) {
        chain.push_back(at);
        const qCollection* owner = at->get_owner_collection();
        at = owner != nullptr ? owner->get_owner() : nullptr;
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += std::to_string((*it)->get_id_hi()) + ":" + std::to_string((*it)->get_id_lo());
    }
    return path;
}

void install_document_paths(kernel::script::Name_table& system) {
    system.set_function("GetSelectionPath", get_selection_path, 2, 2);
    system.set_function("PreparePathVariable", prepare_path_variable, 2, 2);
    // A project document runs no thread of its own, so there is none to end: the answer is 0, no
    // thread ended, however often it is asked.
    system.set_function("TerminateDocumentThread", [](Script_machine&, Args) { return Value::from_long(0); }, 0, 0);
}

} // namespace script_types
