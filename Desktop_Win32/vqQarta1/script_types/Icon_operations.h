// The system object's upkeep of the program's icons: icon files read and written, how many images an
// icon has, what each is, and removing images, one or all that do not fit a size.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

void install_icon_operations(kernel::script::Name_table& system);

} // namespace script_types
