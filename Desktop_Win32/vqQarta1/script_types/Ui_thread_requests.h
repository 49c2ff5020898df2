// The system object's operation that hands a script text to the user-interface thread.
#pragma once

namespace kernel::script {
class Name_table;
}

namespace script_types {

// Binds PostScriptToUIThread(script, item, extra, word, unlockItems) into `system`: it queues the text
// for the user-interface thread, which runs it on the item at its next idle pass, and answers 1 when it
// was queued, 0 when there was no one to take it.
void install_ui_thread_requests(kernel::script::Name_table& system);

} // namespace script_types
