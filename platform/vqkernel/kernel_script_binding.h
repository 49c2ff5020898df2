// Kernel items and collections as the script machine sees them, and the conversions between the
// machine's values and the kernel's variants.
#pragma once

#include "vqkernel/script_object.h"

#include "vqcore/variant.h"

class qItem;
class qCollection;

namespace kernel::binding {

// A script object for the item (counted while the script holds it); null for none.
kernel::script::Ref<kernel::script::Script_object> item_object(qItem* item);
kernel::script::Ref<kernel::script::Script_object> collection_object(qCollection* collection);
// The kernel item of a script object, or null when it is none of ours.
qItem* object_item(kernel::script::Script_object* object);

kernel::script::Value to_value(const variant& v);
variant to_variant(const kernel::script::Value& v);

} // namespace kernel::binding
