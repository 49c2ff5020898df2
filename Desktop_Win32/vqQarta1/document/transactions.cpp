#include "document/transactions.h"

#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"

namespace vqdoc {

namespace {

enum : std::uint32_t {
    db_mode_data = 0x2,
    db_mode_developer = 0x4,
    type_uses_database = 0x10,
    type_capability_20 = 0x20,
    type_capability_80 = 0x80,
    type_offline = 0x100,
};

bool all_set(std::uint32_t word, std::uint32_t bits) noexcept {
    return (word & bits) == bits;
}

} // namespace

const char* const not_server_version_text =
    "This is not server version.\nCompile project using 'Win32 Release WEB SERVER' configuration.";

Database_state Database_state::current(bool databaseReady, bool hasConnection) {
    const qarta_archive& archive = qarta_archive::instance();
    return {databaseReady, hasConnection, archive.m_nDatabaseMode, archive.m_nDocumentType};
}

bool can_disconnect(const Database_state& state) noexcept {
    return (state.database_mode & (db_mode_data | db_mode_developer)) != 0;
}

bool can_commit(const Database_state& state) noexcept {
    return state.database_ready && state.has_connection && (state.database_mode & db_mode_developer) &&
           !(state.document_type & type_offline);
}

bool can_rollback(const Database_state& state) noexcept {
    return state.database_ready && state.has_connection &&
           all_set(state.document_type,
                   type_uses_database | type_capability_20 | type_capability_80 | type_offline);
}

bool can_run_33136(const Database_state& state) noexcept {
    return state.has_connection &&
           all_set(state.document_type, type_uses_database | type_capability_80 | type_offline);
}

bool undo_calling_thread() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread == nullptr || !thread->undo())
        return false;
    thread->notify_undo_listeners(false);
    return true;
}

bool redo_calling_thread() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread == nullptr || !thread->redo())
        return false;
    thread->notify_undo_listeners(true);
    return true;
}

void get_latest_version(qThread* thread, const std::function<void()>& commit_editor_input,
                        const std::function<void()>& refresh_items) {
    if (commit_editor_input)
        commit_editor_input();
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    if (refresh_items)
        refresh_items();
}

void Server_mode::toggle(bool hangingAsServer, const std::function<bool()>& start,
                         const std::function<void()>& stop) {
    if (hangingAsServer) {
        if (stop)
            stop();
        m_bOn = false;
        return;
    }
    if (start && start())
        m_bOn = true;
}

void Server_mode::toggle(bool hangingAsServer, const Message_box& message_box) {
    if (hangingAsServer) {
        m_bOn = false;
        return;
    }
    constexpr unsigned stop_icon = 0x10;
    if (message_box)
        message_box(not_server_version_text, stop_icon);
}

} // namespace vqdoc
