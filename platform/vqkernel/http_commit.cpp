#include "vqkernel/http_commit.h"

#include "vqkernel/qThread.h"

int run_http_xml_import_export_after_modals_are_closed = 0;
int exclusive_item_locking = 0;
qConditional_variable http_commit_tras_lock;
int http_commit_tras_lock_state = 0;
long thread_id_that_is_allowed_to_lock_items_exclusive = 0;
std::string thread_id_that_is_allowed_to_lock_items_exclusive_comment;

namespace kernel {

namespace {
enum : std::uint32_t { state_lock_running = 0x1, state_lock_cleared = 0x2, state_lock_released = 0x8 };
}

bool commit_for_http_import_export(qThread& ui_thread) {
    if (run_http_xml_import_export_after_modals_are_closed == 0)
        return false;
    run_http_xml_import_export_after_modals_are_closed = 0;
    exclusive_item_locking = 1;
    ui_thread.commit_transaction(0, 0, 0);
    http_commit_tras_lock.acquire();
    http_commit_tras_lock_state = 1;
    http_commit_tras_lock.wake_first();
    http_commit_tras_lock.release();
    ui_thread.m_nStateFlags =
        (ui_thread.m_nStateFlags & ~(state_lock_running | state_lock_cleared)) | state_lock_released;
    return true;
}

bool wait_for_http_commit(std::uint32_t timeout_ms) {
    http_commit_tras_lock.acquire();
    while (http_commit_tras_lock_state != 1)
        if (http_commit_tras_lock.wait(timeout_ms) != qConditional_variable::wait_signalled)
            break;
    const bool go = http_commit_tras_lock_state == 1;
    http_commit_tras_lock.release();
    return go;
}

} // namespace kernel
