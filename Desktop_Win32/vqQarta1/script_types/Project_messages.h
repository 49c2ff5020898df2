// The system object's members that reach the calling script's project: navigation to an item and the
// project's clickable messages in the notification area.
#pragma once

namespace kernel::script {
class Name_table;
}

class CRureVevDoc;

namespace script_types {

// The project whose script is running on this thread, null outside one.
CRureVevDoc* calling_project_document();

void install_project_messages(kernel::script::Name_table& system);

} // namespace script_types
