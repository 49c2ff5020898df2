// A document port as a script value. The value keeps the port's checked handle, never its address:
// once the port is gone the value still exists but refers to nothing.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/script_object.h"

class CVQDocPort;

namespace kernel::binding {

// Null for a null port.
kernel::script::Ref<kernel::script::Script_object> doc_port_object(CVQDocPort* port);
// The port a script value refers to; null when the value is no port or the port is gone.
CVQDocPort* object_doc_port(kernel::script::Script_object* object);
// The port's checked handle as a script's whole number sees it; 0 for anything that is no port.
kernel::handle_t object_doc_port_handle(kernel::script::Script_object* object);

} // namespace kernel::binding
