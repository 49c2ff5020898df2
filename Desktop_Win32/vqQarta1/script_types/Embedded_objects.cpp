#include "script_types/Embedded_objects.h"

#include "vqcore/vq_memory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

bool holds_data(const Value& v) {
    const vq_memory* block = kernel::binding::value_memory(v);
    return block != nullptr && block->GetSize() > 0;
}

qItem* owner_item(const Args& args, std::size_t at) {
    kernel::script::Script_object* object = args.size() > at ? args[at].object() : nullptr;
    return object != nullptr ? kernel::binding::object_item(object) : nullptr;
}

// EditOleObject(object, owner): with an owner item, an object without data would be inserted first,
// and insertion has no server to make one: the creation error. Data that no server can open is left
// alone. The answer is always empty.
Value edit_object(Script_machine&, Args args) {
    if (owner_item(args, 1) == nullptr)
        return Value::null();
    if (!holds_data(args[0]))
        throw_basic_exeption(81, "Error in OLE creation");
    return Value::null();
}

} // namespace

void install_embedded_objects(kernel::script::Name_table& system) {
    system.set_function("EditOleObject", edit_object, 2, 2);
    // No client item is ever made from a block: nothing to bring up to date.
    system.set_function("RefreshOleObject", [](Script_machine&, Args) { return Value::null(); }, 2, 2);
    for (const char* name : {"GetOleObjectWidth", "GetOleObjectHeight"})
        system.set_function(name, [](Script_machine&, Args) { return Value::from_long(0); }, 1, 1);
    system.set_function("GetOleObjectNumber", [](Script_machine&, Args) { return Value::from_long(0); }, 1, 1);
    system.set_function("GetOleObjectText", [](Script_machine&, Args) { return Value::from_text(""); }, 2, 2);
}

} // namespace script_types
