// An HTTP import or export runs on a worker thread but must not write while the user-interface thread
// has a transaction open: the worker waits until that thread, with no modal dialog left open, commits
// and lets it go on with exclusive item locking.
#pragma once

#include "qvm_os/conditional_variable.h"

#include <cstdint>
#include <string>

class qThread;

// Set to 1 when an import or export waits for the user-interface thread to close its modal dialogs and
// commit; taken by that thread's idle pass.
extern int run_http_xml_import_export_after_modals_are_closed;
// The kernel's switch that lets the importing thread lock items exclusively; the commit sets it to 1.
extern int exclusive_item_locking;
// The condition the importing thread waits on, and its state under the condition's lock (1: go on).
extern qConditional_variable http_commit_tras_lock;
extern int http_commit_tras_lock_state;
// The thread that may lock items exclusively (0: none yet), and what it says it does, for whoever has
// to wait on it.
extern long thread_id_that_is_allowed_to_lock_items_exclusive;
extern std::string thread_id_that_is_allowed_to_lock_items_exclusive_comment;

namespace kernel {

// The user-interface thread's side, once nothing modal is open: clears the request, sets exclusive
// item locking, commits the thread's open transaction, sets the state 1 and wakes the first waiter,
// and marks the thread's state word (bits 0 and 1 cleared, bit 3 set). False, doing nothing, when no
// request is set.
bool commit_for_http_import_export(qThread& ui_thread);

// The importing thread's side: waits (at most `timeout_ms`; 0xFFFFFFFF without a time-out) until the
// state is 1; answers whether it is.
bool wait_for_http_commit(std::uint32_t timeout_ms);

} // namespace kernel
