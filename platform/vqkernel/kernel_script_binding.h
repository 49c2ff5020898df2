// Kernel items and collections as the script machine sees them, and the conversions between the
// machine's values and the kernel's variants.
#pragma once

#include "vqkernel/script_object.h"

#include "vqcore/variant.h"

#include <functional>
#include <string_view>

class qItem;
class qCollection;

namespace kernel::binding {

// A script object for the item (counted while the script holds it); null for none.
kernel::script::Ref<kernel::script::Script_object> item_object(qItem* item);
kernel::script::Ref<kernel::script::Script_object> collection_object(qCollection* collection);
// The kernel item of a script object, or null when it is none of ours.
qItem* object_item(kernel::script::Script_object* object);
// The kernel item a script routine's argument holds; null when there is no such argument or it is no item.
qItem* argument_item(const kernel::script::Args& args, std::size_t at);
// The item as a script value to bind (`self`, an argument); an empty value for none.
kernel::script::Value item_value(qItem* item);
// A script's answer taken as an item: a number is an item's handle, an object the item it stands for;
// null for anything else or an item that is deleted.
qItem* answered_item(const kernel::script::Value& value);
// The kernel collection of a script object, or null when it is none of ours. A script's read of an
// item's collection member that was never made gives an object that stands for it: this makes it.
qCollection* object_collection(kernel::script::Script_object* object);
// The same for a reader that only looks: null also while the collection is not made (it is empty).
qCollection* find_object_collection(kernel::script::Script_object* object);

// An operation the kernel itself gives every item of a model type, beside the model's own members:
// scripts call it on such an item with exactly `arg_count` arguments (none: also without
// parentheses). A later registration of the same type and name replaces the earlier one.
using Item_operation = std::function<kernel::script::Value(qItem* self, kernel::script::Args args)>;
void register_item_operation(std::string_view type_name, std::string_view name, int arg_count,
                             Item_operation fn);
// Whether an operation of that name is registered for any type.
bool is_item_operation_name(std::string_view name);

// A memory block (pictures, packed data) as scripts hold it: an object of the type "Memory" whose Size
// and Type answer the block's length and kind, carried into and out of items' memory properties.
kernel::script::Ref<kernel::script::Script_object> memory_object(vq_memory block);
// The block a script value holds; null when it holds none.
const vq_memory* value_memory(const kernel::script::Value& v);

kernel::script::Value to_value(const variant& v);
variant to_variant(const kernel::script::Value& v);

} // namespace kernel::binding
