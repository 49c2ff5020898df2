// The script types and the system object's operations of this folder, installed into the calling
// thread's namespace at start-up.
#pragma once

namespace script_types {

// False when the system object could not be set up: the program does not start without it.
bool install_script_types();

} // namespace script_types
