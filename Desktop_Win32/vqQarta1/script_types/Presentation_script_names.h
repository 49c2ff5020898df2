// The kernel's script names that the "Presentation" type's members and its parts use unqualified.
#pragma once

#include "vqkernel/script_object.h"
#include "vqkernel/script_value.h"

namespace script_types {

using kernel::script::Args;
using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_machine;
using kernel::script::Script_object;
using kernel::script::Script_type;
using kernel::script::Value;

} // namespace script_types
