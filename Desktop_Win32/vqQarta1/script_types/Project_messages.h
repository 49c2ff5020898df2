// The system object's members that reach the calling script's project: navigation to an item and the
// project's clickable messages in the notification area.
#pragma once

namespace kernel::script {
class Name_table;
}

class CRureVevDoc;
class qItem;

namespace script_types {

// The project whose script is running on this thread, null outside one.
CRureVevDoc* calling_project_document();

// Shows the item in the project, with GotoItem's mode and flags: below mode 2 the flags are (0, a, b),
// else the mode's three low bits (activate, append, skip the type's own handler). 1 when it was shown.
int goto_item_in_project(CRureVevDoc& doc, qItem* item, long mode, long a, long b);

void install_project_messages(kernel::script::Name_table& system);

} // namespace script_types
