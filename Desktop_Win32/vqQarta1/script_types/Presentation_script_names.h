// The kernel's script names that the "Presentation" type's members and its parts use unqualified.
#pragma once

#include "vqkernel/script_object.h"
#include "vqkernel/script_value.h"

namespace script_types {

using kernel::script::Args, kernel::script::Ref, kernel::script::Value;
using kernel::script::Script_item, kernel::script::Script_machine, kernel::script::Script_object,
    kernel::script::Script_type;

} // namespace script_types
